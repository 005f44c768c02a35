// Keys of the main window beyond the transport: Escape is taken only while
// the preview movie plays or a rapid preview renders, Escape and the close
// box ask before an edited correction is dropped, and releasing Caps Lock
// brings the picture up to the edits made while it was down.
#include "app/state/command_ids.h"
#include "app/state/ui_state.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "main_window_fixture.h"
#include "platform/alert_script.h"

namespace {

QVStatus SendKey(uint32_t charCode, uint32_t modifiers) {
  TKEvent e;
  e.kind = kTKEventKeyDown;
  e.window = UIMainWindow();
  e.charCode = charCode;
  e.modifiers = modifiers;
  return HandleMainWindowEvents(e);
}

TEST_F(MainWindowTest, EscapeIsTakenOnlyWhileAPreviewMovieRuns) {
  Build();
  struct Case {
    const char* name;
    bool playing, rendering;
    uint32_t modifiers;
    bool fullScreen;  // the pane-layout controls hidden under a full-screen preview
    QVStatus answer;
  } cases[] = {
      {"nothing running", false, false, 0, false, kQVErrNotHandled},
      {"movie playing", true, false, 0, false, kQVNoErr},
      {"rapid preview rendering", false, true, 0, false, kQVNoErr},
      {"movie playing full screen", true, false, 0, true, kQVNoErr},
      {"movie playing, Shift held", true, false, kTKModShift, false, kQVErrNotHandled},
      {"movie playing, Command held", true, false, kTKModCommand, false, kQVErrNotHandled},
  };
  // An Escape not taken would be the window's Cancel, which drops the grade.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewsCtx().transport.previewPlaying = c.playing;
    ViewsCtx().transport.rapidPreviewRendering = c.rendering;
    ShowPaneLayoutControls(!c.fullScreen);
    EXPECT_EQ(SendKey(kTKKeyEscape, c.modifiers), c.answer);
  }
  ShowPaneLayoutControls(true);
  ViewsCtx().transport.previewPlaying = false;
  ViewsCtx().transport.rapidPreviewRendering = false;
}

