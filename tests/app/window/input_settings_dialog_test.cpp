// The Input Settings dialog: its state from a record, each type's preset,
// and scripted runs that write the record on OK only.
#include "app/window/input_settings_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/controls/controls_context.h"
#include "app/controls/value_slider.h"
#include "app/window/input_settings_dialog_internal.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_menu.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace {

// Builds a record of the given type: the active flag plus bit (type - 1), so type 5 sets bit 4 and
// type 1 sets bit 0; type must be at least 1 for the shift to be valid. The nonzero reserved word
// is compared byte for byte by the scripted runs, so a run must leave it as it was.
InputLinearization Record(int32_t type, uint32_t black, uint32_t white, float gamma, uint32_t softClip = 0) {
  InputLinearization r{};
  r.flags = int32_t(kInputLinearizationActive | (1u << (type - 1)));
  r.black = black;
  r.white = white;
  r.gamma = gamma;
  r.softClip = softClip;
  r.reserved[0] = 0x12345678;
  return r;
}

// Returns the control pointer the type popup keeps under this tag. The status is checked as a
// non-fatal expectation, so the test still goes on to compare the result.
TKControl* Property(TKControl* popup, uint32_t tag) {
  TKControl* c = nullptr;
  EXPECT_EQ(TKGetControlProperty(popup, kInputSettingsCreator, tag, &c, sizeof c, nullptr), kQVNoErr);
  return c;
}

class InputSettingsDialogTest : public TKHeadlessTest {
 protected:
  // Clears any opened hook left by a scripted run before the base teardown, so no script fires
  // when a later test opens the dialog.
  void TearDown() override {
    SetInputSettingsDialogOpenedHook(nullptr);
    TKHeadlessTest::TearDown();
  }
};

TEST_F(InputSettingsDialogTest, OpensOnTheRecordsTypeAndValues) {
  InputSettingsDialog d;
  InputLinearization r = Record(5, 100, 700, 2.0f, 1);
  // With bits for types 1 and 5 both set, the popup is expected to show 5.
  r.flags |= 1;  // a lower type bit as well: the highest wins
  InputSettingsDialogBuild(&d, r);
  EXPECT_EQ(TKGetControlValue(d.typePopup), 5);
  // Type 5's preset widens the black range to 0..1023, and the record's 100 fits inside it.
  EXPECT_EQ(TKGetControlMaximum(d.black.slider), 1023);
  EXPECT_EQ(TKGetControlValue(d.black.slider), 100);
  EXPECT_EQ(TKGetControlValue(d.white.slider), 700);
  // The gamma slider holds 16.16 fixed point: 2.0 is 2 * 65536 = 131072.
  EXPECT_EQ(TKGetControlValue(d.gamma.slider), 2 * 65536);
  EXPECT_EQ(d.values.gamma, 2 * 65536) << "the readout shows the 16.16 field";
  EXPECT_EQ(VFParseTypedNumber(TKGetEditText(d.gamma.editField).c_str()), 2.0);
  EXPECT_EQ(TKGetControlValue(d.softClip), 1);
  TKShowWindow(d.window);
  EXPECT_TRUE(TKIsControlVisible(d.softClip));
  EXPECT_TRUE(TKIsControlVisible(d.gamma.readout));
  EXPECT_FALSE(TKIsControlVisible(d.gamma.editField)) << "the edit field opens only when the readout is clicked";
  // The popup keeps pointers to each slider and the soft-clip box, so that a change of type can
  // reach them.
  EXPECT_EQ(Property(d.typePopup, kInputSettingsBlackTag), d.black.slider);
  EXPECT_EQ(Property(d.typePopup, kInputSettingsWhiteTag), d.white.slider);
  EXPECT_EQ(Property(d.typePopup, kInputSettingsGammaTag), d.gamma.slider);
  EXPECT_EQ(Property(d.typePopup, kInputSettingsSoftClipTag), d.softClip);
  EXPECT_EQ(TKWriteWindowPNG(d.window, (ScratchDir("dialogs") + "/input-settings.png").c_str()), kQVNoErr);
  InputSettingsDialogDispose(&d);

  // An inactive record starts at levels with its preset.
  InputLinearization inactive = Record(5, 100, 700, 2.0f);
  // Clearing only the active bit makes the dialog ignore the record's type 5 and its 100/700
  // levels, and open on type 1 with that type's 0..255 preset.
  inactive.flags &= ~int32_t(kInputLinearizationActive);
  InputSettingsDialogBuild(&d, inactive);
  EXPECT_EQ(TKGetControlValue(d.typePopup), 1);
  EXPECT_EQ(TKGetControlValue(d.black.slider), 0);
  EXPECT_EQ(TKGetControlValue(d.white.slider), 255);
  InputSettingsDialogDispose(&d);
}

