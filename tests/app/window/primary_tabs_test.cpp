// The HSL, RGB, CMY and YCbCr tabs built into a correction window as the
// main window builds them: every range field has its slider in its range's
// pane, typed edits write exactly their field and the enable words around
// it and reprocess to what the engine gives, each Reset button carries the
// mask of exactly its range, and the synchroniser reaches every group.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "app/commands/app_commands.h"
#include "app/controls/composite_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/hue_wheel.h"
#include "app/window/correction_tabs.h"
#include "app/window/primary_tabs.h"
#include "app/window/window_context.h"
#include "core/settings_ranges.h"
#include "tests/app/controls/correction_window.h"

namespace {

// A correction-window fixture that builds a plain window, one nine-item main tab group and the
// HSL, RGB, YCbCr and CMY tabs inside it, with every primary enable word cleared first. The tests
// then drive the controls the way a user would: Show selects the tabs that put a range's pane on
// screen, TypeInto commits text in a slider's readout, and PressReset clicks a pane's Reset
// button. Each test compares the global settings record, the reprocess counter and the result
// frame before and after. kModels describes the four range records so that most checks run through
// one loop.
class PrimaryTabsTest : public CorrectionWindowTest {
 protected:
  // Pane rectangle handed to every Build call, inset 4 px from the group's top and 98 px from its
  // left; the layout tests measure against it.
  TKRect content;

  void BuildWindow() override {
    window = TKCreateWindow(kTKWindowPlain, TKMakeRect(20, 20, 1000, 560), "Correction");
    TKSetWindowContentColor(window, VFColor(kUIColorControlBackground));
    // Nine entries, matching the count passed to CreateTabGroup below.
    static const VFTabEntry kMain[] = {{"HSL", 1, 1},    {"RGB", 1, 0},        {"CMY", 1, 0},
                                       {"YCbCr", 1, 0},  {"Curves", 1, 0},     {"Levels", 1, 0},
                                       {"Luma Range", 1, 0}, {"Secondary", 1, 0}, {"Limiting", 1, 0}};
    const TKRect group = TKMakeRect(10, 10, 980, 540);
    ASSERT_EQ(CreateTabGroup(window, group, 9, kMain, true, &mainTabs), kQVNoErr);
    TabGroupSetEnableProc(mainTabs, CorrectionTabEnableProc);
    ControlsCtx().tabGroups.correction = mainTabs;
    // Set before the tabs are built, because each Build call lays its controls out inside this
    // rectangle.
    content = TKRect{group.top + 4, group.left + 98, group.bottom, group.right};
    // Every primary tab and range starts switched off, so that an edit
    // shows which enable words it switches on.
    for (uint32_t* word : {&gUISettings.hslEnable, &gUISettings.hslControlsEnable, &gUISettings.hueOffsetEnable,
                           &gUISettings.rgbEnable, &gUISettings.cmyEnable, &gUISettings.ycbcrEnable})
      *word = 0;
    // Each of the four ranges in all four models has its own enable word, so the edit tests can
    // see which ones an edit switches on.
    for (int r = 0; r < 4; ++r)
      gUISettings.hsl[r].enable = gUISettings.rgb[r].enable = gUISettings.cmy[r].enable = gUISettings.ycbcr[r].enable = 0;
    // Installed before the build so that Reset buttons and typed edits reach the application's
    // handlers.
    InstallAppCommands();
    // Numbering starts at 1, and the build order below (HSL, RGB, YCbCr, then CMY) fixes the IDs
    // the label test expects.
    WindowCtx().tabs.nextValueControlID = 1;
    BuildHSLTab(window, mainTabs, content);
    BuildRGBTab(window, mainTabs, content);
    BuildYCbCrTab(window, mainTabs, content);
    BuildCMYTab(window, mainTabs, content);
    TKShowWindow(window);
    TKSelectWindow(window);
  }

  // Brings a range's sliders on screen.
  void Show(int32_t tab, TKControl* group, int32_t item) {
    // The main tab goes first, because the range groups sit inside its pane.
    TabGroupSelect(mainTabs, tab);
    TKControl* hslSubTabs = WindowCtx().tabs.hslSubTabs;
    // HSL's range group lives under the "Controls" sub-tab (item 0), so that sub-tab is chosen
    // first, unless the target is the sub-tab group itself, as it is for the hue offsets.
    if (tab == kCorrectionTabHSL && group != hslSubTabs) TabGroupSelect(hslSubTabs, 0);
    TabGroupSelect(group, item);
    // Lets pending show/hide work finish, so that visibility checks made after Show see the
    // selected pane.
    TKRunPending();
  }

