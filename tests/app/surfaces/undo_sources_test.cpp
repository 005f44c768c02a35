// One open undo step for every source of edits: the HSL master gain edited
// by a drag of its slider, the wheel over its readout, the panel's knob or
// the surface's encoder leaves its step open; Undo and Redo from the panel,
// Ctrl+Z, the Edit menu or the shell close it first, and an edit from any
// source right after starts a step of its own.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/commands/app_commands.h"
#include "app/commands/shell_commands.h"
#include "app/controls/controls_context.h"
#include "app/controls/value_slider.h"
#include "app/state/command_ids.h"
#include "app/surfaces/surface_input.h"
#include "app/surfaces/surface_start.h"
#include "app/surfaces/surfaces_context.h"
#include "app/surfaces/tangent_link.h"
#include "app/surfaces/tangent_mapping.h"
#include "app/window/window_context.h"
#include "platform/hid_fake.h"
#include "tests/app/surfaces/surface_fake_driver.h"
#include "tests/app/window/main_window_fixture.h"

namespace {

constexpr uint32_t kPanelGainKnob = 0x103;  // the HSL page's master gain
constexpr uint32_t kPanelUndo = 0x15, kPanelRedo = 0x215;
constexpr int16_t kSurfaceEncoder = 88;  // encoder_s1

class UndoSources : public MainWindowTest {
 protected:
  std::shared_ptr<PLFakeHidState> device = std::make_shared<PLFakeHidState>();

  void InstallStandIns() override {
    MainWindowTest::InstallStandIns();
    InstallAppCommands();
  }

  void SetUp() override {
    MainWindowTest::SetUp();
    PLInstallFakeHidDevice(device);
    TangentResetMappingState();
    Build();
    BuildMenuBar();
    EnableSessionMenus(true);
    TangentInstallRefreshHooks();
    ASSERT_TRUE(TangentStartLivePanel(false));
    device->TakeOutput();
    // The surface's first encoder turns the same slider.
    gPrefsSettings.controlSurfaceMode = 3;
    FakeDriver::Connect();
    SurfaceInputReset();
    SurfaceClearDefinitions();
    SurfacesCtx().definitions.pages[0].active = 1;
    SurfacesCtx().definitions.currentPage = 1;
    const int32_t gain = int32_t(offsetof(VL_SettingsStruct, hsl[0].gain));
    SurfacesCtx().definitions.controls[0][0] = {SurfaceControlIDFromName("encoder_s1"), kSurfaceActionAdjustSlider,
                                                gain, 1, 0, gain, kSurfaceNoTarget, 0, {}};
    SurfaceHandleInput(kSurfaceAnnounceID, 1);
    gain_ = VFGetValueSlider(ControlsCtx().bound.settingsControls[gain / 4]);
    ASSERT_NE(gain_, nullptr);
    ASSERT_TRUE(TKIsControlVisible(gain_->slider) && TKIsControlVisible(gain_->readout));
  }

  void TearDown() override {
    SurfaceInputReset();
    SurfaceClearDefinitions();
    SurfaceDriverSetSender(nullptr);
    TangentQuitLivePanel();
    PLSetHidOpener(nullptr);
    EnableSessionMenus(false);
    MainWindowTest::TearDown();
  }

  // The neutral correction on every control, and an empty history.
  static void Fresh() {
    std::memset(&gUISettings, 0, sizeof gUISettings);
    VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
    SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
    UIReplaceUndoBuffer(20);
    TangentResetMappingState();
  }

