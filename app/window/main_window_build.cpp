// Building the main window: the window over the main display below the menu
// bar, the bottom buttons, the pane selectors, the correction tabs in their
// order, the colour-match frame with the picture pane, the hidden large
// image view, and the first selections.
#include <cstddef>
#include <cstring>

#include "app/controls/bound_controls.h"
#include "app/controls/composite_controls.h"
#include "app/controls/control_pictures.h"
#include "app/controls/controls_context.h"
#include "app/controls/curve_editor.h"
#include "app/controls/settings_sync.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/command_ids.h"
#include "app/state/view_state.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "app/window/correction_tabs.h"
#include "app/window/main_window.h"
#include "app/window/main_window_geometry.h"
#include "app/window/main_window_tabs.h"
#include "app/window/pane_selectors.h"
#include "app/window/secondary_tab.h"
#include "app/window/shell_window.h"
#include "app/window/window_context.h"
#include "platform/fourcc.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"

namespace {

// The match colours live in the record's untouched words.
constexpr uint32_t kSamplerOffset = offsetof(VL_SettingsStruct, sampler);
constexpr uint32_t kMatchSourceOffset = offsetof(VL_SettingsStruct, untouched);
constexpr uint32_t kMatchTargetOffset = offsetof(VL_SettingsStruct, untouched[3]);
static_assert(kSamplerOffset == 33424 && kMatchSourceOffset == 33452 && kMatchTargetOffset == 33464);

}  // namespace

const VFTabEntry kCorrectionTabEntries[9] = {
    {"HSL", 1, 1},    {"RGB", 1, 0},        {"CMY", 1, 0},       {"YCbCr", 1, 0},   {"Curves", 1, 0},
    {"Levels", 1, 0}, {"Luma Range", 1, 0}, {"Secondary", 1, 0}, {"Limiting", 1, 0},
};