  // Asserts that the readout is visible, so a typed edit only goes to a range that is on screen.
  // Return commits the text.
  void TypeInto(uint32_t offset, const char* text) {
    VFValueSlider* parts = VFGetValueSlider(VFControlAtOffset(offset));
    ASSERT_NE(parts, nullptr);
    ASSERT_TRUE(TKIsControlVisible(parts->readout));
    Click(parts->readout);
    Type(text);
    Key(kTKKeyReturn);
  }

  // Searches only the pane's direct children and returns the first push button titled "Reset", or
  // null when there is none.
  static TKControl* ResetButton(TKControl* pane) {
    for (int32_t i = 0; i < TKCountChildren(pane); ++i) {
      TKControl* child = TKGetChild(pane, i);
      if (TKGetControlKind(child) == kTKControlPushButton && TKGetControlTitle(child) == "Reset") return child;
    }
    return nullptr;
  }

  // A click on a Reset button: its 'VLrt' goes to the application's
  // command handler with the button.
  void PressReset(TKControl* button) {
    ASSERT_EQ(TKGetControlCommand(button), kVFCommandReset);
    ASSERT_TRUE(TKIsControlVisible(button));
    Click(button);
  }

  // Returns "(none)" when the offset has no slider or the slider has no label, so a failing check
  // prints something readable.
  static std::string LabelOf(uint32_t offset) {
    VFValueSlider* parts = VFGetValueSlider(VFControlAtOffset(offset));
    return parts && parts->label ? TKGetEditText(parts->label) : std::string("(none)");
  }
};

// The four range groups with their record layout.
struct RangeModel {
  const char* name;
  int32_t tab;
  // Pointer to member, read as WindowCtx().tabs.*group once the window is built.
  TKControl* WindowContext::CorrectionTabs::*group;  // where the group is kept
  uint32_t tabEnable;
  // Byte offset of range 0 in the settings record. Range r starts at firstRange + r * stride.
  uint32_t firstRange;
  // Bytes per range: an enable word followed by 9 float fields (HSL, 40) or 12 (the others, 52).
  uint32_t stride;
  // Reset-mask bit of range 0, so range r uses bit maskBit + r; for example, CMY range 2 uses bit
  // 14.
  int maskBit;
  // Slot in ControlsCtx().tabGroups.ranges. YCbCr precedes CMY here, as it does in the mask bits.
  int syncIndex;
};
using Tabs = WindowContext::CorrectionTabs;
const RangeModel kModels[] = {
    {"HSL", kCorrectionTabHSL, &Tabs::hslRangeTabs, VF_OFFSET(hslEnable), VF_OFFSET(hsl), 40, 0, 0},
    {"RGB", kCorrectionTabRGB, &Tabs::rgbRangeTabs, VF_OFFSET(rgbEnable), VF_OFFSET(rgb), 52, 4, 1},
    {"CMY", kCorrectionTabCMY, &Tabs::cmyRangeTabs, VF_OFFSET(cmyEnable), VF_OFFSET(cmy), 52, 12, 3},
    {"YCbCr", kCorrectionTabYCbCr, &Tabs::ycbcrRangeTabs, VF_OFFSET(ycbcrEnable), VF_OFFSET(ycbcr), 52, 8, 2},
};

TEST(PrimaryTabLayout, ColumnWidthsAndWheelSides) {
  struct Case {
    int32_t width, primary, hsl;
  } cases[] = {
      // Wide groups: half the width less 60 (RGB) or the width less 40 (HSL), at most 330.
      {1000, 330, 330}, {1665, 330, 330},
      // The content of the 1024 x 768 window: two 330 px columns would run
      // past the right edge, so the columns take what is left right of the
      // first slider (104 px in, HSL's another 98) less the gap and 12 px.
      {769, 316, 267}, {560, 212, 163}, {400, 132, 83}, {300, 82, 33}, {200, 32, 0}, {-50, 0, 0},
  };
  for (const Case& c : cases) {
    // Worked case for 769: (769 - 104 - 20 - 12) / 2 truncates to 316. Moving another 98 in gives
    // (671 - 136) / 2 = 267 for HSL. At 200 the HSL remainder is negative, so it clamps to 0.
    EXPECT_EQ(PrimaryColumnWidth(c.width), c.primary) << c.width;
    EXPECT_EQ(HSLColumnWidth(c.width), c.hsl) << c.width;
  }
  EXPECT_EQ(HueOffsetWheelSide(882, 536), 184);   // (882 - 144) / 4
  EXPECT_EQ(HueOffsetWheelSide(1600, 900), 300);  // at most 300
  // The smaller of the two bounds wins: 127 from the height beats 184 from the width.
  EXPECT_EQ(HueOffsetWheelSide(882, 250), 127);   // the height less 123
  EXPECT_EQ(HueOffsetWheelSide(100, 100), 0);     // too small for a wheel
}

TEST_F(PrimaryTabsTest, EveryRangeFieldHasItsSliderInItsRangePane) {
  for (const RangeModel& m : kModels) {
    SCOPED_TRACE(m.name);
    TKControl* group = WindowCtx().tabs.*m.group;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ControlsCtx().tabGroups.ranges[m.syncIndex], group);
    // Skips the enable word; 52 / 4 - 1 gives 12 fields, and 40 / 4 - 1 gives 9.
    const uint32_t fields = m.stride / 4 - 1;
    for (int32_t r = 0; r < 4; ++r) {
      TKControl* pane = TabGroupGetPane(group, r);
      // The range's enable word sits at offset 0; its fields follow at 4, 8 and so on.
      const uint32_t range = m.firstRange + uint32_t(r) * m.stride;
      for (uint32_t f = 1; f <= fields; ++f) {
        TKControl* slider = VFControlAtOffset(range + 4 * f);
        ASSERT_NE(VFGetValueSlider(slider), nullptr) << "offset " << range + 4 * f;
        EXPECT_EQ(TKGetParentControl(slider), pane);
      }
      TKControl* reset = ResetButton(pane);
      ASSERT_NE(reset, nullptr);
      VLSettingsSectionMask mask = 0;
      EXPECT_TRUE(VFGetButtonSectionMask(reset, &mask));
      // For example, YCbCr range 3 must carry only bit 11.
      EXPECT_EQ(mask, VLSettingsSectionMask(1) << (m.maskBit + r));
      // The button's bottom-right pixel must lie inside the pane, so the button is not cut off by
      // the pane's edge.
      EXPECT_TRUE(TKRectContains(TKGetControlBounds(pane), TKPoint{TKGetControlBounds(reset).right - 1,
                                                                    TKGetControlBounds(reset).bottom - 1}));
    }
  }
  // The RGB, CMY and YCbCr groups sit straight in their tab's pane, where
  // the range shortcuts look; HSL's under "Controls".
  EXPECT_EQ(FindTabGroupControl(TabGroupGetPane(mainTabs, kCorrectionTabRGB)), WindowCtx().tabs.rgbRangeTabs);
  EXPECT_EQ(FindTabGroupControl(TabGroupGetPane(mainTabs, kCorrectionTabCMY)), WindowCtx().tabs.cmyRangeTabs);
  EXPECT_EQ(FindTabGroupControl(TabGroupGetPane(mainTabs, kCorrectionTabYCbCr)), WindowCtx().tabs.ycbcrRangeTabs);
  EXPECT_EQ(FindTabGroupControl(TabGroupGetPane(mainTabs, kCorrectionTabHSL)), WindowCtx().tabs.hslSubTabs);
  // HSL's range group is found under sub-tab 0 ("Controls"), not directly in the main HSL pane.
  EXPECT_EQ(FindTabGroupControl(TabGroupGetPane(WindowCtx().tabs.hslSubTabs, 0)), WindowCtx().tabs.hslRangeTabs);
  EXPECT_EQ(ControlsCtx().tabGroups.hslSubTabs, WindowCtx().tabs.hslSubTabs);
}