TEST_F(InputSettingsDialogTest, EachTypeSetsItsPreset) {
  struct Case {
    int32_t type;
    int32_t blackMax, black, whiteMin, whiteMax, white;
    bool gammaShown;
    // Starts at 3.0 and has 3 typed in before each change of type, so a type without its own gamma
    // shows 3 * 65536 = 196608.
    int32_t gamma;  // 16.16; -1 keeps what was there
    bool softClipShown;
  } cases[] = {
      {1, 127, 0, 128, 255, 255, false, -1, false},       {2, 127, 0, 128, 255, 255, true, 65536, false},
      {3, 127, 0, 128, 255, 255, false, 144179, false},   {4, 127, 0, 128, 255, 255, false, 144179, false},
      {5, 1023, 95, 0, 1023, 685, true, 111411, true},    {6, 4095, 64, 0, 4095, 4040, false, -1, false},
      {9, 127, 0, 128, 255, 255, false, -1, false},
  };
  InputSettingsDialog d;
  // One dialog is reused for every case, so each preset is applied on top of the state the
  // previous case left.
  InputSettingsDialogBuild(&d, Record(2, 0, 255, 3.0f));
  TKShowWindow(d.window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // 3 typed into gamma's field and not yet applied: the change of type applies it first.
    VFBeginEditing(d.gamma.readout);
    TKSetEditText(d.gamma.editField, "3");
    SetInputSettingsPreset(d.typePopup, c.type, c.type);
    EXPECT_FALSE(ControlsCtx().bound.editFieldOpen);
    EXPECT_EQ(TKGetControlMinimum(d.black.slider), 0);
    EXPECT_EQ(TKGetControlMaximum(d.black.slider), c.blackMax);
    EXPECT_EQ(TKGetControlValue(d.black.slider), c.black);
    EXPECT_EQ(TKGetControlMinimum(d.white.slider), c.whiteMin);
    EXPECT_EQ(TKGetControlMaximum(d.white.slider), c.whiteMax);
    EXPECT_EQ(TKGetControlValue(d.white.slider), c.white);
    EXPECT_EQ(d.values.white, c.white);
    // The white edit field's text must follow the preset as well as the slider and the stored
    // value.
    EXPECT_EQ(VFParseTypedNumber(TKGetEditText(d.white.editField).c_str()), c.white);
    EXPECT_EQ(TKIsControlVisible(d.gamma.slider), c.gammaShown);
    EXPECT_EQ(TKIsControlVisible(d.gamma.readout), c.gammaShown);
    EXPECT_EQ(TKGetControlValue(d.gamma.slider), c.gamma < 0 ? 3 * 65536 : c.gamma);
    EXPECT_EQ(TKIsControlVisible(d.softClip), c.softClipShown);
  }
  InputSettingsDialogDispose(&d);
}