namespace {

struct BottomButton {
  int32_t slot;
  const char* title;
  uint32_t command;
};
// OK and Cancel carry the shell's commands, so that they end the exchange.
const BottomButton kBottomButtons[kMainButtonCount] = {
    {kMainButtonOK, "OK", kUICommandOK},
    {kMainButtonCancel, "Cancel", kUICommandCancel},
    {kMainButtonResetAll, "Reset All", kMainCommandResetAll},
    {kMainButtonSave, "Save...", kMainCommandSave},
    {kMainButtonLoad, "Load...", kMainCommandLoad},
};

QVStatus WindowBackgroundColor(TKControl*, int32_t message, TKColor* color) {
  if (message != kTKColorBackground) return kQVErrNotHandled;
  *color = VFColor(kMainWindowBackgroundColor);
  return kQVNoErr;
}

void BuildBottomButtons(const MainWindowGeometry& g) {
  TKWindow* window = WindowCtx().main.window;
  for (const BottomButton& b : kBottomButtons) {
    TKControl* button = TKNewPushButton(window, g.buttons[b.slot], b.title, b.command);
    if (!button) continue;
    TKSetControlColorProc(button, WindowBackgroundColor);
    if (b.slot == kMainButtonOK) TKSetDefaultButton(window, button);
    if (b.slot == kMainButtonCancel) TKSetCancelButton(window, button);
  }
}

QVStatus BuildCorrectionTabs(const MainWindowGeometry& g) {
  TKWindow* window = WindowCtx().main.window;
  TKControl* tabs = nullptr;
  if (QVStatus status = CreateTabGroup(window, g.correctionTabs, 9, kCorrectionTabEntries, true, &tabs))
    return status;
  TabGroupSetSwitchProc(tabs, CorrectionTabSwitchProc);
  TabGroupSetEnableProc(tabs, CorrectionTabEnableProc);
  WindowCtx().main.correctionTabs = tabs;
  ControlsCtx().tabGroups.correction = tabs;
  gCorrectionTab = kCorrectionTabHSL;

  BuildHSLTab(window, tabs, g.content);
  BuildRGBTab(window, tabs, g.content);
  BuildYCbCrTab(window, tabs, g.content);
  BuildCMYTab(window, tabs, g.content);
  BuildLevelsTab(window, tabs, g.content);
  BuildCurvesTab(window, tabs, g.content);
  BuildLumaRangeTab(window, tabs, g);
  BuildSecondaryTab(window, tabs, g.content, g.inner);
  BuildLimitingTab(window, tabs, g);
  return kQVNoErr;
}

// The colour-match frame: the sampler's group, the match-colour panel and
// the picture pane below them.
QVStatus BuildColorMatch(const MainWindowGeometry& g) {
  WindowContext& ctx = WindowCtx();
  TKWindow* window = ctx.main.window;
  TKControl* frame = nullptr;
  if (QVStatus status = CreateTabGroup(window, g.colorMatchFrame, 0, nullptr, false, &frame)) return status;
  TKRect place = g.colorMatchInner;
  TKControl* group = nullptr;
  TKControl* ignored = nullptr;
  if (QVStatus status = VFCreateColorMatchGroup(window, &place, frame, &gUISettings, kSamplerOffset,
                                                ctx.tabs.nextValueControlID++, &group))
    return status;
  const int32_t panelID = ctx.tabs.nextValueControlID++;
  if (QVStatus status = CreateMatchColorPanel(window, &place, frame, &gUISettings, kMatchSourceOffset,
                                              kMatchTargetOffset, panelID, &ignored))
    return status;
  // What the group's eyedropper picks is also the match-colour source.
  VFSetEyedropperSecondTarget(group, panelID);
  TKUserPaneProcs procs;
  procs.draw = DrawPicturePane;
  const TKRect pictureRect{place.top, g.colorMatchInner.left, g.colorMatchInner.bottom, g.colorMatchInner.right};
  ctx.main.picturePane = TKNewUserPane(window, pictureRect, procs);
  if (ctx.main.picturePane) TKEmbedControl(ctx.main.picturePane, frame);
  return kQVNoErr;
}

// The large image view of pane layout 1, hidden until that layout is chosen.
QVStatus BuildLargeView(const MainWindowGeometry& g) {
  WindowContext::MainWindow& m = WindowCtx().main;
  TKControl* frame = nullptr;
  if (QVStatus status = CreateTabGroup(m.window, g.largeFrame, 0, nullptr, false, &frame)) return status;
  m.largeImageFrame = frame;
  TKControl* pane = nullptr;
  if (QVStatus status =
          CreateImagePaneWithBar(m.window, frame, g.largePane, g.largeTransport, kTransportAllParts, &pane, nullptr))
    return status;
  ImagePaneSetFrameBuffer(pane, gResultFrame);
  ImagePaneSetRole(pane, 1);
  UsePrimaryPreviewLUT(pane);
  m.largeImagePane = pane;
  SetLayoutImagePane(1, pane);
  // On failure the pane keeps drawing into its window.
  QVIgnoreStatus(SetImagePaneImage(pane, gResultGWorld));
  TKSetControlVisible(frame, false);
  return kQVNoErr;
}

void ForgetMainWindow() {
  WindowContext& ctx = WindowCtx();
  ctx.main.window = nullptr;
  ctx.main.correctionTabs = ctx.main.largeImagePane = ctx.main.largeImageFrame = ctx.main.picturePane = nullptr;
  ForgetPaneSelectors();
  ControlsCtx().tabGroups = VFMainTabGroups{};
  ctx.tabs.levelsChannelTabs = ctx.tabs.secondaryTabs = ctx.tabs.curveSetTabs = nullptr;
  std::memset(ControlsCtx().bound.settingsControls, 0, sizeof ControlsCtx().bound.settingsControls);
}

}  // namespace