TEST_F(PrimaryTabsTest, SlidersSpanTheirFieldsInTheRangeTable) {
  // HSL fields have their own rows; the RGB, CMY and YCbCr triples span the
  // RGB rows of the same place. Saturation alone is typed wider.
  const uint32_t hslSaturation = uint32_t(offsetof(VL_HSLControls, saturation));
  // Converts to the sliders' 16.16 fixed-point units and truncates toward zero; 1.5 becomes 98304.
  auto units = [](double v) { return int32_t(std::trunc(v * 65536.0)); };
  int checked = 0;
  for (const RangeModel& m : kModels) {
    SCOPED_TRACE(m.name);
    // CMY and YCbCr ranges look up the RGB rows at the same position in the record, so the same
    // relative offset shares limits across the three models.
    const uint32_t tableStart = m.tab == kCorrectionTabHSL ? VF_OFFSET(hsl) : VF_OFFSET(rgb);
    for (uint32_t at = 0; at < 4 * m.stride; at += 4) {
      const VLSettingsFieldRange* row = VL_FindSettingsFieldRange(tableStart + at);
      // Offsets with no table row, such as enable words, are skipped and not counted.
      if (row == nullptr) continue;
      VFValueSlider* parts = VFGetValueSlider(VFControlAtOffset(m.firstRange + at));
      ASSERT_NE(parts, nullptr) << "offset " << m.firstRange + at;
      EXPECT_EQ(TKGetControlMinimum(parts->slider), units(row->sliderMin)) << at;
      EXPECT_EQ(TKGetControlMaximum(parts->slider), units(row->sliderMax)) << at;
      // Takes the offset modulo the stride, so HSL saturation matches in each of the four ranges.
      const bool typedWider = m.tab == kCorrectionTabHSL && at % m.stride == hslSaturation;
      int32_t lo = 0, hi = 0;
      ASSERT_EQ(TKGetControlProperty(parts->editField, kVFCreator, kVFPropTypedMin, &lo, 4, nullptr), kQVNoErr);
      ASSERT_EQ(TKGetControlProperty(parts->editField, kVFCreator, kVFPropTypedMax, &hi, 4, nullptr), kQVNoErr);
      EXPECT_EQ(lo, units(typedWider ? -1000.0 : row->min)) << at;
      EXPECT_EQ(hi, units(typedWider ? 1000.0 : row->max)) << at;
      ++checked;
    }
  }
  // 180 rows: 4 HSL ranges of 9 fields plus 3 models of 4 ranges of 12 fields.
  EXPECT_EQ(checked, 4 * 9 + 3 * 4 * 12);
}