  VFValueSlider* gain_ = nullptr;
};

TKPoint ThumbCentre(TKControl* slider) {
  const TKRect b = TKGetControlBounds(slider);
  const double t = double(TKGetControlValue(slider) - TKGetControlMinimum(slider)) /
                   (double(TKGetControlMaximum(slider)) - TKGetControlMinimum(slider));
  return TKPoint{b.left + int32_t(std::lround(t * (TKRectWidth(b) - 16))) + 8, (b.top + b.bottom) / 2};
}

struct Source {
  const char* name;
  std::function<void(VFValueSlider*)> edit;
};

// Each source moves the gain up a little, without anything that would close
// its step afterwards (no idle time for the panel, no other control).
const Source kSources[] = {
    {"a drag of the slider",
     [](VFValueSlider* gain) {
       TKWindow* window = TKGetControlWindow(gain->slider);
       const TKPoint p = ThumbCentre(gain->slider);
       TKInjectMouseDown(window, p);
       TKInjectMouseDrag(window, TKPoint{p.x + 12, p.y});
       TKInjectMouseUp(window, TKPoint{p.x + 12, p.y});
       TKRunPending();
     }},
    {"the wheel over the readout",
     [](VFValueSlider* gain) {
       const TKRect r = TKGetControlBounds(gain->readout);
       TKInjectWheel(TKGetControlWindow(gain->readout), TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 2);
       TKRunPending();
     }},
    {"the panel's knob",
     [](VFValueSlider*) {
       TangentDispatchControl(SurfacesCtx().tangent.panel, kPanelGainKnob, 2);
       TangentRepeatTimer(SurfacesCtx().tangent.panel);
     }},
    {"the surface's encoder",
     [](VFValueSlider*) {
       SurfaceHandleInput(kSurfaceEncoder, 2);
       SurfacePollTimer();
     }},
};

struct UndoRoute {
  const char* name;
  std::function<void()> undo, redo;
};

const UndoRoute kRoutes[] = {
    {"the panel's Undo and Redo",
     [] { TangentDispatchControl(SurfacesCtx().tangent.panel, kPanelUndo, 0); },
     [] { TangentDispatchControl(SurfacesCtx().tangent.panel, kPanelRedo, 0); }},
    {"Ctrl+Z and Ctrl+Shift+Z",
     [] {
       TKInjectKey('z', kTKModCommand);
       TKRunPending();
     },
     [] {
       TKInjectKey('z', kTKModCommand | kTKModShift);
       // Shift let go, or the panel's next turn would reset instead.
       TKInjectModifiers(0);
       TKRunPending();
     }},
    {"the Edit menu",
     [] {
       QVIgnoreStatus(TKSendCommand(kAppCmdUndo));
       TKRunPending();
     },
     [] {
       QVIgnoreStatus(TKSendCommand(kAppCmdRedo));
       TKRunPending();
     }},
    {"the shell's commands", [] { QVIgnoreStatus(UIShellCommand(kUICommandUndo)); },
     [] { QVIgnoreStatus(UIShellCommand(kUICommandRedo)); }},
};

bool Same(const VL_SettingsStruct& a, const VL_SettingsStruct& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(UndoSources, UndoAndRedoCloseTheOpenStepOfEverySourceAndTheNextEditPushes) {
  for (const Source& first : kSources)
    for (const UndoRoute& route : kRoutes)
      for (const Source& next : kSources) {
        SCOPED_TRACE(std::string(first.name) + ", undone by " + route.name + ", then " + next.name);
        Fresh();
        const VL_SettingsStruct neutral = gUISettings;
        first.edit(gain_);
        const VL_SettingsStruct edited = gUISettings;
        ASSERT_GT(edited.hsl[0].gain, neutral.hsl[0].gain);

        // Undo and Redo in the middle of the open step.
        route.undo();
        EXPECT_TRUE(Same(gUISettings, neutral)) << "gain " << gUISettings.hsl[0].gain;
        EXPECT_EQ(TKGetControlValue(gain_->slider), int32_t(neutral.hsl[0].gain * 65536.0f));
        route.redo();
        EXPECT_TRUE(Same(gUISettings, edited)) << "gain " << gUISettings.hsl[0].gain << ", not " << edited.hsl[0].gain;
        EXPECT_EQ(TKGetControlValue(gain_->slider), int32_t(edited.hsl[0].gain * 65536.0f));

        // An edit right after is a step of its own: Undo takes back that
        // edit alone, the next Undo the first.
        next.edit(gain_);
        const VL_SettingsStruct again = gUISettings;
        ASSERT_GT(again.hsl[0].gain, edited.hsl[0].gain);
        route.undo();
        EXPECT_TRUE(Same(gUISettings, edited)) << "gain " << gUISettings.hsl[0].gain << ", not " << edited.hsl[0].gain;
        route.undo();
        EXPECT_TRUE(Same(gUISettings, neutral)) << "gain " << gUISettings.hsl[0].gain;
        EXPECT_FALSE(UndoBufferCanUndo(gUndoBuffer));
        route.redo();
        route.redo();
        EXPECT_TRUE(Same(gUISettings, again)) << "gain " << gUISettings.hsl[0].gain << ", not " << again.hsl[0].gain;
      }
}
