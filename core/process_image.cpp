// Entry points of the processing pass: the per-pass preparation of constants
// from a private copy of the frame-settings block, and the inline and banded
// forms.
#include "core/process_image.h"

#include "core/engine_lock.h"
#include "core/process_pass.h"
#include "core/processing_tables.h"
#include "core/task_pool.h"

#include <cmath>

namespace {

// Pi over 180 in single precision, used for every hue angle below.
constexpr float kDegreesToRadians = 0.01745329f;

// Pairs a table with the value and slope of its top.
VLTableRef tableRef(const float* table, VLTableTop top) { return {table, top.value, top.slope}; }

// Fills slot k of a packed reference; the callers pass k in the tone order shadows, midtones,
// highlights.
void setPackedTop(VLPackedRef& ref, int k, VLTableTop top) {
  ref.end[k] = top.value;
  ref.slope[k] = top.slope;
}

// The group's packed table, its three tables and which of them hold only
// finite entries free of a sign bit.
void setPackedTables(VLPackedRef& ref, const VLPackedEntry* packed, const float* const single[3],
                     uint8_t nonNegativeTables) {
  ref.table = packed;
  // Masking with 7 keeps one bit per table, bit k standing for single[k].
  ref.nonNegative = nonNegativeTables & 7u;
  for (int k = 0; k < 3; ++k) ref.single[k] = single[k];
}

void prepareHSL(const VLFrameSettings& F, VLPassSetup& S) {
  const VLFrameGates& g = F.gates;
  // Range processing is on when any of the three tone gates is on.
  S.hslRanges = g.hsl[kVLToneShadows] || g.hsl[kVLToneMidtones] || g.hsl[kVLToneHighlights];
  // The flags start false and each is ORed over the tones below, so one non-neutral tone turns the
  // step on for all three; highlight gain 1.1 alone sets rangeGain.
  S.rangeHue = S.rangeGain = S.rangePedestal = S.rangeSaturation = S.rangeVibrance = false;
  for (int k = 0; k < 3; ++k) {
    const VLHSLFrameSettings& h = F.hsl[kVLToneShadows + k];
    // A hue of 0 gives cos 1 and sin 0.
    S.rangeCos[k] = std::cos(h.hue * kDegreesToRadians);
    S.rangeSin[k] = std::sin(h.hue * kDegreesToRadians);
    S.rangeGainValue[k] = h.gain;
    S.rangePedestalValue[k] = h.pedestal;
    S.rangeSaturationValue[k] = h.saturation;
    // Stored as 1 minus saturation; saturation 1.25 gives -0.25.
    S.rangeSaturationRest[k] = 1.0f - h.saturation;
    S.rangeVibranceValue[k] = h.vibrance;
    setPackedTop(S.rangeCBG, k, h.top);
    S.rangeHue |= h.hue != 0.0f;
    S.rangeGain |= h.gain != 1.0f;
    S.rangePedestal |= h.pedestal != 0.0f;
    S.rangeSaturation |= h.saturation != 1.0f;
    S.rangeVibrance |= h.vibrance != 1.0f;
  }
  const float* const hslRanges[3] = {F.tables.hslCBG[kVLToneShadows], F.tables.hslCBG[kVLToneMidtones],
                                     F.tables.hslCBG[kVLToneHighlights]};
  setPackedTables(S.rangeCBG, F.tables.packedHSLRange, hslRanges, F.tables.nonNegativeHSLRange);
  const VLHSLFrameSettings& m = F.hsl[kVLToneMaster];
  S.hslMaster = g.hsl[kVLToneMaster];
  S.masterHue = m.hue != 0.0f;
  S.masterCos = std::cos(m.hue * kDegreesToRadians);
  S.masterSin = std::sin(m.hue * kDegreesToRadians);
  S.masterGainPedestal = m.gain != 1.0f || m.pedestal != 0.0f;
  S.masterGain = m.gain;
  S.masterPedestal = m.pedestal;
  // The master contrast, brightness and gamma step is skipped only when contrast 0, centre 0.5,
  // invGamma 1 and brightness 0 all hold at once; any one differing turns it on.
  S.masterCBG = !(m.contrast == 0.0f && m.contrastCenter == 0.5f && m.invGamma == 1.0f && m.brightness == 0.0f);
  S.masterCBGTable = tableRef(F.tables.hslCBG[kVLToneMaster], m.top);
  S.masterSaturation = m.saturation != 1.0f;
  S.masterSaturationValue = m.saturation;
  S.masterSaturationRest = 1.0f - m.saturation;
  S.masterVibrance = m.vibrance != 1.0f;
  S.masterVibranceValue = m.vibrance;

  S.hueOffsets = g.hueOffsets;
  // The block keeps the wheels master first; the pass pulls shadows,
  // midtones, highlights, then master.
  const int wheel[4] = {kVLToneShadows, kVLToneMidtones, kVLToneHighlights, kVLToneMaster};
  for (int k = 0; k < 4; ++k) {
    S.offsetU[k] = F.hueOffset[wheel[k]].u;
    S.offsetV[k] = F.hueOffset[wheel[k]].v;
    S.offsetStrength[k] = F.hueOffset[wheel[k]].strength;
  }
}

void preparePrimaries(const VLFrameSettings& F, VLPassSetup& S) {
  const VLFrameGates& g = F.gates;
  const VLFrameDerived& d = F.derived;
  // CMY ranges share the RGB range step, so either kind turns it on; the same holds for range
  // gamma and for the master flags below.
  S.rgbRanges = d.rgbRangesOn || d.cmyRangesOn;
  S.rgbRangeGamma = d.rgbRangeGamma || d.cmyRangeGamma;
  S.yccRanges = d.ycbcrRangesOn;
  S.yccRangeGamma = d.ycbcrRangeGamma;
  for (int k = 0; k < 3; ++k) {
    const VLPrimaryFrameSettings& rgb = F.rgb[kVLToneShadows + k];
    const VLPrimaryFrameSettings& ycc = F.ycbcr[kVLToneShadows + k];
    for (int c = 0; c < 3; ++c) {
      // Per-channel gain is overall gain times channel gain and offset is pedestal plus channel
      // pedestal; gain 1.2 with channel gain 0.5 gives 0.6.
      S.rgbRangeGain[k][c] = rgb.gain * rgb.channelGain[c];
      S.rgbRangeOffset[k][c] = rgb.pedestal + rgb.channelPedestal[c];
      setPackedTop(S.rgbRangeTable[c], k, rgb.top[c]);
      // The YCbCr side takes only the channel gain and channel pedestal.
      S.yccRangeGain[k][c] = ycc.channelGain[c];
      S.yccRangeOffset[k][c] = ycc.channelPedestal[c];
      setPackedTop(S.yccRangeTable[c], k, ycc.top[c]);
    }
  }
  // Table pointers are set once per channel, after the loop above has filled all three tone tops.
  for (int c = 0; c < 3; ++c) {
    setPackedTables(S.rgbRangeTable[c], F.tables.packedRGBRange[c], F.tables.rgbRange[c],
                    F.tables.nonNegativeRGBRange[c]);
    setPackedTables(S.yccRangeTable[c], F.tables.packedYCbCrRange[c], F.tables.ycbcrRange[c],
                    F.tables.nonNegativeYCbCrRange[c]);
  }
  const VLPrimaryFrameSettings& rgb = F.rgb[kVLToneMaster];
  const VLPrimaryFrameSettings& ycc = F.ycbcr[kVLToneMaster];
  S.rgbMaster = g.rgb[kVLToneMaster] || g.cmy[kVLToneMaster];
  S.rgbMasterGamma = d.rgbMasterGamma || d.cmyMasterGamma;
  S.yccMaster = g.ycbcr[kVLToneMaster];
  S.yccMasterGamma = d.ycbcrMasterGamma;
  for (int c = 0; c < 3; ++c) {
    S.rgbMasterGain[c] = rgb.gain * rgb.channelGain[c];
    S.rgbMasterOffset[c] = rgb.pedestal + rgb.channelPedestal[c];
    S.rgbMasterTable[c] = tableRef(F.tables.rgbMaster[c], rgb.top[c]);
    S.yccMasterGain[c] = ycc.channelGain[c];
    S.yccMasterOffset[c] = ycc.channelPedestal[c];
    S.yccMasterTable[c] = tableRef(F.tables.ycbcrMaster[c], ycc.top[c]);
  }
}

void prepareLevelsAndCurves(const VLFrameSettings& F, VLPassSetup& S) {
  S.levels = F.gates.levels;
  S.inputRecovery = F.gates.inputHighlightRecovery;
  S.recoveryThreshold = F.inputHighlightFactor;
  S.inGrey = F.derived.levelsInGrey;
  for (int c = 0; c < 3; ++c) {
    S.inGain[c] = F.levels.inScale[c];
    S.inOffset[c] = F.levels.inOffset[c];
    S.outGain[c] = F.levels.outScale[c];
    S.outOffset[c] = F.levels.outOffset[c];
    // Each channel's input-gamma and curve tables are paired with their own tops.
    S.inGamma[c] = tableRef(F.tables.levelsIn[c], F.levels.inTop[c]);
    S.curve[c] = tableRef(F.tables.curveRGB[c], F.curveTop[c]);
  }
  S.rgbCurves = F.gates.rgbCurves;
  // These pointers are only copied here; preparePass checks all three before turning on the
  // combined master-curve path.
  for (int c = 0; c < 3; ++c) S.rgbMasterCurveTable[c] = F.tables.rgbMasterCurve[c];
  S.hslCurves = F.gates.hslCurves;
  S.hslCurveTable = F.tables.packedHSLCurves;
}

void prepareSecondaries(const VLFrameSettings& F, VLPassSetup& S) {
  // Six secondaries, each with its own gate from F.gates.secondary.
  for (int i = 0; i < 6; ++i) {
    const VLSecondaryFrameSettings& f = F.secondary[i];
    VLPassSecondary& k = S.secondary[i];
    k.on = F.gates.secondary[i];
    k.previewMode = VLSecondaryPreview(f.previewMode);
    k.invert = f.invert != 0;
    // The chroma tolerance is kept squared; a tolerance of 0.2 gives 0.04.
    k.chromaTolSquared = f.chromatol * f.chromatol;
    // No softness is a hard edge: a huge reciprocal instead of a division by zero.
    float soft2 = f.softness * f.softness;
    // A softness of 0.1 gives 1 / 0.01 = 100.
    k.invSoftSquared = soft2 > 1e-20f ? 1.0f / soft2 : 1e20f;
    k.lumaTol = f.lumatol;
    k.cosHue = std::cos(f.hue * kDegreesToRadians);
    k.sinHue = std::sin(f.hue * kDegreesToRadians);
    k.hasGainPedestal = f.gain != 1.0f || f.pedestal != 0.0f;
    k.gain = f.gain;
    k.pedestal = f.pedestal;
    k.gamma = f.invGamma != 1.0f;
    k.gammaTable = tableRef(F.tables.secondaryGamma[i], f.top);
    k.saturation = f.saturation;
    k.targetU = f.hueOffset.u;
    k.targetV = f.hueOffset.v;
    k.strength = f.hueOffset.strength;
    // Only keys in use are copied, packed into the first slots in order; with keys 0 and 2 in use
    // they land in slots 0 and 1 and keyCount ends at 2.
    k.keyCount = 0;
    for (const VLKeyColour& key : f.key) {
      if (!key.inUse) continue;
      k.keyY[k.keyCount] = key.y;
      k.keyU[k.keyCount] = key.u;
      k.keyV[k.keyCount] = key.v;
      ++k.keyCount;
    }
  }
}

void prepareLimiter(const VLFrameSettings& F, VLPassSetup& S) {
  const VLLimiterFrameSettings& L = F.limiter;
  S.limiter = F.gates.limiter;
  S.limiterPreview = F.gates.limiterPreview;
  S.softClip = L.softclipEnable != 0;
  S.knee = L.softclipKnee;
  S.invMaxMinusKnee = L.softclipInvRange;
  // The span from knee to soft-clip white is stored ready for the pass.
  S.whiteMinusKnee = L.softclipWhite - L.softclipKnee;
  S.lumaMax = L.lumaMax;
  S.compositeMax = L.chromaMax;
  S.compositeMin = L.chromaMin;
  S.clipMethod = VLLimitMethod(L.clipMethod);
}

void preparePass(const VLFrameSettings& F, VLPassSetup& S) {
  S.weights = F.tables.packedWeights;
  // The weights count as non-negative only when all three table bits are set.
  S.weightsNonNegative = F.tables.nonNegativeWeights == 7u;
  S.tileRejection = true;
  prepareHSL(F, S);
  preparePrimaries(F, S);
  prepareLevelsAndCurves(F, S);
  prepareSecondaries(F, S);
  prepareLimiter(F, S);
  // Computed last because it reads flags set by preparePrimaries and prepareLevelsAndCurves;
  // earlier it would read unset fields. It needs an RGB master with gamma, RGB curves, no YCbCr
  // master and all three curve tables present.
  S.rgbMasterCurves = S.rgbMaster && S.rgbMasterGamma && S.rgbCurves && !S.yccMaster && S.rgbMasterCurveTable[0] &&
                      S.rgbMasterCurveTable[1] && S.rgbMasterCurveTable[2];
}

bool planar(const FBFrameStruct* f, uint32_t planes = 4) {
  // Four planes by default; the staged entry asks for only three.
  return f && f->baseAddr && f->pixelFormat == kFBPixFormatPlanarFloat && f->planeCount >= planes;
}

bool sameGeometry(const FBFrameStruct* a, const FBFrameStruct* b) {
  // Besides equal size and row stride, each plane must span at least height × rowBytes bytes, so
  // the last row of one plane cannot run into the next plane.
  return a->width == b->width && a->height == b->height && a->rowBytes == b->rowBytes &&
         size_t(a->planeBytes) >= size_t(a->height) * a->rowBytes &&
         size_t(b->planeBytes) >= size_t(b->height) * b->rowBytes;
}

const float* planeRow(const FBFrameStruct* f, uint32_t plane, uint32_t row) {
  // Plane p starts p × planeBytes past baseAddr, and row r a further r × rowBytes into it.
  return reinterpret_cast<const float*>(f->baseAddr + size_t(plane) * f->planeBytes + size_t(row) * f->rowBytes);
}

}  // namespace