// One Escape or a click on the close box never drops a grade unasked; the
// Cancel button still cancels at once.
TEST_F(MainWindowTest, EscapeAndTheCloseBoxAskBeforeAnEditedCorrectionIsDropped) {
  Build();
  TKWindow* window = UIMainWindow();
  static int cancels = 0;
  const TKHandlerRef counter = TKInstallAppHandler([](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventCommand && e.command == kUICommandCancel) ++cancels;
    return kQVErrNotHandled;
  });
  enum Way { kEscape, kCommandPeriod, kCloseBox, kCancelButton };
  struct Case {
    const char* name;
    bool edited;
    Way way;
    PLAlertAnswer answer;
    bool asked, cancelled;
  } cases[] = {
      {"Escape, unedited", false, kEscape, kPLAnswerDefault, false, true},
      {"Escape, Keep Grading", true, kEscape, kPLAnswerDefault, true, false},
      {"Escape, Discard", true, kEscape, kPLAnswerOther, true, true},
      {"Command-period, Keep Grading", true, kCommandPeriod, kPLAnswerDefault, true, false},
      {"close box, unedited", false, kCloseBox, kPLAnswerDefault, false, true},
      {"close box, Keep Grading", true, kCloseBox, kPLAnswerDefault, true, false},
      {"close box, Discard", true, kCloseBox, kPLAnswerOther, true, true},
      {"Cancel button, edited", true, kCancelButton, kPLAnswerDefault, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLAlertScriptBegin();
    PLAlertScriptAnswer(c.answer);
    cancels = 0;
    gUIExchangeSettings = gUISettings;
    if (c.edited) gUISettings.hsl[0].gain = gUIExchangeSettings.hsl[0].gain * 0.5f;
    const VL_SettingsStruct edited = gUISettings;
    if (c.way == kEscape) TKInjectKey(kTKKeyEscape);
    if (c.way == kCommandPeriod) TKInjectKey('.', kTKModCommand);
    if (c.way == kCloseBox) {
      TKEvent close;
      close.kind = kTKEventWindowClose;
      close.window = window;
      TKInjectEvent(close);
    }
    if (c.way == kCancelButton) {
      const TKRect b = TKGetControlBounds(TKGetCancelButton(window));
      TKInjectClick(window, TKPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    }
    TKRunPending();
    const auto alerts = PLAlertScriptRecorded();
    ASSERT_EQ(alerts.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(alerts[0].message, "Discard the changes to this correction?");
      EXPECT_EQ(alerts[0].kind, kPLAlertDiscard);
      EXPECT_EQ(alerts[0].defaultButton, "Keep Grading") << "the default keeps the work";
      EXPECT_EQ(alerts[0].otherButton, "Discard");
    }
    EXPECT_EQ(cancels, c.cancelled ? 1 : 0);
    EXPECT_TRUE(VL_SettingsAreSame(&gUISettings, &edited)) << "the window's correction is as it was";
    PLAlertScriptEnd();
    gUISettings = gUIExchangeSettings;
  }
  TKRemoveHandler(counter);
}

// The question as the window shows it, answered from the keyboard: Return
// and Escape keep grading, only Ctrl+D (Discard's own key) drops the edits.
TEST_F(MainWindowTest, ReturnAndEscapeInTheDiscardQuestionKeepGrading) {
  Build();
  static int cancels = 0;
  const TKHandlerRef counter = TKInstallAppHandler([](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventCommand && e.command == kUICommandCancel) ++cancels;
    return kQVErrNotHandled;
  });
  struct Case {
    const char* name;
    uint32_t key, modifiers;
    bool discarded;
  } cases[] = {
      {"Return", kTKKeyReturn, 0, false},
      {"Enter", kTKKeyEnter, 0, false},
      {"Escape", kTKKeyEscape, 0, false},
      {"a plain d, then Return", 'd', 0, false},
      {"Ctrl+D", 'd', kTKModCommand, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cancels = 0;
    gUIExchangeSettings = gUISettings;
    gUISettings.hsl[0].gain = gUIExchangeSettings.hsl[0].gain * 0.5f;
    const size_t windows = TKHeadlessScreenOrder().size();
    const int32_t beeps = TKHeadlessBeepCount();
    const double t = TKNow();
    TKInjectKey(kTKKeyEscape, 0, t);
    // Typed once the question is up.
    TKInjectKey(c.key, c.modifiers, t + 0.2);
    if (c.key == 'd' && !c.modifiers) TKInjectKey(kTKKeyReturn, 0, t + 0.4);
    TKRunFor(1.0);
    EXPECT_EQ(cancels, c.discarded ? 1 : 0);
    EXPECT_LE(TKHeadlessScreenOrder().size(), windows) << "the question has closed";
    EXPECT_EQ(TKHeadlessBeepCount(), beeps + 1) << "the question was shown once";
    gUISettings = gUIExchangeSettings;
  }
  TKRemoveHandler(counter);
}

TEST_F(MainWindowTest, ReleasingCapsLockShowsTheEditsMadeWhileItWasDown) {
  Build();
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  float before[4], source[4], after[4];
  FBGetRGBPixel(gResultFrame, 31, 0, before);
  FBGetRGBPixel(gSourceFrame, 31, 0, source);

  TKInjectModifiers(kTKModCapsLock);
  TKRunPending();
  HalveMasterGain();
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  ASSERT_TRUE(gUpdatesSuspended);
  FBGetRGBPixel(gResultFrame, 31, 0, after);
  EXPECT_FLOAT_EQ(after[0], before[0]) << "nothing is processed while Caps Lock is down";

  // Other modifiers changing while it stays down change nothing.
  TKInjectModifiers(kTKModCapsLock | kTKModShift);
  TKRunPending();
  EXPECT_TRUE(gUpdatesSuspended);
  FBGetRGBPixel(gResultFrame, 31, 0, after);
  EXPECT_FLOAT_EQ(after[0], before[0]);

  TKInjectModifiers(0);
  TKRunPending();
  EXPECT_FALSE(gUpdatesSuspended);
  FBGetRGBPixel(gResultFrame, 31, 0, after);
  EXPECT_LT(after[0], before[0]) << "the halved gain shows at once";
  EXPECT_GT(after[0], 0.05f * source[0]);
}

}  // namespace
