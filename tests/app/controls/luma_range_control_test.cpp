// The luma-range graph through the window: dragging either point writes it
// (pinned to the graph), ticks the Luma Range tab and leaves the picture
// the engine gives; a click away from the points only ticks and refreshes;
// hovering a point asks for its cursor; a wide graph draws every column.
#include <cmath>

#include "app/controls/luma_range_weights.h"
#include "app/views/image_pane.h"
#include "app/views/views_context.h"
#include "tests/app/controls/levels_window.h"

namespace {

class LumaRangeTest : public LevelsWindowTest {
 protected:
  void SetUp() override {
    LevelsWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // Selecting the Luma Range tab and running pending work happen before the count is cleared, so
    // each test's reprocessCount covers only its own events.
    TabGroupSelect(tabs, kCorrectionTabLumaRange);
    gCorrectionTab = kCorrectionTabLumaRange;
    TKRunPending();
    reprocessCount = 0;
  }
  LumaRangeControl* Record() const { return LumaRangeRecordOf(graph); }
  // The window point of a unit point of the graph.
  TKPoint At(double x, double y) const {
    const TKRect& g = Record()->graph;
    return TKPoint{g.left + int32_t(std::lround(x * (TKRectWidth(g) - 1))),
                   g.top + int32_t(std::lround((1 - y) * (TKRectHeight(g) - 1)))};
  }
  // The unit point of a window point.
  double UnitX(int32_t h) const {
    const TKRect& g = Record()->graph;
    // The inverse of At without rounding, so a pixel outside the graph gives a value below 0 or
    // above 1, which the drag cases use as the unpinned expectation.
    return double(h - g.left) / (TKRectWidth(g) - 1);
  }
  double UnitY(int32_t v) const {
    const TKRect& g = Record()->graph;
    return 1.0 - double(v - g.top) / (TKRectHeight(g) - 1);
  }
};

// The four point words are taken as consecutive 4-byte floats after lumarange_shadowx; these
// offsets, with the enable word, are what ChangedWords must report.
constexpr uint32_t kShadowX = kOff(offsetof(VL_SettingsStruct, lumaRanges.lumarange_shadowx));
constexpr uint32_t kShadowY = kShadowX + 4;
constexpr uint32_t kHighlightX = kShadowX + 8;
constexpr uint32_t kHighlightY = kShadowX + 12;
constexpr uint32_t kEnable = kOff(offsetof(VL_SettingsStruct, lumaRangesEnable));

}  // namespace