void VL_PreparePass(const VLFrameSettings& settings, VLPassSetup* setup) {
  // The pass is prepared from a local copy of the block rather than from settings itself.
  const VLFrameSettings block = settings;
  preparePass(block, *setup);
}

void VL_RunPassStageRows(const VLPassSetup& setup, const FBFrameStruct* source, const FBFrameStruct* start,
                         FBFrameStruct* destination, uint32_t firstStage, uint32_t endStage, uint32_t firstRow,
                         uint32_t rows) {
  // Counts whole rows of floats, padding past width included: 2 rows of 4096 row bytes give 2048
  // floats. An empty band returns before any pointer is formed.
  const size_t count = size_t(rows) * (source->rowBytes / 4);
  if (count == 0) return;
  VLPassRun run;
  for (uint32_t p = 0; p < 3; ++p) {
    run.source[p] = planeRow(source, p, firstRow);
    run.start[p] = planeRow(start, p, firstRow);
    // planeRow yields const rows, so the writable destination pointers are cast back.
    run.destination[p] = const_cast<float*>(planeRow(destination, p, firstRow));
  }
  // A fourth destination plane is passed only when the frame has one; otherwise the pointer is
  // null.
  run.destination[3] = destination->planeCount >= 4 ? const_cast<float*>(planeRow(destination, 3, firstRow)) : nullptr;
  run.firstStage = firstStage;
  run.endStage = endStage;
  VL_RunPassStages(setup, run, count);
}