TEST_F(PrimaryTabsTest, LabelsColumnsAndControlNumbersFollowTheTables) {
  struct Case {
    uint32_t offset;
    const char* label;
  } cases[] = {
      {VF_OFFSET(hsl[0].hue), "Hue"},
      {VF_OFFSET(hsl[2].contrastCenter), "Contrast Center"},
      {VF_OFFSET(hsl[3].gain), "RGB Gain"},
      {VF_OFFSET(hsl[1].pedestal), "Pedestal"},
      {VF_OFFSET(rgb[0].gamma), "Master Gamma"},
      {VF_OFFSET(rgb[0].gain), "Master Gain"},
      {VF_OFFSET(rgb[1].channel[1].gain), "Green Gain"},
      {VF_OFFSET(cmy[3].channel[2].ped), "Yellow Pedestal"},
      {VF_OFFSET(cmy[0].channel[0].gamma), "Cyan Gamma"},
      {VF_OFFSET(ycbcr[2].channel[0].gamma), "Y Gamma"},
      {VF_OFFSET(ycbcr[1].channel[2].gain), "Cr Gain"},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelOf(c.offset), c.label) << c.offset;

  // Master gamma, pedestal, gain down the first column; the channels'
  // triples down the second, one column width plus 20 px to the right.
  const int32_t column = PrimaryColumnWidth(TKRectWidth(content));
  auto left = [](uint32_t offset) { return TKGetControlBounds(VFGetValueSlider(VFControlAtOffset(offset))->label).left; };
  auto top = [](uint32_t offset) { return TKGetControlBounds(VFGetValueSlider(VFControlAtOffset(offset))->label).top; };
  EXPECT_EQ(left(VF_OFFSET(rgb[0].gamma)), content.left + 104);
  EXPECT_EQ(top(VF_OFFSET(rgb[0].gamma)), content.top + 10);
  // Rows step 35 px, so pedestal sits one row below gamma and gain two rows below.
  EXPECT_EQ(top(VF_OFFSET(rgb[0].pedestal)) - top(VF_OFFSET(rgb[0].gamma)), 35);
  EXPECT_EQ(top(VF_OFFSET(rgb[0].gain)) - top(VF_OFFSET(rgb[0].gamma)), 70);
  EXPECT_EQ(left(VF_OFFSET(rgb[0].channel[0].gamma)) - left(VF_OFFSET(rgb[0].gamma)), column + 20);
  EXPECT_EQ(top(VF_OFFSET(rgb[0].channel[0].gamma)), content.top + 10);
  // Nine channel rows (3 channels x gamma, pedestal, gain), so the last row, channel 2 gain, sits
  // 8 rows below the first: 280 px.
  EXPECT_EQ(top(VF_OFFSET(rgb[0].channel[2].gain)) - top(VF_OFFSET(rgb[0].channel[0].gamma)), 8 * 35);
  const int32_t hslColumn = HSLColumnWidth(TKRectWidth(content));
  EXPECT_EQ(left(VF_OFFSET(hsl[0].gain)) - left(VF_OFFSET(hsl[0].hue)), hslColumn + 20);

  // Control numbers run in creation order: 36 HSL sliders, four wheels of
  // three, then 48 sliders for each of RGB, YCbCr and CMY.
  auto id = [](uint32_t offset) { return TKGetControlID(VFControlAtOffset(offset)).id; };
  EXPECT_EQ(id(VF_OFFSET(hsl[0].hue)), 1);
  EXPECT_EQ(id(VF_OFFSET(hsl[3].pedestal)), 36);
  // Wheel k takes ID 37 + 3k, because each of its three fields is numbered, giving 37, 40, 43 and
  // 46.
  EXPECT_EQ(id(VF_OFFSET(hueOffsets.wheel[0].huewheel)), 37);
  EXPECT_EQ(id(VF_OFFSET(hueOffsets.wheel[3].huewheel)), 46);
  // The strength field resolves to the wheel control itself, whose ID carries the hue-wheel
  // signature.
  EXPECT_EQ(TKGetControlID(VFControlAtOffset(VF_OFFSET(hueOffsets.wheel[3].strength))).signature, kHueWheelSignature);
  // 36 sliders plus 12 wheel numbers use 1..48, so RGB starts at 49. Each of the other models then
  // takes 4 ranges x 12 = 48 IDs.
  EXPECT_EQ(id(VF_OFFSET(rgb[0].gamma)), 49);
  EXPECT_EQ(id(VF_OFFSET(ycbcr[0].gamma)), 49 + 48);
  EXPECT_EQ(id(VF_OFFSET(cmy[0].gamma)), 49 + 96);
  // One past the last CMY ID: 145 + 48 = 193.
  EXPECT_EQ(WindowCtx().tabs.nextValueControlID, 49 + 144);
}

