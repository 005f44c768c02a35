/*
 * Puts every hook table of the program in force in a fixed order, and lists the table entries that
 * still hold the values they started with. UIEmptyProgramHooks hands each live table and its
 * starting table to addEmpty. addEmpty copies both into arrays of function pointers and compares
 * them slot by slot, so an entry no installer replaced shows up by table name and index.
 */
#include "app/shell/program_hooks.h"

#include <cstring>

#include "app/commands/app_commands.h"
#include "app/commands/controls_install.h"
#include "app/commands/library_services.h"
#include "app/commands/media_services.h"
#include "app/controls/bound_controls.h"
#include "app/library/chart_match.h"
#include "app/library/gallery_model.h"
#include "app/shell/host_link.h"
#include "app/shell/least_hooks.h"
#include "app/state/service_hooks.h"
#include "app/state/shell_links.h"
#include "app/state/views_hooks.h"
#include "app/window/main_window.h"
#include "app/window/shortcut_keys.h"

namespace {

using AnyHook = void (*)();

// Adds "name[slot]" for each entry of `table` that is still `start`'s. Every
// table is a record of function pointers and nothing else.
template <class Table>
void addEmpty(std::vector<std::string>* empty, const char* name, const Table& table, const Table& start) {
  // A table whose size is not a whole number of pointer slots fails to compile here rather than
  // being compared wrongly.
  static_assert(sizeof(Table) % sizeof(AnyHook) == 0, "a hook table holds only function pointers");
  constexpr size_t kSlots = sizeof(Table) / sizeof(AnyHook);
  AnyHook now[kSlots], was[kSlots];
  // Copying with memcpy reads the record's bytes as pointers without treating the struct itself as
  // an array.
  std::memcpy(now, &table, sizeof now);
  std::memcpy(was, &start, sizeof was);
  // Worked case: a three-slot table whose second entry is unchanged adds "ViewsHooks[1]".
  for (size_t i = 0; i < kSlots; ++i)
    if (now[i] == was[i]) empty->push_back(std::string(name) + "[" + std::to_string(i) + "]");
}

}  // namespace

void UIInstallProgramHooks() {
  UIResetHooks();
  VFInstallControls();
  LibraryInstallServices();
  MediaInstallServices();
  // The panes of whichever main window is built reach the exchange's clip.
  UIInstallPaneHooks();
  UIInstallHostClipOutput();
}

std::vector<std::string> UIEmptyProgramHooks() {
  std::vector<std::string> empty;
  // The first four tables start from records their own folders provide.
  addEmpty(&empty, "UIServiceHooks", UIHooks(), UIQuietHooks());
  addEmpty(&empty, "ViewsHooks", ViewsHooksInForce(), ViewsQuietHooks());
  addEmpty(&empty, "UIShellLinks", UIShell(), UIShellQuietLinks());
  addEmpty(&empty, "AppCommandServices", AppServices(), AppAbsentServices());
  // These tables start value-initialized, so an entry left null counts as empty.
  addEmpty(&empty, "VFServices", VFGetServices(), VFServices{});
  addEmpty(&empty, "UIShortcutServices", UIShortcuts(), UIShortcutServices{});
  addEmpty(&empty, "GalleryMediaHooks", GalleryMedia(), GalleryMediaHooks{});
  addEmpty(&empty, "ChartImageHooks", ChartImages(), ChartImageHooks{});
  addEmpty(&empty, "MainWindowGalleryHooks", MainWindowGallery(), MainWindowGalleryHooks{});
  return empty;
}