QVStatus BuildMainWindow() {
  WindowContext& ctx = WindowCtx();
  if (ctx.main.window) return kQVNoErr;
  VFRegisterControlPictures();
  const TKRect bounds = MainWindowContentBounds(TKGetDisplayUsableBounds(TKGetMainDisplay()), TKMenuBarHeight(),
                                                TKGetWindowFrameInsets());
  const MainWindowGeometry g = MainWindowGeometryFor(TKRectWidth(bounds), TKRectHeight(bounds));
  TKWindow* window = TKCreateWindow(kTKWindowPlain, bounds, "Velmora");
  ctx.main.window = window;
  if (!window) return kQVErrMemory;
  TKInstallWindowHandler(window, HandleMainWindowEvents);
  VFInstallWindowHandler(window);
  TKSetWindowContentColor(window, VFColor(kMainWindowBackgroundColor));
  // Closing the window leaves the exchange as Cancel does, once the person
  // has agreed to lose an edited correction.
  TKInstallWindowHandler(window, [](TKEvent& e) -> QVStatus {
    if (e.kind != kTKEventWindowClose) return kQVErrNotHandled;
    // The window's Cancel command is always answered.
    if (MainWindowMayDiscardCorrection()) QVIgnoreStatus(TKSendCommand(kUICommandCancel));
    return kQVNoErr;
  });
  ctx.tabs.nextValueControlID = 1;
  gPaneLayout = 2;
  VFSetResetButtonMetrics();
  EnsureMainWindowMenus();

  BuildBottomButtons(g);
  TKControl* root = TKGetRootControl(window);
  QVStatus status = BuildImagePaneTabs(window, root, g);
  if (status == kQVNoErr) status = BuildAnalysisPaneTabs(window, root, g);
  if (status == kQVNoErr) status = BuildCorrectionTabs(g);
  if (status == kQVNoErr) status = BuildColorMatch(g);
  if (status == kQVNoErr) status = BuildLargeView(g);
  if (status != kQVNoErr) {
    TKDisposeWindow(window);
    ForgetMainWindow();
    ClearViewPanes();
    return status;
  }
  UIAdoptMainWindow(window, ForgetMainWindow);

  // The first correction tab from the preferences, default settings shown
  // by every control, and a first picture drawn at the next update.
  const int32_t tab = gPrefsSettings.settingsPaneDefault - 1;
  if (tab >= 0 && tab < 9) TabGroupSelect(ctx.main.correctionTabs, tab);
  VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, false);
  return kQVNoErr;
}

void ShowMainWindow(bool shown) { UIShowMainWindow(shown); }

void DisposeMainWindow() { UIDisposeMainWindow(); }

namespace {

// The item of that name in a group, or -1.
int32_t ItemNamed(TKControl* group, const char* name) {
  VFTabGroup* g = TabGroupRecord(group);
  if (!g) return -1;
  for (int32_t i = 0; i < g->count; ++i)
    if (std::strcmp(g->items[i]->name, name) == 0) return i;
  return -1;
}

// Selects the item and every tab around its group, so that it shows.
void SelectShown(TKControl* group, int32_t item) {
  for (TKControl* c = TKGetParentControl(group); c; c = TKGetParentControl(c))
    if (VFTabGroupItem* outer = TabGroupItemOfPane(c)) TabGroupSelect(outer->group->pane, outer->index);
  TabGroupSelect(group, item);
}

// The first group below control (depth first) with an item of that name.
bool SelectNested(TKControl* control, const char* name) {
  for (int32_t i = 0, n = TKCountChildren(control); i < n; ++i) {
    TKControl* child = TKGetChild(control, i);
    VFTabGroup* g = TabGroupRecord(child);
    if (g && g->pane == child) {
      const int32_t item = ItemNamed(child, name);
      if (item >= 0) {
        SelectShown(child, item);
        return true;
      }
    }
    if (SelectNested(child, name)) return true;
  }
  return false;
}

}  // namespace

bool SelectMainWindowTab(const char* name) {
  const WindowContext& ctx = WindowCtx();
  if (!ctx.main.window || !name) return false;
  for (TKControl* group : {ctx.main.correctionTabs, ctx.panes.imageTabs, ctx.panes.analysisTabs}) {
    const int32_t item = ItemNamed(group, name);
    if (item >= 0) {
      TabGroupSelect(group, item);
      return true;
    }
  }
  return ctx.main.correctionTabs && SelectNested(ctx.main.correctionTabs, name);
}