TEST_F(PrimaryTabsTest, TypingIntoOneRangeOfEachModelWritesItsFieldAndTheEnableWords) {
  WindowContext::CorrectionTabs& tabs = WindowCtx().tabs;
  struct Case {
    const char* name;
    int32_t tab;
    TKControl** group;
    int32_t range;
    uint32_t field;
    const char* typed;
    float stored;
    // Byte offsets expected to differ afterwards, in the order ChangedWords returns them. Apart
    // from the field itself, each must end up equal to 1.
    std::vector<uint32_t> words;
  } cases[] = {
      {"HSL master saturation below its slider", kCorrectionTabHSL, &tabs.hslRangeTabs, 0, VF_OFFSET(hsl[0].saturation),
       "-500", -500.0f, {4, 8, 12, 20}},
      {"RGB highlights green gain beyond its typed range", kCorrectionTabRGB, &tabs.rgbRangeTabs, 1,
       VF_OFFSET(rgb[1].channel[1].gain), "30", 20.0f, {172, 228, 256}},
      {"CMY shadows magenta pedestal", kCorrectionTabCMY, &tabs.cmyRangeTabs, 3, VF_OFFSET(cmy[3].channel[1].ped), "0.25",
       0.25f, {596, 756, 792}},
      {"YCbCr midtones master gamma beyond its slider", kCorrectionTabYCbCr, &tabs.ycbcrRangeTabs, 2,
       VF_OFFSET(ycbcr[2].gamma), "8", 8.0f, {384, 492, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.tab, *c.group, c.range);
    const VL_SettingsStruct before = gUISettings;
    const std::vector<float> picture = CorrectionWindowTest::Pixels(gResultFrame);
    reprocessCount = 0;
    TypeInto(c.field, c.typed);
    float value;
    // memcpy reads the float at a byte offset without casting the record to float.
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&gUISettings) + c.field, 4);
    EXPECT_EQ(value, c.stored);
    EXPECT_EQ(ChangedWords(before, gUISettings), c.words);
    for (uint32_t w : c.words) {
      if (w == c.field) continue;
      // Every listed word other than the field is an enable word that the edit switched on.
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(&gUISettings)[w / 4], 1u) << w;
    }
    EXPECT_EQ(TabGroupGetItemCheck(mainTabs, c.tab), 1);
    EXPECT_EQ(TabGroupGetItemCheck(*c.group, c.range), 1);
    // Exactly one reprocess per committed edit.
    EXPECT_EQ(reprocessCount, 1);
    EXPECT_EQ(CorrectionWindowTest::Pixels(gResultFrame), Expected());
    // Guards the previous check: if the frame were unchanged, matching Expected would prove
    // nothing.
    EXPECT_NE(CorrectionWindowTest::Pixels(gResultFrame), picture) << "the engine changes the picture";
  }
}