TEST_F(LumaRangeTest, DraggingAPointWritesItPinnedToTheGraph) {
  const VL_SettingsStruct start = gUISettings;
  // The graph must point into the working record, or reading the point back would not see what the
  // drag wrote.
  ASSERT_EQ(Record()->shadow, &gUISettings.lumaRanges.lumarange_shadowx);
  struct Case {
    const char* name;
    bool shadow;          // which point is dragged
    int32_t dx, dy;       // pixels
    double x, y;          // where it ends; < 0 or > 1 means pinned at that edge
  } cases[] = {
      {"shadow up and left", true, -40, -60, -1, -1},
      {"highlight down and right", false, 50, 30, -1, -1},
      {"shadow past the bottom-left corner", true, -600, 600, 0.0, 0.0},
      {"highlight past the top-right corner", false, 600, -600, 1.0, 1.0},
      {"shadow right of the highlight", true, 240, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same record and a zero count, so a case sees only its own drag,
    // not the earlier cases' moves.
    ResetRecord(start);
    const LumaRangeControl* r = Record();
    const float* point = c.shadow ? r->shadow : r->highlight;
    // The press lands on the point's own pixel so the control picks that point rather than
    // treating it as a click away from both.
    const TKPoint from = At(point[0], point[1]);
    Drag(from, c.dx, c.dy);
    // Unpinned cases expect the unit position of the release pixel; pinned ones expect the edge,
    // e.g. the shadow dragged by (-600, 600) leaves the graph past the bottom-left and must read
    // exactly (0, 0).
    const double x = c.x >= 0 ? c.x : UnitX(from.x + c.dx);
    const double y = c.y >= 0 ? c.y : UnitY(from.y + c.dy);
    EXPECT_FLOAT_EQ(point[0], float(x));
    EXPECT_FLOAT_EQ(point[1], float(y));
    // Besides the dragged point's two words, only the tab's enable word may change, ticked by the
    // drag.
    std::vector<uint32_t> expected = {kEnable};
    for (uint32_t word : c.shadow ? std::vector<uint32_t>{kShadowX, kShadowY}
                                  : std::vector<uint32_t>{kHighlightX, kHighlightY})
      expected.push_back(word);
    EXPECT_EQ(ChangedWords(start, gUISettings), expected) << "the point and the tab's enable word";
    EXPECT_EQ(TabGroupGetItemCheck(tabs, kCorrectionTabLumaRange), 1);
    EXPECT_EQ(reprocessCount, 1);
    EXPECT_EQ(Pixels(gResultFrame), Expected());
  }
  // The last drag is one undo step, and the graph stays on the working record.
  EXPECT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_TRUE(ChangedWords(start, gUISettings).empty());
  // Undo copies into gUISettings rather than rebinding elsewhere, so the pointer must still
  // address the working record.
  EXPECT_EQ(Record()->highlight, &gUISettings.lumaRanges.lumarange_highlightx);
}

TEST_F(LumaRangeTest, AClickAwayFromThePointsOnlyTicksTheTabAndRefreshesOnce) {
  const VL_SettingsStruct start = gUISettings;
  // A point near the top middle that the test treats as away from both points: the press picks
  // nothing, yet still ticks the tab.
  TKInjectClick(big, At(0.5, 0.95));
  TKRunPending();
  EXPECT_EQ(ChangedWords(start, gUISettings), std::vector<uint32_t>{kEnable});
  EXPECT_EQ(reprocessCount, 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

TEST_F(LumaRangeTest, EachStepOfADragRefreshesThePreview) {
  const LumaRangeControl* r = Record();
  const TKPoint from = At(r->shadow[0], r->shadow[1]);
  // Every event carries an explicit time so the second step falls half a second after the first;
  // TKRunFor(0.7) then lets any timed work run before counting.
  const double t = TKNow();
  TKInjectMouseDown(big, from, 0, t);
  TKInjectMouseDrag(big, TKPoint{from.x + 10, from.y}, 0, t);
  TKInjectMouseDrag(big, TKPoint{from.x + 20, from.y}, 0, t + 0.5);
  TKInjectMouseUp(big, TKPoint{from.x + 20, from.y}, 0, t + 0.5);
  TKRunFor(0.7);
  EXPECT_EQ(reprocessCount, 2) << "once for each step that moved the point, none for the release";
  EXPECT_FLOAT_EQ(r->shadow[0], float(UnitX(from.x + 20)));
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

TEST_F(LumaRangeTest, HoveringAPointAsksForItsCursor) {
  const LumaRangeControl* r = Record();
  struct Case {
    TKPoint where;
    int32_t picked, cursor;
  } cases[] = {
      {At(r->shadow[0], r->shadow[1]), 0, kLumaRangePointCursor},
      {At(r->highlight[0] + 0.01, r->highlight[1]), 1, kLumaRangePointCursor},
      {At(0.5, 0.95), -1, 0},
  };
  for (const Case& c : cases) {
    TKInjectMouseMove(big, c.where);
    TKRunFor(0.25);
    EXPECT_EQ(r->picked, c.picked);
    EXPECT_EQ(ViewsCtx().imagePanes.requestedCursor, c.cursor);
  }
  // Hovering a point first sets the point cursor, so the check after leaving shows the cursor
  // being reset rather than never set.
  TKInjectMouseMove(big, At(r->shadow[0], r->shadow[1]));
  TKRunFor(0.25);
  ASSERT_EQ(ViewsCtx().imagePanes.requestedCursor, kLumaRangePointCursor);
  TKInjectMouseMove(big, TKPoint{Record()->bounds.right + 40, Record()->bounds.bottom + 40});
  TKRunFor(0.25);
  EXPECT_EQ(ViewsCtx().imagePanes.requestedCursor, 0) << "leaving the graph gives the arrow back";
}

TEST_F(LumaRangeTest, TheSynchroniserRebindsThePoints) {
  float shadow[2] = {0.1f, 0.2f}, highlight[2] = {0.8f, 0.9f};
  // The graph is bound to local arrays, and picking at the local shadow position gives point 0,
  // proving the pick reads through the bound pointers.
  LumaRangeBindPoints(graph, shadow, highlight, true);
  EXPECT_EQ(Record()->shadow, shadow);
  EXPECT_EQ(LumaRangePickAt(Record(), At(0.1, 0.2)), 0);
  // A sync whose first mask has only the 0x40000000 bit must put both pointers back on the working
  // record.
  SyncControlsWithSettings(&gUISettings, 0x40000000u, 0, nullptr, 0);
  EXPECT_EQ(Record()->shadow, &gUISettings.lumaRanges.lumarange_shadowx);
  EXPECT_EQ(Record()->highlight, &gUISettings.lumaRanges.lumarange_highlightx);
}

namespace {

// Row of a weight in an image h rows high: the weight is clamped to [0, 1], 1 maps to the top row,
// 0 to the bottom; for h 120, weight 0.5 gives 119 - lround(59.5) = 59.
int32_t RowOf(float weight, int32_t h) {
  return (h - 1) - int32_t(std::lround(double(std::clamp(weight, 0.0f, 1.0f)) * (h - 1)));
}

// The high byte of a 16-bit grey repeated in all three bytes, e.g. 35000 >> 8 = 136 gives
// 0x888888, matching pixels read with the top byte masked off.
uint32_t Grey(uint16_t g) { return uint32_t(g >> 8) * 0x010101u; }

}  // namespace

TEST(LumaRangeGraph, EveryColumnOfAWideGraphIsDrawnFromTheWeights) {
  // Wider than the curves have samples, so most columns are stepped over by
  // the curves and must take the value before them.
  for (int32_t width : {3000, 4500}) {
    SCOPED_TRACE(width);
    const int32_t height = 120;
    TKImagePtr image(TKImageCreate(width, height));
    // Both points share one height, so the shadow and highlight curves can cross the middle one;
    // the checks accept any curve colour on the shadow curve's row for that reason.
    const float shadow[2] = {0.3f, 0.3831f}, highlight[2] = {0.7f, 0.3831f};
    LumaRangeDrawGraph(image.get(), shadow, highlight, nullptr);
    std::vector<float> s(static_cast<size_t>(width)), m(s.size()), h(s.size());
    LumaRangeWeights(shadow[0], shadow[1], highlight[0], highlight[1], width, s.data(), m.data(), h.data());
    const QVRGBColor& a = gInterfaceAccentColors[6];
    // The accent packed as 0xRRGGBB from the high bytes of its 16-bit components, the same layout
    // as a masked pixel.
    const uint32_t accent = uint32_t(a.red >> 8) << 16 | uint32_t(a.green >> 8) << 8 | uint32_t(a.blue >> 8);
    const uint32_t curves[] = {Grey(24000), Grey(60000), Grey(35000), accent};
    int32_t wrong = 0;
    for (int32_t c = 0; c < width; ++c) {
      const uint32_t mid = TKImageGetPixel(image.get(), c, RowOf(m[size_t(c)], height)) & 0xFFFFFF;
      const uint32_t low = TKImageGetPixel(image.get(), c, RowOf(s[size_t(c)], height)) & 0xFFFFFF;
      // On the middle curve's row each column must carry the middle grey or the accent, so no
      // column is left undrawn.
      if (mid != Grey(35000) && mid != accent) ++wrong;
      if (std::find(std::begin(curves), std::end(curves), low) == std::end(curves)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}
