// A pass run in two spans, the stages before an edited one kept from the
// record before the edit and the rest run with the edited record, gives the
// same bits as the whole pass with the edited record.
#include "core/process_image.h"

#include "core/engine_lock.h"
#include "core/process_pass.h"
#include "core/process_pass_internal.h"
#include "core/processing_tables.h"
#include "core/stage_changes.h"
#include "core/task_pool.h"
#include "tests/core/frame_test_util.h"
#include "tests/core/test_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

// Every kind of value the stages meet: out of range, near the tonal
// boundaries, greys and saturated colours; a width not a multiple of any
// vector, so a last partial vector is run too.
FramePtr testFrame(uint32_t w, uint32_t h) {
  FramePtr f = makeFrame(w, h, kFBPixFormatPlanarFloat);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-0.1f, 1.3f), unit(0.0f, 1.0f);
  for (int p = 0; p < 4; ++p)
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < f->rowBytes / 4; ++x) planeRow(f.get(), p, y)[x] = x % 3 ? unit(rng) : any(rng);
  return f;
}

bool samePixels(const FBFrameStruct* a, const FBFrameStruct* b, uint32_t planes) {
  for (uint32_t p = 0; p < planes; ++p)
    if (std::memcmp(a->baseAddr + size_t(p) * a->planeBytes, b->baseAddr + size_t(p) * b->planeBytes,
                    size_t(a->height) * a->rowBytes) != 0)
      return false;
  return true;
}

// The whole pass with `edited`, and the staged one: the stages before the
// split run with `base` into a three-plane keep, the rest with `edited`.
// True when both give the same bits; *split is where the pass was split.
bool stagedEqualsWhole(const FBFrameStruct* in, const VL_SettingsStruct& base, const VL_SettingsStruct& edited,
                       uint32_t* split) {
  FramePtr whole = makeFrame(in->width, in->height, kFBPixFormatPlanarFloat);
  FramePtr staged = makeFrame(in->width, in->height, kFBPixFormatPlanarFloat);
  FramePtr keepFrame = makeFrame(in->width, in->height, kFBPixFormatPlanarFloat);
  FBFrameStruct keep = *keepFrame;
  keep.planeCount = 3;
  *split = VL_FirstStageChanged(base, edited);
  {
    VL_EngineLockGuard hold;
    EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&edited));
  }
  EXPECT_EQ(kQVNoErr, ProcessImage(in, whole.get(), 0, 0));
  {
    VL_EngineLockGuard hold;
    EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&base));
  }
  EXPECT_EQ(kQVNoErr, ProcessImageStages(in, in, &keep, 0, *split));
  {
    VL_EngineLockGuard hold;
    EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&edited));
  }
  EXPECT_EQ(kQVNoErr, ProcessImageStages(in, &keep, staged.get(), *split, kVLStageEnd));
  return samePixels(whole.get(), staged.get(), 4);
}

struct DragCase {
  const char* name;
  uint32_t split;  // where the pass is split for the edit
  std::function<void(VL_SettingsStruct&, int step)> edit;
  bool composed = false;  // the RGB master runs into the RGB curves as one lookup
};

const DragCase kDragCases[] = {
    {"RGB master gain", kVLStageRGBMaster, [](VL_SettingsStruct& s, int i) { s.rgb[0].gain = 1.0f + 0.03f * i; }},
    {"HSL master gain", kVLStageHSLMaster, [](VL_SettingsStruct& s, int i) { s.hsl[0].gain = 0.9f + 0.05f * i; }},
    {"hue wheel", kVLStageHueOffsets,
     [](VL_SettingsStruct& s, int i) { s.hueOffsets.wheel[2].tintangle = 100.0f + 7 * i; }},
    {"output white point", kVLStageLevelsOut,
     [](VL_SettingsStruct& s, int i) { s.levels[2].outwhitept = 0.9f + 0.01f * i; }},
    {"input white point", kVLStageLevelsIn,
     [](VL_SettingsStruct& s, int i) { s.levels[0].inwhitept = 0.9f + 0.01f * i; }},
    {"RGB curve point", kVLStageRGBMaster,
     [](VL_SettingsStruct& s, int i) { s.rgbCurves[kVLCurveRed].spline.y[1] = 0.37f + 0.03f * i; }},
    {"RGB curve point, composed with the master", kVLStageRGBMaster,
     [](VL_SettingsStruct& s, int i) { s.rgbCurves[kVLCurveGreen].spline.y[1] = 0.95f + 0.01f * i; }, true},
    // Switched on, the Y'CbCr master parts the RGB master from the curves the
    // kept values ran as one step with it.
    {"Y'CbCr master gain, switched on over the composed pair", kVLStageRGBMaster,
     [](VL_SettingsStruct& s, int i) { s.ycbcr[0].enable = 1, s.ycbcr[0].gain = 1.0f + 0.04f * i; }, true},
    {"HSL curve point", kVLStageHSLCurves,
     [](VL_SettingsStruct& s, int i) { s.hslCurves[kVLCurveSaturation].spline.y[1] = 0.55f + 0.02f * i; }},
    {"secondary C gain", kVLStageSecondaryA + 2,
     [](VL_SettingsStruct& s, int i) { s.secondary[2].gain = 1.1f + 0.05f * i; }},
    {"secondary E hue", kVLStageSecondaryA + 4, [](VL_SettingsStruct& s, int i) { s.secondary[4].hue = 10.0f * i; }},
    {"limiter knee", kVLStageLimiter,
     [](VL_SettingsStruct& s, int i) { s.limiter.limiter_softclip_knee = 80.0f + 2 * i; }},
};