TEST_F(PrimaryTabsTest, TickingARangeBoxReprocessesAtOnce) {
  Show(kCorrectionTabRGB, WindowCtx().tabs.rgbRangeTabs, 0);
  reprocessCount = 0;
  // Range 1's tick box, clicked while range 0 is the one shown.
  Click(TabGroupRecord(WindowCtx().tabs.rgbRangeTabs)->items[1]->enableBox);
  EXPECT_EQ(gUISettings.rgb[1].enable, 1u);
  EXPECT_EQ(reprocessCount, 1);
  // The main group's CMY box takes effect even though RGB is the tab on screen. It is a second
  // reprocess, hence the count of 2.
  Click(TabGroupRecord(mainTabs)->items[kCorrectionTabCMY]->enableBox);
  EXPECT_EQ(gUISettings.cmyEnable, 1u);
  EXPECT_EQ(reprocessCount, 2);
}

TEST_F(PrimaryTabsTest, ResetRestoresExactlyItsRange) {
  // Every range and the hue offsets away from their defaults.
  VL_SettingsStruct dirty = gUISettings;
  for (const RangeModel& m : kModels)
    for (uint32_t off = m.firstRange; off < m.firstRange + 4 * m.stride; off += 4) {
      float f;
      std::memcpy(&f, reinterpret_cast<uint8_t*>(&dirty) + off, 4);
      // Word 0 of each range is its enable word, set to 1. Every other word is a float moved off
      // its value; a 1.0, for example, becomes 0.625.
      if ((off - m.firstRange) % m.stride == 0) {
        reinterpret_cast<uint32_t*>(&dirty)[off / 4] = 1;
      } else {
        f = f * 0.5f + 0.125f;
        std::memcpy(reinterpret_cast<uint8_t*>(&dirty) + off, &f, 4);
      }
    }
  for (auto& w : dirty.hueOffsets.wheel) {
    w.tintangle = 77;
    w.strength = 0.5f;
  }
  dirty.hueOffsetEnable = 1;

  struct Section {
    int32_t tab;
    TKControl* group;
    int32_t item;
    uint32_t first, end;
  };
  std::vector<Section> sections;
  for (const RangeModel& m : kModels)
    for (int32_t r = 0; r < 4; ++r) {
      const uint32_t first = m.firstRange + uint32_t(r) * m.stride;
      sections.push_back({m.tab, WindowCtx().tabs.*m.group, r, first, first + m.stride});
    }
  // The hue offsets form a seventeenth section, reset from sub-tab 1 of the HSL sub-tabs. It runs
  // from hueOffsetEnable to 52 bytes past hueOffsets.
  sections.push_back(
      {kCorrectionTabHSL, WindowCtx().tabs.hslSubTabs, 1, VF_OFFSET(hueOffsetEnable), VF_OFFSET(hueOffsets) + 52});

  for (const Section& s : sections) {
    SCOPED_TRACE(testing::Message() << "section at " << s.first);
    // Every section starts from the same dirty record, so one Reset cannot hide another's effect.
    std::memcpy(&gUISettings, &dirty, sizeof dirty);
    // gUISettings already holds the dirty values, so this sync only moves the controls. The sync
    // test below passes kVFSyncApply instead.
    SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, nullptr, 0);
    Show(s.tab, s.group, s.item);
    TKControl* reset = ResetButton(TabGroupGetPane(s.group, s.item));
    ASSERT_NE(reset, nullptr);
    reprocessCount = 0;
    PressReset(reset);
    EXPECT_EQ(reprocessCount, 1);
    const auto* now = reinterpret_cast<const uint8_t*>(&gUISettings);
    const auto* was = reinterpret_cast<const uint8_t*>(&dirty);
    const auto* def = reinterpret_cast<const uint8_t*>(&gUIDefaultSettings);
    for (uint32_t off = 0; off < sizeof dirty; off += 4) {
      const bool inside = off >= s.first && off < s.end;
      // Words inside the section, its enable word included, must equal the defaults; every word
      // outside must be untouched.
      EXPECT_EQ(std::memcmp(now + off, inside ? def + off : was + off, 4), 0) << "word at " << off;
    }
    // The section's sliders and wheels show the defaults again.
    for (uint32_t off = s.first + 4; off < s.end; off += 4) {
      TKControl* control = VFControlAtOffset(off);
      if (VFValueSlider* parts = VFGetValueSlider(control)) {
        float d;
        std::memcpy(&d, def + off, 4);
        // The slider shows the default in 16.16 units, clamped to its own range; a default of 1.0
        // reads 65536.
        EXPECT_EQ(TKGetControlValue(parts->slider), std::clamp(int32_t(d * 65536.0f), TKGetControlMinimum(parts->slider),
                                                               TKGetControlMaximum(parts->slider)))
            << off;
      }
    }
    EXPECT_EQ(CorrectionWindowTest::Pixels(gResultFrame), Expected());
    // One Undo brings the range back.
    ASSERT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
    // A single Undo restores the whole dirty record, so Reset is recorded as one undo step.
    EXPECT_TRUE(ChangedWords(dirty, gUISettings).empty());
  }
}

