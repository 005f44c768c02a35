// Eyedroppers, sample rows and the colour-match group picking colours from
// image panes, and the readout texts of the swatches.
#include <cstring>

#include "app/controls/color_readout.h"
#include "app/controls/controls_context.h"
#include "tests/app/controls/color_pick_fixture.h"

namespace {

// Byte offset of the inUse flag of the first sample in the first secondary entry. The sample row
// ticks its box from this word and writes it when a pick lands.
constexpr uint32_t kSampleEnable = VF_OFFSET(secondary[0].sample[0].inUse);
// Offset where the first sample's colour starts. Triple reads three floats from here, in the order
// red, green, blue, so a pick must fit all three inside the record.
constexpr uint32_t kSampleRGB = VF_OFFSET(secondary[0].sample[0].red);
constexpr uint32_t kSampler = VF_OFFSET(sampler);
// Colour of the second sample in the same entry. It is used only as the match group's second
// target, so a write here can come only from that link.
constexpr uint32_t kOtherRow = VF_OFFSET(secondary[0].sample[1].red);

// Builds one sample row with ID number 40 on the pane of main tab 7. It then finds the row's
// eyedropper and swatch by their signatures and that ID, so each test drives the real child
// controls.
class SampleRowTest : public ColorPickTest {
 protected:
  TKControl* box = nullptr;
  TKControl* eyedropper = nullptr;
  TKControl* swatch = nullptr;

  void SetUp() override {
    ColorPickTest::SetUp();
    // Binds tab 7's check to secondaryEnable and starts it at 0, so a test can see a pick switch
    // the enclosing tab on.
    TabGroupBindItemCheck(mainTabs, 7, &gUISettings.secondaryEnable);
    gUISettings.secondaryEnable = 0;
    TabGroupShowItemCheck(mainTabs, 7, 0);
    TKControl* pane = TabGroupGetPane(mainTabs, 7);
    TKRect frame = FirstRow(pane);
    box = VFCreateSampleRow(window, &frame, "Sample 1", pane, &gUISettings, kSampleRGB, kSampleEnable, 40,
                            ControlsCtx().bound.settingsControls);
    ASSERT_TRUE(box);
    eyedropper = TKFindControlByID(window, TKControlID{kVFSigEyedropper, 40});
    swatch = TKFindControlByID(window, TKControlID{kVFSigSampleSwatch, 40});
    ASSERT_TRUE(eyedropper && swatch);
    // Selects the tab so the pane is visible, then runs pending events so that layout and drawing
    // are done before any mouse is injected.
    TabGroupSelect(mainTabs, 7);
    TKRunPending();
  }
};

TEST_F(SampleRowTest, APickInAPaneStoresTheColourTicksTheRowAndItsTabAndIsOneUndoStep) {
  const VL_SettingsStruct before = gUISettings;
  const int reprocessed = reprocessCount;
  // Over(0, 5, 2) is pixel (5, 2) of pane 0. A single point is a press and release there.
  PickAlong(eyedropper, {Over(0, 5, 2)});
  float expected[3];
  Pixel(5, 2, expected);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Triple(kSampleRGB)[i], expected[i]) << i;
  EXPECT_EQ(gUISettings.secondary[0].sample[0].inUse, 1u);
  EXPECT_EQ(TKGetControlValue(box), 1);
  EXPECT_EQ(gUISettings.secondaryEnable, 1u) << "the enclosing tab is switched on";
  EXPECT_EQ(TKGetControlValue(eyedropper), 0) << "the button pops out";
  // One pick gives exactly one reprocess, not one for the colour and another for the tick.
  EXPECT_EQ(reprocessCount, reprocessed + 1);
  int r, g, b;
  // The swatch is checked as drawn, to within one 8-bit step of the picked pixel.
  DrawnColour(swatch, &r, &g, &b);
  EXPECT_NEAR(r, 85, 1);
  EXPECT_NEAR(g, 128, 1);
  EXPECT_NEAR(b, 170, 1);
  // One undo step brings back the record as it was.
  ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  // An empty diff here means the colour, inUse and secondaryEnable all came back in one undo. That
  // shows the pick was recorded as a single step.
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
}

