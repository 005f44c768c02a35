// Clip frames the exchange sends on request: the host's layer copied whole,
// or as two fields from this frame and its neighbour in time.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/host/host_interface.h"
#include "plugin/ui_exchange.h"

namespace {

constexpr int32_t kWidth = 4, kFieldRows = 2, kRowBytes = kWidth * 4;

// The host's layer at half the frame's height, each checkout's bytes the
// low byte of its time; the times asked for are kept.
std::vector<int32_t> gAskedTimes;
std::vector<std::vector<uint8_t>> gLayers;

HIError checkout(HIEffectRef, int32_t, int32_t time, int32_t, uint32_t, HIParamDef* result) {
  gAskedTimes.push_back(time);
  gLayers.emplace_back(size_t(kRowBytes) * kFieldRows, uint8_t(time));
  *result = HIParamDef{};
  result->u.layer.width = kWidth;
  result->u.layer.height = kFieldRows;
  result->u.layer.row_bytes = kRowBytes;
  result->u.layer.data = gLayers.back().data();
  return kHINoErr;
}
HIError checkin(HIEffectRef, HIParamDef*) { return kHINoErr; }

}  // namespace

// The current time is written by the application: a neighbour past either
// end of the host's time range is asked for at that end, never at a time
// wrapped round to the other.
TEST(ClipFrame, FieldsTakeTheNeighbourInTimeHeldToTheHostsRange) {
  HIUtilityCallbacks utils{};
  utils.checkout_param = checkout;
  utils.checkin_param = checkin;
  HIInData in{};
  in.utils = &utils;
  struct Case {
    int32_t field, time, neighbour;
  } const cases[] = {
      {1, 200, 300},
      {2, 200, 100},
      {2, 50, 0},
      {1, INT32_MAX - 10, INT32_MAX},
      {1, INT32_MIN, INT32_MIN + 100},
      {2, INT32_MIN, 0},
      {2, INT32_MAX, INT32_MAX - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " at " << c.time);
    in.field = c.field;
    gAskedTimes.clear();
    gLayers.clear();
    bool made = false;
    const std::vector<uint8_t> frame =
        AEGetClipFrame(c.time, 100, 2400, kFieldRows * 2, kWidth, kRowBytes, &in, nullptr, &made);
    ASSERT_TRUE(made);
    ASSERT_EQ(gAskedTimes, (std::vector<int32_t>{c.time, c.neighbour}));
    // Even rows this frame, odd rows its neighbour.
    EXPECT_EQ(frame[0], uint8_t(c.time));
    EXPECT_EQ(frame[kRowBytes], uint8_t(c.neighbour));
  }
}
