// The stage of the pass each word of the settings record first feeds, and
// the comparison of two records by it.
#include "core/stage_changes.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "core/process_pass.h"

namespace {

// A run of the record's bytes and the first stage whose tables or constants
// they feed.
struct FieldStage {
  size_t offset, size;
  uint32_t stage;
};

#define VL_FIELD(field, stage) FieldStage{offsetof(VL_SettingsStruct, field), sizeof(VL_SettingsStruct::field), stage}
#define VL_MEMBER(field, type, member, stage) \
  FieldStage { offsetof(VL_SettingsStruct, field) + offsetof(type, member), sizeof(type::member), stage }
#define VL_LEVELS_OUT(n, member) VL_MEMBER(levels[n], VL_LevelControls, member, kVLStageLevelsOut)

// Sections in record order; a later entry within an earlier one overrides
// it. Everything else (the record's marks, video levels, linearization,
// input controls, sampler) is taken to feed the first stage.
constexpr uint32_t kSecondary = kVLStageSecondaryA;
const FieldStage kFieldStages[] = {
    VL_FIELD(hslEnable, kVLStageHSLRanges),
    VL_FIELD(hslControlsEnable, kVLStageHSLRanges),
    // The record's HSL master is index 0; the other three are the ranges.
    VL_FIELD(hsl, kVLStageHSLRanges),
    VL_FIELD(hsl[0], kVLStageHSLMaster),
    // The ranges' contrast curves start from the master's.
    VL_MEMBER(hsl[0], VL_HSLControls, enable, kVLStageHSLRanges),
    VL_MEMBER(hsl[0], VL_HSLControls, contrast, kVLStageHSLRanges),
    VL_MEMBER(hsl[0], VL_HSLControls, contrastCenter, kVLStageHSLRanges),
    VL_FIELD(rgbEnable, kVLStageRGBRanges),
    VL_FIELD(rgb, kVLStageRGBRanges),
    VL_FIELD(rgb[0], kVLStageRGBMaster),
    VL_FIELD(ycbcrEnable, kVLStageYCbCrRanges),
    VL_FIELD(ycbcr, kVLStageYCbCrRanges),
    // The Y'CbCr master and the RGB curves count as feeding the RGB master:
    // a pass may run the RGB master and the curves as one step, which a run
    // cannot start within (whether it does depends on them both).
    VL_FIELD(ycbcr[0], kVLStageRGBMaster),
    VL_FIELD(cmyEnable, kVLStageRGBRanges),
    VL_FIELD(cmy, kVLStageRGBRanges),
    VL_FIELD(cmy[0], kVLStageRGBMaster),
    VL_FIELD(hueOffsetEnable, kVLStageHueOffsets),
    VL_FIELD(hueOffsets, kVLStageHueOffsets),
    // Levels: the output points of master, red, green and blue feed only
    // the output levels; the rest feeds the input levels.
    VL_LEVELS_OUT(0, outblackpt),
    VL_LEVELS_OUT(0, outgraypt),
    VL_LEVELS_OUT(0, outwhitept),
    VL_LEVELS_OUT(1, outblackpt),
    VL_LEVELS_OUT(1, outgraypt),
    VL_LEVELS_OUT(1, outwhitept),
    VL_LEVELS_OUT(2, outblackpt),
    VL_LEVELS_OUT(2, outgraypt),
    VL_LEVELS_OUT(2, outwhitept),
    VL_LEVELS_OUT(3, outblackpt),
    VL_LEVELS_OUT(3, outgraypt),
    VL_LEVELS_OUT(3, outwhitept),
    VL_FIELD(curvesEnable, kVLStageRGBMaster),
    VL_FIELD(rgbCurvesEnable, kVLStageRGBMaster),
    VL_FIELD(rgbCurves, kVLStageRGBMaster),
    VL_FIELD(curvePoints, kVLStageRGBMaster),
    VL_FIELD(hslCurvesEnable, kVLStageHSLCurves),
    VL_FIELD(hslCurves, kVLStageHSLCurves),
    // The luma ranges weigh every tonal-range stage.
    VL_FIELD(lumaRangesEnable, kVLStageHSLRanges),
    VL_FIELD(lumaRanges, kVLStageHSLRanges),
    VL_FIELD(secondaryEnable, kSecondary),
    VL_FIELD(secondaryKeyerEnable, kSecondary),
    VL_FIELD(secondary, kSecondary),
    VL_FIELD(secondaryGeometryEnable, kSecondary),
    VL_FIELD(secondaryGeometry, kSecondary),
    VL_FIELD(limiter_enable, kVLStageLimiter),
    VL_FIELD(limiter_preview, kVLStageLimiter),
    VL_FIELD(limiter, kVLStageLimiter),
};

#undef VL_FIELD
#undef VL_MEMBER
#undef VL_LEVELS_OUT

// The stage of each word of the record.
using WordStages = std::array<uint8_t, kVLSettingsWordCount>;
static_assert(kVLStageEnd < 256);
static_assert(sizeof(VL_SettingsStruct) % 4 == 0);

const WordStages& wordStages() {
  static const WordStages stages = [] {
    WordStages s{};
    auto mark = [&](size_t offset, size_t size, uint32_t stage) {
      for (size_t w = offset / 4; w < (offset + size + 3) / 4; ++w) s[w] = uint8_t(stage);
    };
    for (const FieldStage& f : kFieldStages) mark(f.offset, f.size, f.stage);
    // Each secondary's controls and shape feed its own stage.
    for (size_t n = 0; n < 6; ++n) {
      mark(offsetof(VL_SettingsStruct, secondary) + n * sizeof(VL_SecondaryControls), sizeof(VL_SecondaryControls),
           kSecondary + uint32_t(n));
      mark(offsetof(VL_SettingsStruct, secondaryGeometry) + n * sizeof(VL_SecondaryGeometryControls),
           sizeof(VL_SecondaryGeometryControls), kSecondary + uint32_t(n));
    }
    return s;
  }();
  return stages;
}

}  // namespace

uint32_t VL_FirstStageChanged(const VL_SettingsStruct& from, const VL_SettingsStruct& to) {
  const WordStages& stages = wordStages();
  const auto* a = reinterpret_cast<const unsigned char*>(&from);
  const auto* b = reinterpret_cast<const unsigned char*>(&to);
  uint32_t first = kVLStageEnd;
  for (size_t w = 0; w < stages.size(); ++w) {
    if (stages[w] >= first) continue;
    uint32_t x, y;
    std::memcpy(&x, a + 4 * w, 4);
    std::memcpy(&y, b + 4 * w, 4);
    if (x != y) first = stages[w];
  }
  return first;
}