TEST_F(PrimaryTabsTest, SyncReachesEveryGroupAndItsSliders) {
  VL_SettingsStruct other = gUISettings;
  other.hsl[1].enable = 1;
  other.hsl[1].vibrance = 12.5f;
  other.rgb[2].enable = 1;
  other.rgb[2].channel[2].gamma = 1.75f;
  other.ycbcr[3].enable = 1;
  other.ycbcr[3].pedestal = -0.25f;
  other.cmy[0].enable = 1;
  other.cmy[0].channel[0].gain = 2.5f;
  other.hueOffsetEnable = 1;
  other.hueOffsets.wheel[kVLWheelMidtone].tintangle = 200;
  other.hueOffsets.wheel[kVLWheelMidtone].strength = 0.75f;
  // kVFSyncApply also copies the record into gUISettings, which the next check verifies.
  SyncControlsWithSettings(&other, kVFSyncAll, kVFSyncAll, nullptr, kVFSyncApply);
  EXPECT_EQ(ChangedWords(other, gUISettings), std::vector<uint32_t>{}) << "the working record takes the values";
  const WindowContext::CorrectionTabs& tabs = WindowCtx().tabs;
  struct Box {
    TKControl* group;
    int32_t item;
  } boxes[] = {{tabs.hslRangeTabs, 1}, {tabs.rgbRangeTabs, 2}, {tabs.ycbcrRangeTabs, 3}, {tabs.cmyRangeTabs, 0},
               {tabs.hslSubTabs, 1}};
  for (const Box& b : boxes) EXPECT_EQ(TabGroupGetItemCheck(b.group, b.item), 1);
  // Ranges the other record leaves off stay unticked; the sync does not tick whole groups.
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.cmyRangeTabs, 3), 0);
  EXPECT_EQ(TabGroupGetItemCheck(WindowCtx().tabs.ycbcrRangeTabs, 0), 0);
  for (uint32_t off : {VF_OFFSET(hsl[1].vibrance), VF_OFFSET(rgb[2].channel[2].gamma), VF_OFFSET(ycbcr[3].pedestal),
                       VF_OFFSET(cmy[0].channel[0].gain)}) {
    float f;
    std::memcpy(&f, reinterpret_cast<const uint8_t*>(&other) + off, 4);
    // No clamp is applied here because the chosen values lie inside their sliders; 1.75 reads
    // 114688, and -0.25 reads -16384.
    EXPECT_EQ(TKGetControlValue(VFControlAtOffset(off)), int32_t(f * 65536.0f)) << off;
  }
  HueWheelState s{};
  ASSERT_TRUE(HueWheelGetState(VFControlAtOffset(VF_OFFSET(hueOffsets.wheel[kVLWheelMidtone].huewheel)), &s));
  EXPECT_EQ(s.angle, 200.0f);
  EXPECT_EQ(s.strength, 0.75f);
}

