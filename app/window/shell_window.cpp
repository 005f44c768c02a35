/*
 * Builds, shows, hides, disposes or adopts the single main window kept in WindowCtx().shell.
 * UIBuildMainWindow sizes the window to the display, stacks one image pane per view mode in the
 * same bounds, hooks Caps Lock and window closing, and adds Cancel and OK along the bottom bar.
 * UIAdoptMainWindow instead records a window made elsewhere with a forget callback, which
 * UIDisposeMainWindow runs once before disposing the window and clearing the view panes.
 */
#include "app/window/shell_window.h"

#include <algorithm>

#include "app/state/command_ids.h"
#include "app/state/shell_links.h"
#include "app/state/ui_state.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"

namespace {

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 680;
constexpr int32_t kButtonBar = 48;

// One image pane per view mode, all over the same place; the mode's pane
// is the one shown.
const ImagePaneMask kViewPanes[] = {kPaneResult,      kPaneSource,   kPaneReference,
                                    kPaneSplitSource, kPaneSplitRef, kPaneLumaRanges};

// Letting go of Caps Lock brings the suspended panes up to date.
QVStatus modifiersChanged(TKEvent& e) {
  // Returns not-handled in every case, so the event still reaches the window's other handlers; the
  // preview is refreshed only while updates are suspended and Caps Lock is up.
  if (e.kind == kTKEventModifiersChanged && gUpdatesSuspended && !(e.modifiers & kTKModCapsLock))
    UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  return kQVErrNotHandled;
}

}  // namespace

QVStatus UIBuildMainWindow() {
  WindowContext::ShellWindow& shell = WindowCtx().shell;
  if (shell.window) return kQVNoErr;
  const TKRect display = TKGetDisplayBounds(TKGetMainDisplay());
  // E.g. a 1280 x 720 display gives min(1000, 1240) = 1000 wide and min(680, 640) = 640 high.
  const int32_t width = std::min(kWidth, TKRectWidth(display) - 40);
  const int32_t height = std::min(kHeight, TKRectHeight(display) - 80);
  TKWindow* window =
      TKCreateWindow(kTKWindowPlain, TKMakeRect(display.left + 20, display.top + 40, width, height), "Velmora 3");
  shell.window = window;
  if (!window) return kQVErrMemory;
  TKSetWindowContentColor(window, TKColor{0.2, 0.2, 0.21, 1});
  // Panes fill the window less an 8 px margin and the 48 px button bar: at 640 high they are 584
  // high, and the buttons at height - 38 end 14 px above the bottom.
  const TKRect paneBounds = TKMakeRect(8, 8, width - 16, height - kButtonBar - 8);
  for (ImagePaneMask bit : kViewPanes) {
    TKControl* pane = nullptr;
    // A failed pane returns at once, leaving the window in shell.window with only the panes made
    // so far.
    if (QVStatus status = CreateImagePane(window, paneBounds, &pane)) return status;
    SetViewPane(bit, pane);
  }
  ImagePaneSetRole(GetViewPane(kPaneResult), 1);
  UIShell().installPaneHooks();
  TKInstallWindowHandler(window, modifiersChanged);
  SetViewPanePictures();
  SetImageViewMode(gImageViewMode);
  TKControl* cancel = TKNewPushButton(window, TKMakeRect(width - 196, height - 38, 88, 24), "Cancel", kUICommandCancel);
  TKControl* ok = TKNewPushButton(window, TKMakeRect(width - 100, height - 38, 88, 24), "OK", kUICommandOK);
  TKSetDefaultButton(window, ok);
  TKSetCancelButton(window, cancel);
  // Closing the window leaves the exchange as Cancel does.
  TKInstallWindowHandler(window, [](TKEvent& e) -> QVStatus {
    if (e.kind != kTKEventWindowClose) return kQVErrNotHandled;
    // The window's Cancel command is always answered.
    QVIgnoreStatus(TKSendCommand(kUICommandCancel));
    return kQVNoErr;
  });
  return kQVNoErr;
}

void UIShowMainWindow(bool shown) {
  TKWindow* window = WindowCtx().shell.window;
  if (!window) return;
  if (shown) {
    TKShowWindow(window);
    TKSelectWindow(window);
  } else {
    TKHideWindow(window);
  }
}

TKWindow* UIMainWindow() { return WindowCtx().shell.window; }

void UIDisposeMainWindow() {
  WindowContext::ShellWindow& shell = WindowCtx().shell;
  // The hook is cleared before it runs, so a second dispose never calls it again.
  if (void (*forget)() = shell.forget) {
    shell.forget = nullptr;
    forget();
  }
  if (shell.window) TKDisposeWindow(shell.window);
  shell.window = nullptr;
  ClearViewPanes();
}

void UIAdoptMainWindow(TKWindow* window, void (*forget)()) {
  WindowContext::ShellWindow& shell = WindowCtx().shell;
  if (shell.window) return;
  shell.window = window;
  shell.forget = forget;
}