TEST_F(SampleRowTest, ADragFollowsTheMouseAndLettingGoOutsideEveryPanePutsThePriorColourBack) {
  const float prior[3] = {0.1f, 0.2f, 0.3f};
  // Seeds a known prior colour so the second half can tell "put back" from "never written".
  std::memcpy(Triple(kSampleRGB), prior, sizeof prior);
  // Let go over another pixel: that colour is the pick.
  PickAlong(eyedropper, {Over(0, 1, 0), Over(0, 12, 3)});
  float expected[3];
  Pixel(12, 3, expected);
  // Only red and green are compared here; the full triple is checked in the single-pick test.
  EXPECT_FLOAT_EQ(Triple(kSampleRGB)[0], expected[0]);
  EXPECT_FLOAT_EQ(Triple(kSampleRGB)[1], expected[1]);

  // A drag that ends outside the panes: the live colour goes back to the
  // prior one and the row is left alone.
  std::memcpy(Triple(kSampleRGB), prior, sizeof prior);
  gUISettings.secondary[0].sample[0].inUse = 0;
  TKSetControlValue(box, 0);
  // The last point is a raw window position, not an Over(...) pixel. The test takes it to lie
  // outside every pane.
  PickAlong(eyedropper, {Over(0, 3, 1), Over(0, 9, 1), TKPoint{390, 190}});
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Triple(kSampleRGB)[i], prior[i]) << i;
  EXPECT_EQ(gUISettings.secondary[0].sample[0].inUse, 0u);
  EXPECT_EQ(TKGetControlValue(box), 0);
  EXPECT_EQ(TKGetControlValue(eyedropper), 0);
}

// A bare click is a press and release on the button itself. It must not be taken as a pick, and it
// must not leave the button down.
TEST_F(SampleRowTest, AClickWithNoPressAfterItChangesNothing) {
  const VL_SettingsStruct before = gUISettings;
  Click(eyedropper);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  EXPECT_EQ(TKGetControlValue(eyedropper), 0);
}

TEST_F(SampleRowTest, AnEyedropperBoundPastTheRecordsEndWritesNothing) {
  // The last word of the record is no place for three floats.
  TKControl* pane = TabGroupGetPane(mainTabs, 7);
  // Placed 60 px below the first row so it does not overlap the sample row.
  TKRect frame = TKRectOffset(FirstRow(pane), 0, 60);
  // The colour offset is four bytes before the record's end. Three floats need twelve bytes, so
  // every write would run past the record.
  TKControl* stray = VFCreateEyedropperButton(window, &frame, pane, &gUISettings, kVLSettingsByteCount - 4, 41,
                                              ControlsCtx().bound.settingsControls, 128, 500, true, false, nullptr, nullptr);
  ASSERT_TRUE(stray);
  const VL_SettingsStruct before = gUISettings;
  PickAlong(stray, {Over(0, 5, 2)});
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  EXPECT_EQ(TKGetControlValue(stray), 0);
}

TEST_F(SampleRowTest, InLayoutThreeTheLastPaneUnderTheMouseGivesTheColour) {
  // Layout 3 shows panes 1 to 3; pane 0 belongs to layout 1 only.
  gPaneLayout = 3;
  // From the layout's own pane over to the second reference pane.
  PickAlong(eyedropper, {Over(1, 2, 0), Over(3, 14, 1)});
  float expected[3];
  Pixel(14, 1, expected);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Triple(kSampleRGB)[i], expected[i]) << i;
  // Layout 1's pane is not one of layout 3's.
  const float prior[3] = {Triple(kSampleRGB)[0], Triple(kSampleRGB)[1], Triple(kSampleRGB)[2]};
  PickAlong(eyedropper, {Over(0, 0, 0)});
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Triple(kSampleRGB)[i], prior[i]) << i;
}

TEST_F(SampleRowTest, TheSynchroniserShowsARecordsSampleInTheRow) {
  VL_SettingsStruct next = gUISettings;
  next.secondary[0].sample[0].inUse = 1;
  next.secondary[0].sample[0].red = 1.0f;
  next.secondary[0].sample[0].green = 0.0f;
  next.secondary[0].sample[0].blue = 0.0f;
  // Sync gets both the new record and a copy of the old one, matching the argument order of
  // SyncControlsWithSettings.
  const VL_SettingsStruct previous = gUISettings;
  gUISettings = next;
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, &previous, 0);
  EXPECT_EQ(TKGetControlValue(box), 1);
  int r, g, b;
  DrawnColour(swatch, &r, &g, &b);
  // Full red 1.0 draws as 255, and 0.0 draws as 0, with no tolerance.
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
}

