// The main window's event handler: transport keys for the pane on show, the
// shortcut tables, the saved-slot function keys, the image-pane cursor and
// Caps Lock, clicks that leave typing, the window's background, and the
// question before Escape or Quit leaves an edited correction.
#include "app/controls/bound_controls.h"
#include "app/controls/value_slider.h"
#include "app/state/focus_text.h"
#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "app/window/main_window.h"
#include "app/window/pane_selectors.h"
#include "app/window/shortcut_keys.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"
#include "support/alerts.h"

namespace {

constexpr uint32_t kModifierKeys = kTKModCommand | kTKModShift | kTKModOption | kTKModControl;

// Saved slots 1 to 8 on F1 to F8.
constexpr uint32_t kSlotKeys[8] = {kTKKeyCodeF1, kTKKeyCodeF2, kTKKeyCodeF3, kTKKeyCodeF4,
                                   kTKKeyCodeF5, kTKKeyCodeF6, kTKKeyCodeF7, kTKKeyCodeF8};

// The transport bar of the pane the keys drive: the large view's when it
// shows, else the current image view's; null when neither shows.
TKControl* TransportTarget() {
  TKControl* pane = nullptr;
  TKControl* large = WindowCtx().main.largeImagePane;
  if (large && TKIsControlVisible(large))
    pane = large;
  else if (gCurrentImagePane && TKIsControlVisible(gCurrentImagePane))
    pane = gCurrentImagePane;
  return pane ? ImagePaneGetLinkedControl(pane) : nullptr;
}

QVStatus SlotKey(uint32_t keyCode, uint32_t modifiers) {
  for (int32_t i = 0; i < 8; ++i) {
    if (kSlotKeys[i] != keyCode) continue;
    const bool store = (modifiers & kTKModShift) != 0;
    if (SavedSettingsSlot(i + 1, store)) {
      if (MainWindowSurfaceHook hook = WindowCtx().hooks.surfaceSelectPage) hook(i + 1, store);
    } else {
      TKBeep();
    }
  }
  return kQVErrNotHandled;
}

// Escape and Command-period press the Cancel button, as in any window;
// with the correction edited, only once the person has agreed to lose it.
QVStatus CancelKey(const TKEvent& e) {
  TKControl* cancel = TKGetCancelButton(e.window);
  if (!cancel || !TKIsControlVisible(cancel) || !TKIsControlEnabled(cancel)) return kQVErrNotHandled;
  if (VL_SettingsAreSame(&gUISettings, &gUIExchangeSettings)) return kQVErrNotHandled;
  if (MainWindowMayDiscardCorrection()) TKPressButton(cancel);
  return kQVNoErr;
}

QVStatus KeyDown(const TKEvent& e) {
  const MainWindowGalleryHooks& gallery = MainWindowGallery();
  if (gAnalysisPaneKind == kAnalysisGallery && gallery.editingText && gallery.editingText()) return kQVErrNotHandled;
  const uint32_t modifiers = e.modifiers & kModifierKeys;
  // Escape belongs to a running preview (its full-screen window ends it),
  // with or without a pane in view, so it never reaches the Cancel button.
  const ViewsContext::Transport& transport = ViewsCtx().transport;
  if (e.charCode == kTKKeyEscape && !modifiers && (transport.previewPlaying || transport.rapidPreviewRendering))
    return kQVNoErr;
  if ((e.charCode == kTKKeyEscape && !modifiers) || (e.charCode == '.' && modifiers == kTKModCommand))
    return CancelKey(e);
  TKControl* bar = TransportTarget();
  if (!bar) return kQVErrNotHandled;
  if (TransportAction action = TransportKeyAction(e.charCode, e.keyCode)) {
    if (modifiers) return kQVErrNotHandled;
    action(bar);
    return kQVNoErr;
  }
  if (e.charCode == kTKKeyFunction || e.keyCode != 0) return SlotKey(e.keyCode, modifiers);
  const WindowContext& window = WindowCtx();
  if (HandleShortcutKey(e.charCode, modifiers, gCorrectionTab, window.main.correctionTabs, kCorrectionTabShortcuts) ||
      HandleShortcutKey(e.charCode, modifiers, gImageViewMode, window.panes.imageTabs, kImagePaneShortcuts) ||
      HandleShortcutKey(e.charCode, modifiers, gAnalysisPaneKind, window.panes.analysisTabs, kAnalysisShortcuts))
    return kQVNoErr;
  return kQVErrNotHandled;
}

QVStatus ModifiersChanged(const TKEvent& e) {
  WindowCtx().main.imagePaneCursor = ((e.modifiers & kTKModShift) ? 1 : 0) | ((e.modifiers & kTKModOption) ? 2 : 0) |
                                     ((e.modifiers & kTKModControl) ? 4 : 0);
  if (gUpdatesSuspended && !(e.modifiers & kTKModCapsLock))
    UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  return kQVErrNotHandled;
}

// A click on the background or on a tab group ends typing and the focus.
QVStatus MouseDown(const TKEvent& e) {
  TKControl* hit = TKFindControlAt(e.window, e.where);
  if (!hit || hit == TKGetRootControl(e.window) || TKGetControlID(hit).signature == kVFSigTabGroup) {
    VFCommitPendingEdit(true);
    QVClearKeyboardFocus(e.window);
  }
  return kQVErrNotHandled;
}

}  // namespace

bool MainWindowMayDiscardCorrection() {
  if (VL_SettingsAreSame(&gUISettings, &gUIExchangeSettings)) return true;
  // Keep Grading is the default: Return, Escape and the close box go on
  // with the edits; only Discard's own click or Ctrl+D drops them.
  return QVDiscardAlert("Discard the changes to this correction?",
                        "The correction has been changed since it came from the host. Discard (Ctrl+D) closes the "
                        "window and leaves the host's correction as it was; Keep Grading (Return or Escape) goes on "
                        "with the edits.",
                        "Discard", "Keep Grading");
}

bool MainWindowMayQuit() { return !gUIComm.block || MainWindowMayDiscardCorrection(); }

void SetMainWindowSurfaceHook(MainWindowSurfaceHook hook) { WindowCtx().hooks.surfaceSelectPage = hook; }

QVStatus HandleMainWindowEvents(TKEvent& e) {
  switch (e.kind) {
    case kTKEventWindowDraw:
      if (e.ctx) {
        TKSetFillColor(e.ctx, VFColor(kMainWindowBackgroundColor));
        TKFillRect(e.ctx, TKGetWindowContentRect(e.window));
      }
      return kQVErrNotHandled;
    case kTKEventKeyDown:
      return KeyDown(e);
    case kTKEventModifiersChanged:
      return ModifiersChanged(e);
    case kTKEventMouseDown:
      return MouseDown(e);
    default:
      return kQVErrNotHandled;
  }
}
