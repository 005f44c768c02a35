#include "app/commands/controls_install.h"

#include "app/commands/app_commands.h"
#include "app/commands/preview_gamma_menus.h"
#include "app/controls/bound_controls.h"
#include "app/controls/composite_controls.h"
#include "app/controls/context_menus.h"
#include "app/controls/controls_context.h"
#include "app/controls/input_linearization.h"
#include "app/controls/levels_control.h"
#include "app/controls/luma_range_control.h"
#include "app/controls/settings_sync.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/service_hooks.h"
#include "app/state/undo_ring.h"
#include "app/state/views_hooks.h"
#include "app/surfaces/surface_editor.h"
#include "app/surfaces/surface_start.h"
#include "app/surfaces/tangent_start.h"
#include "app/views/analysis_panes.h"
#include "app/views/central_update.h"
#include "app/views/histogram.h"
#include "app/views/preview_outputs.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/window/main_window.h"
#include "app/window/pane_selectors.h"
#include "app/window/preferences_dialog.h"
#include "app/window/shortcut_keys.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"
#include "support/preview_lut.h"

namespace {

// A whole-record change from the shell (undo, redo, a slot, a new
// exchange): every control follows, the next edit opens a fresh undo step.
void SyncFromShell(const VL_SettingsStruct* settings, VLSettingsSectionMask, const VL_SettingsStruct* previous) {
  UndoBufferForgetStep(gUndoBuffer);
  SyncControlsWithSettings(settings, kVFSyncAll, kVFSyncAll, previous, 0);
}

void EndEditingWithoutApplying() { VFCommitPendingEdit(false); }

bool TextBeingEdited() { return ControlsCtx().bound.editFieldOpen; }

}  // namespace

void VFInstallControls() {
  UIServiceHooks& hooks = UIHooks();
  hooks.syncControls = SyncFromShell;
  hooks.endEditing = EndEditingWithoutApplying;
  hooks.setHelpTagsShown = SetHelpTagsDisplayed;
  hooks.buildMainWindow = BuildMainWindow;
  hooks.showMainWindow = ShowMainWindow;
  hooks.setPanesPixelAspect = SetPanesPixelAspect;
  hooks.setPaneImages = SetMainWindowPanePictures;
  hooks.playingTransports = TransportHostPlayingCount;
  hooks.pauseTransports = TransportPauseAll;
  hooks.stopPreviewPlayback = StopAllPreviewPlayback;
  // An open Preferences window's tabs come before the main window's.
  hooks.selectTabNamed = [](const char* name) { return PreferencesDialogSelectTab(name) || SelectMainWindowTab(name); };
  hooks.applyInputLinearization = ApplyInputLinearizationWords;
  // The live controls' idle calls come with every exchange tick too, so a
  // hover or a cursor follows the pointer at the tick's pace.
  hooks.idleControls = TKIdleControls;
  // The preview pane is the main image pane: its frame loaded again from its
  // clip (the exchange's or a media clip) and every pane redrawn.
  hooks.reloadPreviewFrame = [] {
    if (TKControl* pane = GetViewPane(kPaneResult)) TransportLoadFrame(pane);
  };
  ViewsHooksInForce().drawColorMatchGroup = VFDrawColorMatchGroup;
  ViewsHooksInForce().drawAnalysisPanes = DrawAnalysisPanes;
  InstallAppCommandHooks();
  InstallPreviewOutputHooks();
  AppServices().videoOutputOpen = VideoOutputIsOpen;
  TangentInstall();
  SurfaceInstall();
  InstallRapidPreviewHooks();
  ViewsHooksInForce().setCorrectionTabsEnabled = SetCorrectionTabsEnabled;
  // Only the tabs are held: the panes' contents stay enabled, so that the
  // transport bar that runs a rapid preview can still stop it.
  ViewsHooksInForce().setPaneTabGroupsActive = [](bool active) {
    const WindowContext& window = WindowCtx();
    for (TKControl* group : {window.panes.imageTabs, window.panes.analysisTabs})
      if (group) TabGroupSetActive(group, active, false, true);
  };
  hooks.openSurfaceEditor = SurfaceEditorOpen;
  ViewsHooksInForce().showPaneLayoutControls = ShowPaneLayoutControls;
  AppServices().surfaceWriteDefinitions = SurfaceSaveDefinitionsCommand;
  AppServices().surfaceReadDefinitions = SurfaceLoadDefinitionsCommand;
  SetLinearizationLUTFileLoader(LoadLinearizationLUTFile);
  SetLevelsHistogramRefresher(LevelsRefreshChannelHistograms);
  ViewsHooksInForce().drawLumaRangeControl = LumaRangeRedrawGraph;
  UIShortcutServices& shortcuts = UIShortcuts();
  shortcuts.fullScreenPreview = [] { return RapidPreviewFullScreenWindow() != nullptr; };
  shortcuts.tabPane = TabGroupGetPane;
  shortcuts.nestedGroup = FindTabGroupControl;
  shortcuts.selectTab = TabGroupSelect;
  shortcuts.textBeingEdited = TextBeingEdited;
}