TEST_F(PrimaryTabsTest, HueOffsetsSubTabHoldsFourWheelsThatTickOnlyTheirTabs) {
  TabGroupSelect(WindowCtx().tabs.hslSubTabs, 1);
  TKRunPending();
  EXPECT_EQ(WindowCtx().tabs.hslSubTabIndex, 1);
  const int32_t side = HueOffsetWheelSide(TKRectWidth(content), TKRectHeight(content));
  static const char* const kLabels[] = {"Master", "Shadows", "Midtones", "Highlights"};
  for (int k = 0; k < 4; ++k) {
    // Each wheel covers 12 bytes (wheel, angle, strength), and all three offsets resolve to the
    // same control.
    const uint32_t slot = VF_OFFSET(hueOffsets.wheel[0]) + 12 * uint32_t(k);
    TKControl* wheel = VFControlAtOffset(slot);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(VFControlAtOffset(slot + 4), wheel);
    EXPECT_EQ(VFControlAtOffset(slot + 8), wheel);
    const TKRect b = TKGetControlBounds(wheel);
    // Wheels run left to right, 10 px apart, starting 104 px into the content; wheel 2, for
    // example, sits at 104 + 2 * (side + 10).
    EXPECT_EQ(b.left, content.left + 104 + k * (side + 10));
    EXPECT_EQ(b.top, content.top + 20);
    EXPECT_EQ(TKRectWidth(b), side);
    EXPECT_EQ(TKRectHeight(b), side);
    EXPECT_TRUE(TKIsControlVisible(wheel));
    // The label is found by the label signature together with the wheel's ID number.
    TKControl* label = TKFindControlByID(window, TKControlID{kVFSigLabel, TKGetControlID(wheel).id});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(TKGetEditText(label), kLabels[k]);
  }
  // A click on the highlights wheel ticks the hue offsets and the HSL tab,
  // not the "Controls" sub-tab.
  const VL_SettingsStruct before = gUISettings;
  TKControl* highlights = VFControlAtOffset(VF_OFFSET(hueOffsets.wheel[kVLWheelHighlight].huewheel));
  const TKRect b = TKGetControlBounds(highlights);
  // Clicks 20 px right of the wheel's centre, on its horizontal midline.
  TKInjectClick(window, TKPoint{(b.left + b.right) / 2 + 20, (b.top + b.bottom) / 2});
  TKRunPending();
  const std::vector<uint32_t> expected = {VF_OFFSET(hslEnable), VF_OFFSET(hueOffsetEnable),
                                          VF_OFFSET(hueOffsets.wheel[kVLWheelHighlight].tintangle),
                                          VF_OFFSET(hueOffsets.wheel[kVLWheelHighlight].strength)};
  // hslControlsEnable is absent, which shows that the wheel ticks the HSL tab and the hue offsets
  // but not "Controls".
  EXPECT_EQ(ChangedWords(before, gUISettings), expected);
  EXPECT_FLOAT_EQ(gUISettings.hueOffsets.wheel[kVLWheelHighlight].tintangle, 103.0f);
  EXPECT_EQ(CorrectionWindowTest::Pixels(gResultFrame), Expected());

  TabGroupSelect(WindowCtx().tabs.hslSubTabs, 0);
  EXPECT_EQ(WindowCtx().tabs.hslSubTabIndex, 0);
  // Leaving the hue offsets sub-tab hides its wheels again.
  EXPECT_FALSE(TKIsControlVisible(highlights));
}

TEST_F(PrimaryTabsTest, HueOffsetsSubTabDeactivatesMatchColourAndControlsBringsItBackOnTheHSLMenu) {
  // A match-colour panel below the tabs, as the main window has one.
  constexpr int32_t kPanelID = 900;
  TKRect frame = TKMakeRect(10, 10, 300, 100);
  TKControl* target = nullptr;
  ASSERT_EQ(CreateMatchColorPanel(window, &frame, nullptr, &gUISettings, 33452, 33464, kPanelID, &target), kQVNoErr);
  // The button and popup are found by their own signatures paired with the panel ID.
  TKControl* button = TKFindControlByID(window, TKControlID{QVFourCC("VFmc"), kPanelID});
  TKControl* popup = TKFindControlByID(window, TKControlID{QVFourCC("VFmf"), kPanelID});
  ASSERT_NE(button, nullptr);
  ASSERT_NE(popup, nullptr);
  TabGroupSelect(mainTabs, kCorrectionTabRGB);
  SetMatchColorMode(kCorrectionTabRGB);
  // The RGB mode gives the popup menu 162, a starting point different from the 160 expected at the
  // end.
  ASSERT_EQ(TKGetMenuID(TKGetControlMenu(popup)), 162);
  // Back on HSL, so that the sub-tab switches below happen on the visible tab.
  TabGroupSelect(mainTabs, kCorrectionTabHSL);

  TabGroupSelect(WindowCtx().tabs.hslSubTabs, 1);
  EXPECT_EQ(WindowCtx().tabs.hslSubTabIndex, 1);
  // Choosing hue offsets deactivates both parts of the match-colour panel.
  EXPECT_FALSE(TKIsControlActive(button));
  EXPECT_FALSE(TKIsControlActive(popup));

  TabGroupSelect(WindowCtx().tabs.hslSubTabs, 0);
  EXPECT_EQ(WindowCtx().tabs.hslSubTabIndex, 0);
  EXPECT_TRUE(TKIsControlActive(button));
  ASSERT_NE(TKGetControlMenu(popup), nullptr);
  // Returning to "Controls" reactivates the panel and gives the popup the HSL menu, 160, in place
  // of RGB's 162.
  EXPECT_EQ(TKGetMenuID(TKGetControlMenu(popup)), 160);
}

}  // namespace