// Builds the colour-match group on tab 6, bound to the sampler offset with ID number 50. The
// result swatch comes back through the out parameter; the eyedropper, sample swatch and readout
// popup are found by ID.
class ColorMatchGroupTest : public ColorPickTest {
 protected:
  TKControl* result = nullptr;
  TKControl* eyedropper = nullptr;
  TKControl* sample = nullptr;
  TKControl* popup = nullptr;

  void SetUp() override {
    ColorPickTest::SetUp();
    TKControl* pane = TabGroupGetPane(mainTabs, 6);
    TKRect frame = FirstRow(pane);
    const TKRect start = frame;
    ASSERT_EQ(VFCreateColorMatchGroup(window, &frame, pane, &gUISettings, kSampler, 50, &result), kQVNoErr);
    // The group moves frame.top down by its height of 113 px, so a caller can place the next row
    // beneath it.
    EXPECT_EQ(frame.top, start.top + 113);
    eyedropper = TKFindControlByID(window, TKControlID{kVFSigEyedropper, 50});
    sample = TKFindControlByID(window, TKControlID{kVFSigSampleSwatch, 50});
    popup = TKFindControlByID(window, TKControlID{kVFSigReadoutPopup, 50});
    ASSERT_TRUE(result && eyedropper && sample && popup);
    EXPECT_EQ(TKGetControlID(result).signature, kVFSigResultSwatch);
    TabGroupSelect(mainTabs, 6);
    TKRunPending();
  }
};

TEST_F(ColorMatchGroupTest, ThePickShowsBesideTheColourAfterTheCorrection) {
  // Turns on the first HSL entry with gain 0.5. This gives ProcessColorSample a correction that
  // visibly changes the colour.
  gUISettings.hslEnable = 1;
  gUISettings.hslControlsEnable = 1;
  gUISettings.hsl[0].enable = 1;
  gUISettings.hsl[0].gain = 0.5f;
  PickAlong(eyedropper, {Over(0, 15, 0)});
  float picked[3];
  Pixel(15, 0, picked);
  // The record keeps the raw picked colour; the correction appears only in the result swatch.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Triple(kSampler)[i], picked[i]);
  float processed[3] = {picked[0], picked[1], picked[2]};
  // Runs the same processing the result swatch should show, on a copy, so the expectation comes
  // from the engine rather than from fixed numbers.
  ProcessColorSample(&processed[0], &processed[1], &processed[2], nullptr, &gUISettings);
  int r, g, b;
  DrawnColour(sample, &r, &g, &b, -20);
  EXPECT_NEAR(r, int(picked[0] * 255), 1);
  EXPECT_NEAR(g, int(picked[1] * 255), 1);
  DrawnColour(result, &r, &g, &b, 20);
  EXPECT_NEAR(r, int(processed[0] * 255), 1);
  EXPECT_NEAR(g, int(processed[1] * 255), 1);
  EXPECT_NEAR(b, int(processed[2] * 255), 1);
  // This guards against a correction so weak that the two swatch checks could not tell raw from
  // processed.
  EXPECT_LT(processed[0], picked[0] - 0.1f) << "the correction darkens";
}