void VL_RunPassRows(const VLPassSetup& setup, const FBFrameStruct* source, FBFrameStruct* destination,
                    uint32_t firstRow, uint32_t rows) {
  // The whole pass: start is the source itself and the stages run from 0 to kVLStageEnd.
  VL_RunPassStageRows(setup, source, source, destination, 0, kVLStageEnd, firstRow, rows);
}

void ProcessImageSSE(const FBFrameStruct* source, FBFrameStruct* destination, uint64_t, uint64_t, uint64_t,
                     const VLFrameSettings* settings) {
  // A null frame or settings, or a non-planar source, returns without writing.
  if (!destination || !source || !settings || source->pixelFormat != kFBPixFormatPlanarFloat) return;
  if (!source->baseAddr || !destination->baseAddr) return;
  VLPassSetup setup;
  VL_PreparePass(*settings, &setup);
  // Every row of the source is run in one call on this thread.
  VL_RunPassRows(setup, source, destination, 0, source->height);
}

QVStatus ProcessImage(const FBFrameStruct* source, FBFrameStruct* destination, uint64_t word1, uint64_t word2) {
  // Frames of different geometry would make the pass read or write past one
  // of them: refuse them.
  if (!planar(source) || !planar(destination) || !sameGeometry(source, destination)) return kQVErrParam;
  // The engine lock is held for the whole pass, single or multi-threaded.
  VL_EngineLockGuard hold;
  // One processor runs inline with the global frame settings; more processors use the banded
  // vector form with the global master.
  if (gNumProcessors <= 1)
    ProcessImageSSE(source, destination, word1, 0, word2, &gFrameSettings);
  else
    VLMPProcessImageVector(source, destination, word1, word2, gNumProcessors, &gVLMPMaster);
  return kQVNoErr;
}

QVStatus ProcessImageStages(const FBFrameStruct* source, const FBFrameStruct* start, FBFrameStruct* destination,
                            uint32_t firstStage, uint32_t endStage) {
  if (!planar(source, 3) || !planar(start, 3) || !planar(destination, 3) ||
      !sameGeometry(source, start) || !sameGeometry(source, destination))
    return kQVErrParam;
  // At stage 0 the pass starts from the source, so start is replaced by it.
  if (firstStage == 0) start = source;
  VL_EngineLockGuard hold;
  // Always dispatched to the vector form, which gets the processor count whatever its value.
  VLMPProcessImageStagesVector(source, start, destination, firstStage, endStage, gNumProcessors, &gVLMPMaster);
  return kQVNoErr;
}