// Drags of a gain, a curve point, a secondary and more, each a few steps
// from the record at the drag's start, on one thread and over the pool, and
// with each kernel width.
TEST(StagedPass, EveryDragStepEqualsTheWholePass) {
  FramePtr in = testFrame(61, 37);
  for (uint32_t lanes : {4u, 8u, 0u}) {
    for (uint32_t threads : {1u, 8u}) {
      if (lanes == 4 && threads == 8) continue;
      VL_SetPassLanes(lanes);
      TestPool pool(threads);
      for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads) + ", lanes " +
                     std::to_string(lanes));
        VL_SettingsStruct start = fullCorrection();
        if (c.composed) start.ycbcr[0].enable = 0;
        for (int step = 1; step <= 3; ++step) {
          VL_SettingsStruct now = start;
          c.edit(now, step);
          uint32_t split = 0;
          EXPECT_TRUE(stagedEqualsWhole(in.get(), start, now, &split)) << "step " << step;
          EXPECT_EQ(c.split, split);
        }
      }
    }
  }
  VL_SetPassLanes(0);
}

// The records' sameness, and the first of the stages two records differ in.
TEST(StagedPass, SplitStages) {
  const VL_SettingsStruct s = fullCorrection();
  EXPECT_EQ(uint32_t(kVLStageEnd), VL_FirstStageChanged(s, s));
  VL_SettingsStruct t = s;
  t.rgb[0].gain = 1.5f;
  t.limiter.limiter_luma_max = 90.0f;
  EXPECT_EQ(uint32_t(kVLStageRGBMaster), VL_FirstStageChanged(s, t)) << "the first of two edited stages";
  t = s;
  t.linearizationGamma = 2.0f;
  EXPECT_EQ(uint32_t(kVLStageLevelsIn), VL_FirstStageChanged(s, t)) << "a word feeding no stage by name";
}

// A change of any one word of the record outside the curves' sample maps
// (and of every 64th word within them), split where that word says, still
// gives the whole pass's bits: no word feeds a stage earlier than the one it
// is taken to feed.
TEST(StagedPass, EveryWordOfTheRecordSplitsWhereItsEditShows) {
  FramePtr in = testFrame(29, 9);
  TestPool pool(1);
  const VL_SettingsStruct base = fullCorrection();
  size_t mapStart[7], mapEnd[7];
  for (int c = 0; c < 4; ++c)
    mapStart[c] = offsetof(VL_SettingsStruct, rgbCurves) + sizeof(VL_CurveControls) * size_t(c) +
                  offsetof(VL_CurveControls, map);
  for (int c = 0; c < 3; ++c)
    mapStart[4 + c] = offsetof(VL_SettingsStruct, hslCurves) + sizeof(VL_CurveControls) * size_t(c) +
                      offsetof(VL_CurveControls, map);
  for (int c = 0; c < 7; ++c) mapEnd[c] = mapStart[c] + sizeof(float) * kVLCurveMapCount;
  int checked = 0;
  for (size_t w = 0; w < size_t(kVLSettingsWordCount); ++w) {
    const size_t at = 4 * w;
    bool inMap = false;
    for (int c = 0; c < 7; ++c) inMap |= at >= mapStart[c] + 4 * sizeof(float) * 16 && at < mapEnd[c];
    if (inMap && w % 64 != 0) continue;
    VL_SettingsStruct edited = base;
    auto* word = reinterpret_cast<unsigned char*>(&edited) + at;
    uint32_t bits;
    std::memcpy(&bits, word, 4);
    float value;
    std::memcpy(&value, word, 4);
    // Small integers (switches, choices) step by one; floats move by a tenth
    // and a little.
    if (bits < 0x10000u)
      bits = bits == 0 ? 1 : bits - 1;
    else
      value = std::isfinite(value) ? value * 1.1f + 0.03f : 0.5f, std::memcpy(&bits, &value, 4);
    std::memcpy(word, &bits, 4);
    uint32_t split = 0;
    ASSERT_TRUE(stagedEqualsWhole(in.get(), base, edited, &split)) << "word " << w << " (byte " << at << ")";
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

// A staged run refuses frames of another geometry, as the whole pass does.
TEST(StagedPass, FramesOfDifferentGeometryAreRefused) {
  FramePtr in = testFrame(16, 8), other = makeFrame(16, 9, kFBPixFormatPlanarFloat),
           out = makeFrame(16, 8, kFBPixFormatPlanarFloat);
  EXPECT_EQ(kQVErrParam, ProcessImageStages(in.get(), other.get(), out.get(), 3, kVLStageEnd));
  EXPECT_EQ(kQVErrParam, ProcessImageStages(in.get(), in.get(), other.get(), 0, 3));
  FBFrameStruct twoPlanes = *out;
  twoPlanes.planeCount = 2;
  EXPECT_EQ(kQVErrParam, ProcessImageStages(in.get(), in.get(), &twoPlanes, 0, 3));
  EXPECT_EQ(kQVErrParam, ProcessImageStages(nullptr, in.get(), out.get(), 0, 3));
}

}  // namespace