// Integer midpoint: left 10 and right 21 give x 15.
TKPoint Centre(const TKRect& r) { return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Clicks the readout (its edit field opens with the text selected) and types over it.
void Type(InputSettingsDialog* d, const InputSettingsSlider& s, const char* text) {
  TKInjectClick(d->window, Centre(TKGetControlBounds(s.readout)));
  // Command-A selects whatever the field holds, so the typed text replaces it.
  TKInjectKey('a', kTKModCommand);
  TKInjectText(text);
}

void ChooseType(InputSettingsDialog* d, int32_t from, int32_t to) {
  TKInjectClick(d->window, Centre(kInputSettingsTypePopupRect));
  // Presses Down (to - from) times: ChooseType(d, 1, 2) presses it once, and ChooseType(d, 6, 2)
  // presses it no times, so only the popup's click and Return happen.
  for (int32_t i = from; i < to; ++i) TKInjectKey(kTKKeyDown);
  TKInjectKey(kTKKeyReturn);
}

// A point in the slider's track at the end away from its thumb.
TKPoint AwayFromThumb(TKControl* slider) {
  const TKRect b = TKGetControlBounds(slider);
  const TKRect thumb = TKSliderThumbRect(slider);
  // Picks the track end farther from the thumb. With bounds 0..200 and a thumb at 10..30, the
  // thumb's centre of 20 is left of 100, so x is 192. A thumb exactly at the centre gives left +
  // 8.
  const int32_t x = (thumb.left + thumb.right) / 2 < (b.left + b.right) / 2 ? b.right - 8 : b.left + 8;
  return TKPoint{x, (b.top + b.bottom) / 2};
}

// Every type's preset values are what Option-click (on the readout or in
// the track) returns each shown slider to; a hidden gamma keeps its preset
// as the default for when it shows.
TEST_F(InputSettingsDialogTest, OptionClickReturnsEachSliderToItsTypesPreset) {
  struct Case {
    int32_t type;
    // The last case returns to type 2 after type 6 changed the ranges, so type 2's defaults must
    // come back.
    int32_t black, white, gamma;  // the defaults; gamma in 16.16, -1 none of the type's own
  } cases[] = {
      {1, 0, 255, -1},    {2, 0, 255, 65536}, {3, 0, 255, 144179}, {4, 0, 255, 144179},
      {5, 95, 685, 111411}, {6, 64, 4040, -1}, {2, 0, 255, 65536},
  };
  InputSettingsDialog d;
  InputSettingsDialogBuild(&d, Record(1, 0, 255, 1.0f));
  TKShowWindow(d.window);
  auto click = [&](TKPoint p, uint32_t modifiers) {
    TKInjectClick(d.window, p, modifiers);
    // Runs pending work so the click's effects are in place before the next check.
    TKRunPending();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetInputSettingsPreset(d.typePopup, c.type, c.type);
    const struct {
      const InputSettingsSlider* slider;
      const int32_t* field;
      int32_t preset;
    } sliders[] = {{&d.black, &d.values.black, c.black},
                   {&d.white, &d.values.white, c.white},
                   {&d.gamma, &d.values.gamma, c.gamma}};
    for (const auto& s : sliders) {
      if (s.preset < 0) continue;
      uint32_t stored = 0;
      // Every slider with a preset must store it as its default property, whether or not it is
      // shown.
      ASSERT_EQ(TKGetControlProperty(s.slider->slider, QVFourCC("QVc3"), QVFourCC("dflt"), &stored, sizeof stored,
                                     nullptr),
                kQVNoErr);
      EXPECT_EQ(int32_t(stored), s.preset);
      // A hidden slider, such as gamma under types 3 and 4, is only checked for its stored
      // default.
      if (!TKIsControlVisible(s.slider->slider)) continue;
      for (TKPoint optionClick : {Centre(TKGetControlBounds(s.slider->readout)), AwayFromThumb(s.slider->slider)}) {
        // Moves the slider off its preset first, on each pass, so the Option-click's return to the
        // preset can be seen.
        click(AwayFromThumb(s.slider->slider), 0);
        ASSERT_NE(*s.field, s.preset) << "a plain click in the track moves the slider";
        // The dialog's value field must track the slider.
        ASSERT_EQ(TKGetControlValue(s.slider->slider), *s.field);
        click(optionClick, kTKModOption);
        EXPECT_FALSE(ControlsCtx().bound.editFieldOpen) << "Option-click restores instead of editing";
        EXPECT_EQ(*s.field, s.preset);
        EXPECT_EQ(TKGetControlValue(s.slider->slider), s.preset);
      }
    }
  }
  InputSettingsDialogDispose(&d);
}

TEST_F(InputSettingsDialogTest, ScriptedRunsChangeTheRecordOnlyOnOK) {
  struct Case {
    const char* name;
    InputLinearization start;
    void (*script)(InputSettingsDialog*);
    QVStatus result;
    InputLinearization expect;
    int32_t beeps;
  } cases[] = {
      {"levels and gamma typed in",
       Record(1, 0, 255, 9.0f),
       [](InputSettingsDialog* d) {
         ChooseType(d, 1, 2);
         Type(d, d->black, "16");
         Type(d, d->white, "235");
         Type(d, d->gamma, "2.5");
         // The first Return applies the typed 2.5; only the second one presses OK.
         TKInjectKey(kTKKeyReturn);  // the typed value
         TKInjectKey(kTKKeyReturn);  // OK
       },
       kQVNoErr, Record(2, 16, 235, 2.5f), 0},
      {"log with soft clip",
       Record(5, 95, 685, 1.7f),
       [](InputSettingsDialog* d) {
         TKInjectClick(d->window, Centre(kInputSettingsSoftClipRect));
         // Type 5's white maximum is 1023, so 2000 is expected to land as 1023.
         Type(d, d->white, "2000");  // held to the range
         TKInjectClick(d->window, Centre(kInputSettingsOKRect));  // OK takes the typed value
       },
       kQVNoErr, Record(5, 95, 1023, 111411 / 65536.0f, 1), 0},  // gamma goes through 16.16
      {"Tab walks the readouts as a ring",
       Record(2, 0, 255, 1.0f),
       [](InputSettingsDialog* d) {
         Type(d, d->black, "20");
         // Tab applies the black value typed and moves to white; white's value 200 and gamma's 1.5
         // are expected to be kept the same way.
         TKInjectKey(kTKKeyTab);
         TKInjectKey('a', kTKModCommand);
         TKInjectText("200");
         TKInjectKey(kTKKeyTab);
         TKInjectKey('a', kTKModCommand);
         TKInjectText("1.5");
         TKInjectKey(kTKKeyTab);     // back to the black point
         // Typed without Command-A and then dropped by Escape, so black stays 20.
         TKInjectText("99");
         TKInjectKey(kTKKeyEscape);  // not taken
         TKInjectKey(kTKKeyReturn);
       },
       kQVNoErr, Record(2, 20, 200, 1.5f), 0},
      {"wheel steps and the preset by Option-click",
       Record(5, 100, 700, 2.0f, 1),
       [](InputSettingsDialog* d) {
         // Three lines make a step of a point; a notch moves gamma one 1,200th of its range.
         for (int i = 0; i < 3; ++i) TKInjectWheel(d->window, Centre(TKGetControlBounds(d->black.readout)), 1);
         // One wheel notch on gamma is expected to add 268 in 16.16, and the three notches on
         // black to add one point (100 to 101).
         TKInjectWheel(d->window, Centre(TKGetControlBounds(d->gamma.readout)), 1);
         // Option-click returns white to type 5's preset of 685.
         TKInjectClick(d->window, Centre(TKGetControlBounds(d->white.readout)), kTKModOption);
         TKInjectKey(kTKKeyReturn);
       },
       kQVNoErr, Record(5, 101, 685, (2 * 65536 + 268) / 65536.0f, 1), 0},
      {"cancelled after edits",
       Record(6, 64, 4040, 1.0f),
       [](InputSettingsDialog* d) {
         // The popup's loop presses Down no times here, so the type stays 6.
         ChooseType(d, 6, 2);
         Type(d, d->white, "130");
         TKInjectKey(kTKKeyEscape);  // the typing
         TKInjectKey(kTKKeyEscape);  // the dialog
       },
       kQVErrCancelled, Record(6, 64, 4040, 1.0f), 0},
      {"white below black refused, then cancelled",
       Record(6, 64, 4040, 1.0f),
       [](InputSettingsDialog* d) {
         // 50 is below the black point of 64, so the record must come back unchanged, and the
         // whole run must beep exactly once.
         Type(d, d->white, "50");
         TKInjectKey(kTKKeyReturn);
         TKInjectKey(kTKKeyReturn);
         TKInjectKey(kTKKeyEscape);
       },
       kQVErrCancelled, Record(6, 64, 4040, 1.0f), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hook lambda captures nothing, so each case's script reaches it through this static,
    // which is set anew before every run.
    static void (*script)(InputSettingsDialog*);
    script = c.script;
    SetInputSettingsDialogOpenedHook([](InputSettingsDialog* d) { script(d); });
    InputLinearization r = c.start;
    // Takes the beep count before the run, so each case counts only its own beeps.
    const int32_t beeps = TKHeadlessBeepCount();
    EXPECT_EQ(RunInputSettingsDialog(&r), c.result);
    // Compares every byte, reserved word included, so gamma must match its expected float exactly.
    EXPECT_EQ(std::memcmp(&r, &c.expect, sizeof r), 0)
        << std::hex << r.flags << std::dec << " " << r.black << " " << r.white << " " << r.gamma << " " << r.softClip;
    EXPECT_EQ(TKHeadlessBeepCount(), beeps + c.beeps);
    // After every run, whether OK or cancel, no dialog window is left and no edit field is left
    // open.
    EXPECT_EQ(TKFrontWindow(), nullptr);  // the dialog is gone
    EXPECT_FALSE(ControlsCtx().bound.editFieldOpen);
  }
}

}  // namespace
