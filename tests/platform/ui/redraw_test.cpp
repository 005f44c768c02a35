// Drawing only what changed: a change to a control draws the controls that
// reach into its rectangle, clipped to it, and puts only that on the screen;
// what the screen shows stays what a whole redraw draws.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/ui_control.h"
#include "platform/ui/ui_internal.h"
#include "tests/platform/ui/redraw_check.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace {

int64_t Area(const std::vector<TKRect>& rects) {
  int64_t area = 0;
  for (const TKRect& r : rects) area += int64_t(TKRectWidth(r)) * TKRectHeight(r);
  return area;
}

bool Covers(const std::vector<TKRect>& rects, TKPoint p) {
  for (const TKRect& r : rects)
    if (TKRectContains(r, p)) return true;
  return false;
}

TEST(TKRegion, KeepsAFewRectanglesThatCoverEverythingAdded) {
  struct Case {
    const char* name;
    std::vector<TKRect> added;
    size_t rects;  // how many the region keeps
  };
  const Case cases[] = {
      {"one inside another", {TKMakeRect(0, 0, 100, 100), TKMakeRect(10, 10, 5, 5)}, 1},
      {"the second holding the first", {TKMakeRect(10, 10, 5, 5), TKMakeRect(0, 0, 100, 100)}, 1},
      {"side by side, one height", {TKMakeRect(0, 0, 10, 10), TKMakeRect(10, 0, 10, 10)}, 1},
      {"far apart", {TKMakeRect(0, 0, 10, 10), TKMakeRect(500, 500, 10, 10)}, 2},
      {"empty", {TKRect{}, TKMakeRect(5, 5, 0, 3)}, 0},
  };
  for (const Case& c : cases) {
    std::vector<TKRect> region;
    for (const TKRect& r : c.added) TKRegionAdd(region, r);
    EXPECT_EQ(region.size(), c.rects) << c.name;
    for (const TKRect& r : c.added) EXPECT_TRUE(TKRectEmpty(r) || TKRegionHolds(region, r)) << c.name;
  }
  // Many scattered rectangles: a handful kept, every added pixel still covered.
  std::vector<TKRect> region, added;
  for (int32_t i = 0; i < 40; ++i) {
    added.push_back(TKMakeRect((i * 137) % 1800, (i * 71) % 1000, 10 + i % 7, 12 + i % 5));
    TKRegionAdd(region, added.back());
  }
  EXPECT_LE(region.size(), 8u);
  for (const TKRect& r : added)
    for (TKPoint p : {TKPoint{r.left, r.top}, TKPoint{r.right - 1, r.bottom - 1}}) EXPECT_TRUE(Covers(region, p));
}

class TKRedrawTest : public TKHeadlessTest {
 public:
  void SetUp() override {
    TKHeadlessTest::SetUp();
    TKSetHeadlessPresenting(true);
    window = TKCreateWindow(kTKWindowPlain, TKMakeRect(100, 100, 400, 300), "Redraw");
    // A backdrop under everything, then controls over it, some overlapping.
    backdrop = Pane(TKMakeRect(0, 0, 400, 300), TKColor{0.3, 0.5, 0.7, 1});
    slider = TKNewSlider(window, TKMakeRect(20, 20, 200, 20), 10, 0, 100);
    box = TKNewCheckBox(window, TKMakeRect(20, 50, 150, 20), "Enable", 0);
    text = TKNewStaticText(window, TKMakeRect(20, 80, 150, 20), "Readout");
    // A container whose child lies partly outside it.
    group = Pane(TKMakeRect(240, 20, 120, 80), TKColor{0.8, 0.6, 0.2, 1});
    child = Pane(TKMakeRect(300, 60, 90, 100), TKColor{0.2, 0.8, 0.3, 1});
    TKEmbedControl(child, group);
    list = TKNewList(window, TKMakeRect(20, 170, 200, 110));
    TKListSetColumns(list, {TKListColumn{"Name", 120}, TKListColumn{"Size", 80}});
    for (int32_t row = 1; row <= 8; ++row) TKListAddRow(list, row, {"row " + std::to_string(row), "12"});
    TKShowWindow(window);
    Turn();
  }

  // One turn of the loop: input handled, then what changed drawn and shown.
  static void Turn() {
    TKRunPending();
    TKRunOnce(0);
  }

  // A user pane filled with a colour and a diagonal line, counting its draws.
  TKControl* Pane(const TKRect& r, TKColor color) {
    TKUserPaneProcs procs;
    procs.draw = [this, color](TKControl* c, TKContext* ctx) {
      ++draws[c];
      const TKRect b = TKGetControlBounds(c);
      TKSetFillColor(ctx, color);
      TKFillRect(ctx, b);
      TKSetStrokeColor(ctx, TKColor{0, 0, 0, 1});
      TKDrawLine(ctx, b.left, b.top, b.right, b.bottom);
    };
    return TKNewUserPane(window, r, procs);
  }

