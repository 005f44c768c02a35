/*
 * Runs the shell's own commands: OK, Cancel, Undo, Redo, About and Quit. It installs a single
 * application handler that routes toolkit command events, the window system's quit request and
 * Undo/Redo menu-update events into UIShellCommand. It also edits or prints one settings field by
 * name. An edit is bracketed by the undo buffer (push the old record, write, reprocess, store the
 * result), so each typed edit becomes one undo step.
 */
#include "app/commands/shell_commands.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "app/commands/commands_context.h"
#include "app/state/shell_links.h"
#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "app/window/about_box.h"
#include "app/window/main_window.h"
#include "platform/ui/toolkit.h"

namespace {

// Succeeds only when from_chars consumes the whole string. "1.5" passes; "1.5x" and " 1.5" fail,
// because from_chars accepts no leading space.
bool parseNumber(const char* text, double* value) {
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, *value);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

// Any command not listed answers kQVErrNotHandled, which leaves the event to other handlers.
QVStatus UIShellCommand(uint32_t command) {
  switch (command) {
    case kUICommandOK:
      UIShell().finishExchange(true);
      return kQVNoErr;
    case kUICommandCancel:
      UIShell().finishExchange(false);
      return kQVNoErr;
    case kUICommandUndo:
      UndoBufferUndo(gUndoBuffer, &gUISettings);
      return kQVNoErr;
    case kUICommandRedo:
      UndoBufferRedo(gUndoBuffer, &gUISettings);
      return kQVNoErr;
    case kUICommandAbout:
      ShowAboutBox();
      return kQVNoErr;
    case kUICommandQuitApp:
      // As the full command table's Quit: an edited correction asks first.
      if (MainWindowMayQuit()) UIShell().quitApplication();
      return kQVNoErr;
    default:
      return kQVErrNotHandled;
  }
}

// The handler is zeroed after removal, so a second call does nothing.
void UIRemoveShellCommands() {
  TKHandlerRef& handler = CommandsCtx().shellHandler;
  if (handler) TKRemoveHandler(handler);
  handler = 0;
}

void UIInstallShellCommands() {
  // Removing first keeps repeated installs from stacking a second shell handler.
  UIRemoveShellCommands();
  CommandsCtx().shellHandler = TKInstallAppHandler([](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventCommand) return UIShellCommand(e.command);
    // The window system asking the program to end is the person's Quit.
    if (e.kind == kTKEventQuit) return UIShellCommand(kUICommandQuitApp);
    // Only the Undo and Redo items get their menu state refreshed; other update requests fall
    // through as not handled.
    if (e.kind == kTKEventUpdateCommand && (e.command == kUICommandUndo || e.command == kUICommandRedo)) {
      UndoBufferUpdateMenu(gUndoBuffer);
      return kQVNoErr;
    }
    return kQVErrNotHandled;
  });
}

bool UIEditSettingsField(const char* name, const char* text) {
  const VLSettingsFieldName* field = VL_FindSettingsField(name);
  double value = 0;
  if (!field || !text || !parseNumber(text, &value)) return false;
  // The unedited record is pushed before the write so Undo restores it. The store after
  // reprocessing records the edited state for Redo.
  UndoBufferPush(gUndoBuffer, &gUISettings);
  auto* at = reinterpret_cast<uint8_t*>(&gUISettings) + field->offset;
  if (field->type == kVLFieldFloat) {
    const float f = float(value);
    std::memcpy(at, &f, 4);
  } else {
    // Integer fields take the truncated value through int64. For example, "-1" stores 0xFFFFFFFF
    // and "2.9" stores 2.
    const uint32_t u = uint32_t(int64_t(value));
    std::memcpy(at, &u, 4);
  }
  UIShell().reprocess(true);
  UndoBufferStore(gUndoBuffer, &gUISettings);
  return true;
}

bool UIFormatSettingsField(const char* name, char* out, size_t capacity) {
  const VLSettingsFieldName* field = VL_FindSettingsField(name);
  // With no room, nothing is written. For an unknown name, the output is at least an empty string.
  if (!field || capacity == 0) {
    if (capacity) out[0] = '\0';
    return false;
  }
  const auto* at = reinterpret_cast<const uint8_t*>(&gUISettings) + field->offset;
  if (field->type == kVLFieldFloat) {
    float f;
    std::memcpy(&f, at, 4);
    // Nine significant digits are enough to read the same float back, so 0.1f prints as
    // "0.100000001".
    std::snprintf(out, capacity, "%.9g", double(f));
  } else {
    uint32_t u;
    std::memcpy(&u, at, 4);
    // Integer fields print unsigned, so a field holding -1 shows 4294967295.
    std::snprintf(out, capacity, "%u", u);
  }
  return true;
}