TEST_F(ColorMatchGroupTest, OptionClickTakesTheColourPickersChoiceAndASecondTargetGetsItToo) {
  // The match-colour source: a swatch of another ID number.
  TKControl* other = TabGroupGetPane(mainTabs, 6);
  TKRect frame = FirstRow(other);
  frame = TKRectOffset(frame, 150, 0);
  const TKRect swatchFrame = TKMakeRect(frame.left, frame.top, 40, 20);
  // The swatch pane is given ID 51, which the next call names as the eyedropper's second target.
  VFSampleRow* row = VFNewSampleRow(window);
  ASSERT_TRUE(VFCreateSwatchPane(window, swatchFrame, other, false, false, false, false, false, kOtherRow, 51, row));
  VFSetEyedropperSecondTarget(result, 51);

  TKDialogAnswer answer;
  answer.color = TKColorRGB(1.0, 0.5, 0.0);
  TKQueueDialogAnswer(answer);
  Click(eyedropper, kTKModOption);
  // The picker's 0.5 arrives through 16 bits: 0.5 × 65535 = 32767.5, truncated to 32767, then
  // divided by 65535 again.
  const float expected[3] = {1.0f, 32767 / 65535.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(Triple(kSampler)[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(Triple(kOtherRow)[i], expected[i]) << i;
  }
  // Only one picker was opened for both targets.
  ASSERT_EQ(TKScriptedDialogRequests().size(), 1u);
  EXPECT_EQ(TKScriptedDialogRequests()[0].prompt, "Choose a color to match");

  // A cancelled picker keeps the colour.
  TKDialogAnswer cancel;
  cancel.status = kQVErrCancelled;
  TKQueueDialogAnswer(cancel);
  // The cancelled answer leaves the green of the earlier pick, 32767/65535, in place.
  Click(eyedropper, kTKModOption);
  EXPECT_FLOAT_EQ(Triple(kSampler)[1], expected[1]);
  // The middle button opens the picker as an Alt (Option) click does.
  TKDialogAnswer blue;
  blue.color = TKColorRGB(0.0, 0.0, 1.0);
  TKQueueDialogAnswer(blue);
  TKInjectMiddleClick(window, Centre(eyedropper));
  TKRunPending();
  EXPECT_FLOAT_EQ(Triple(kSampler)[0], 0.0f);
  EXPECT_FLOAT_EQ(Triple(kSampler)[2], 1.0f);
  // Three requests: the first pick, the cancelled one and the middle click. A cancelled picker
  // still counts as opened.
  EXPECT_EQ(TKScriptedDialogRequests().size(), 3u);
  // Clears the scripted answers and requests so no later test sees them.
  TKClearDialogScript();
}

TEST_F(ColorMatchGroupTest, TheReadoutPopupChoosesTheModeOfTheSwatches) {
  // New swatches start in mode 1.
  EXPECT_EQ(VFGetReadoutMode(sample), 1);
  EXPECT_EQ(TKCountMenuItems(TKGetControlMenu(popup)), 7);
  // Choosing item 4 in the group's popup sets the mode of the result swatch too, not only the
  // sample's.
  TKSetControlValue(popup, 4);
  EXPECT_EQ(VFGetReadoutMode(result), 4);
  EXPECT_EQ(VFGetReadoutMode(hue), 1) << "a control of no record";
}

// Each case gives value, mode, component and the expected text.
TEST(ColorReadoutTest, EachModeFormatsAsItsMenuSays) {
  struct Case {
    float value;
    int32_t mode, component;
    const char* text;
  };
  const Case cases[] = {
      {0.5f, 1, 0, "127"},       {1.25f, 1, 0, "255"},    {-0.5f, 1, 0, "0"},       {0.5f, 2, 0, "511"},
      {0.5f, 3, 0, "16384"},     {1.25f, 4, 0, "1.2500"}, {-0.125f, 4, 0, "-0.1250"}, {0.456f, 5, 0, "46 %"},
      {2.0f, 5, 0, "100 %"},     {359.6f, 6, 0, "360 \xA1"}, {42.4f, 6, 1, "42 %"},  {0.5f, 7, 0, "7f"},
      {1.0f, 7, 0, "ff"},        {0.5f, 0, 0, "127"},      {0.5f, 9, 0, "127"},
  };
  for (const Case& c : cases) {
    char text[200];
    VFFormatValueLabel(c.value, c.mode, c.component, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value << " mode " << c.mode;
  }
  char text[200];
  // NaN goes through mode 1 and must give "0".
  VFFormatValueLabel(std::nanf(""), 1, 0, text, sizeof text);
  EXPECT_STREQ(text, "0") << "a NaN reads as 0, not as an undefined conversion";
}

// Hue is a fraction of a turn in 0..1: green is 1/3, blue 2/3, magenta 5/6. Saturation and
// lightness are also in 0..1.
TEST(ColorReadoutTest, HueSaturationAndLightness) {
  struct Case {
    float rgb[3];
    double h, s, l;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, 1, 0.5},           {{0, 1, 0}, 1.0 / 3, 1, 0.5}, {{0, 0, 1}, 2.0 / 3, 1, 0.5},
      {{1, 0, 1}, 5.0 / 6, 1, 0.5},     {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5}, {{0.75f, 0.25f, 0.25f}, 0, 0.5, 0.5},
      {{2, -1, 0}, 0, 1, 0.5},
  };
  for (const Case& c : cases) {
    double h, s, l;
    VFColorToHSL(c.rgb, &h, &s, &l);
    EXPECT_NEAR(h, c.h, 1e-6) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
    EXPECT_NEAR(s, c.s, 1e-6);
    EXPECT_NEAR(l, c.l, 1e-6);
  }
}

}  // namespace