  TKWindow* window = nullptr;
  TKControl *backdrop = nullptr, *slider = nullptr, *box = nullptr, *text = nullptr;
  TKControl *group = nullptr, *child = nullptr, *list = nullptr;
  std::map<TKControl*, int> draws;
};

// Each change in turn: the screen matches a whole redraw afterwards, and
// only the changed part went to the screen.
TEST_F(TKRedrawTest, EachChangeShowsWhatAWholeRedrawShows) {
  struct Step {
    const char* name;
    std::function<void(TKRedrawTest&)> change;
    int64_t mostPixels;  // the most the screen may be sent for it
  };
  const Step steps[] = {
      {"a slider moved", [](TKRedrawTest& t) { TKSetControlValue(t.slider, 80); }, 204 * 24},
      {"a box checked", [](TKRedrawTest& t) { TKSetControlValue(t.box, 1); }, 154 * 24},
      {"a readout's text", [](TKRedrawTest& t) { TKSetControlTitle(t.text, "Changed text"); }, 154 * 24},
      {"a container hidden, with its child outside it",
       [](TKRedrawTest& t) { TKSetControlVisible(t.group, false); }, 124 * 84 + 94 * 104},
      {"shown again", [](TKRedrawTest& t) { TKSetControlVisible(t.group, true); }, 124 * 84 + 94 * 104},
      {"a list row selected", [](TKRedrawTest& t) { TKListSelectRow(t.list, 3); }, 204 * 114},
      {"a list scrolled by the wheel",
       [](TKRedrawTest& t) { TKInjectWheel(t.window, TKPoint{100, 230}, -1); }, 204 * 114},
      {"a control disposed", [](TKRedrawTest& t) { TKDisposeControl(t.box); }, 154 * 24},
      {"a control moved into a hidden container",
       [](TKRedrawTest& t) {
         TKSetControlVisible(t.group, false);
         TKEmbedControl(t.text, t.group);
       },
       124 * 84 + 94 * 104 + 154 * 24},
      {"the window's colour", [](TKRedrawTest& t) { TKSetWindowContentColor(t.window, TKColor{1, 1, 1, 1}); },
       400 * 300},
  };
  ASSERT_TRUE(ShowsAWholeRedraw(window));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int64_t presents = TKHeadlessPresentCount();
    step.change(*this);
    Turn();
    EXPECT_EQ(TKHeadlessPresentCount(), presents + 1);
    EXPECT_LE(Area(TKHeadlessLastPresentedRects(window)), step.mostPixels);
    EXPECT_TRUE(ShowsAWholeRedraw(window));
  }
}

// A change draws the controls under and over it, and no other.
TEST_F(TKRedrawTest, AChangeDrawsOnlyTheControlsThatReachIntoIt) {
  draws.clear();
  TKSetControlValue(slider, 70);
  Turn();
  EXPECT_EQ(draws[backdrop], 1) << "under the slider";
  EXPECT_EQ(draws[group], 0);
  EXPECT_EQ(draws[child], 0);
  draws.clear();
  TKDrawControl(child);
  Turn();
  EXPECT_EQ(draws[child], 1);
  EXPECT_EQ(draws[group], 1) << "the child overlaps its container";
  EXPECT_EQ(draws[backdrop], 1);
  // Nothing changed: nothing drawn, nothing sent to the screen.
  draws.clear();
  const int64_t presents = TKHeadlessPresentCount();
  Turn();
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(TKHeadlessPresentCount(), presents);
  // A hidden control's changes cost nothing.
  TKSetControlVisible(group, false);
  Turn();
  draws.clear();
  TKDrawControl(child);
  EXPECT_FALSE(TKWindowNeedsRedraw(window));
}

// A control that changes another while it draws: the other one, outside
// what was being drawn, is drawn on the next turn instead of being lost.
TEST_F(TKRedrawTest, AChangeMadeWhileDrawingIsDrawnNextTurn) {
  int32_t frame = 0;
  TKUserPaneProcs procs;
  procs.draw = [&](TKControl*, TKContext*) {
    const std::string label = "frame " + std::to_string(frame);
    if (TKGetControlTitle(text) != label) TKSetControlTitle(text, label.c_str());
  };
  TKControl* picture = TKNewUserPane(window, TKMakeRect(240, 200, 100, 60), procs);
  Turn();
  for (frame = 1; frame <= 3; ++frame) {
    TKDrawControl(picture);
    Turn();
    EXPECT_EQ(TKGetControlTitle(text), "frame " + std::to_string(frame));
    Turn();
    EXPECT_TRUE(ShowsAWholeRedraw(window)) << frame;
    EXPECT_FALSE(TKWindowNeedsRedraw(window)) << "nothing is drawn for ever";
  }
}

}  // namespace
