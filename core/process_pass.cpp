// The processing pass: the four-lane kernel, which every build has, and the
// choice between it, the eight-lane one (process_pass_wide.cpp) and the
// sixteen-lane one (process_pass_avx512.cpp).
#include "core/process_pass.h"

#include "core/pixel_vector.h"
#include "core/process_image.h"
#include "core/process_pass_internal.h"
#include "core/process_pass_stages.h"

#include <atomic>

namespace {

// The four-lane operations: the pixel vector type, an SSE register or four
// plain floats.
struct Ops4 {
  using V = FBPixelFloatVector;
  using Mask = FBPixelMask;
  // The four lanes' table indices, one int32 per lane, as vIndices writes them.
  struct Index {
    int32_t i[4];
  };
  static constexpr size_t kLanes = 4;

  static V vSet(float x) { return ::vSet(x); }
  static V vLoad(const float* p) { return ::vLoad(p); }
  static void vStore(float* p, V a) { ::vStore(p, a); }
  static V vConst(const VLBroadcast& b) { return ::vLoad(b.lanes); }
  static V vMin(V a, V b) { return ::vMin(a, b); }
  static V vMax(V a, V b) { return ::vMax(a, b); }
  static V vSqrt(V a) { return ::vSqrt(a); }
  static V vAbs(V a) { return ::vAbs(a); }
  static V vCopySign(V m, V s) { return ::vCopySign(m, s); }
  static Mask vGE(V a, V b) { return ::vGE(a, b); }
  static Mask vGT(V a, V b) { return ::vGT(a, b); }
  static Mask vLE(V a, V b) { return ::vLE(a, b); }
  static Mask vLT(V a, V b) { return ::vLT(a, b); }
  static bool vAny(Mask m) { return ::vAny(m); }
  static V vSelect(Mask m, V a, V b) { return ::vSelect(m, a, b); }
  // Scales by 16384, the same factor the sixteen-lane kernel multiplies by, so both kernels index
  // the same table entries for the same value.
  static Index vIndex(V v) {
    Index r;
    vIndices(v, 16384.0f, r.i);
    return r;
  }
  // One scalar load per lane, put together into a vector by vSet4.
  static V vGather(const float* table, const Index& x) {
    return vSet4(table[x.i[0]], table[x.i[1]], table[x.i[2]], table[x.i[3]]);
  }
  // Each lane's packed entry holds the values of all three ranges. Its row goes to vColumns3,
  // which fills out[0] to out[2].
  [[gnu::always_inline]] static void vGather3(const VLPackedEntry* table, const Index& x, V out[3]) {
    const float* rows[4] = {table[x.i[0]].v, table[x.i[1]].v, table[x.i[2]].v, table[x.i[3]].v};
    vColumns3(rows, out);
  }
};

using Kernel4 = VLPassKernel<Ops4>;

// 0 means no forced width. The three switches are read with relaxed loads once per call of
// VL_RunPassStages, so a change applies from the next call.
std::atomic<uint32_t> sForcedLanes{0};
std::atomic<bool> sTileRejection{true};
std::atomic<bool> sComposedTables{true};

}  // namespace

// Works like Kernel4::vibrance, with the amount scaled by weight first. For a grey pixel the limit
// is (1 − 0) × 1.1 + 1 = 2.1. With amount 3 and weight 0.5, a = min(2.1, 1.5) = 1.5, so each
// channel becomes 1.5 × channel − 0.5 × luma.
void vec_vibrance(FBPixelFloatVector r, FBPixelFloatVector g, FBPixelFloatVector b, FBPixelFloatVector amount,
                  FBPixelFloatVector weight, FBPixelFloatVector* outR, FBPixelFloatVector* outG,
                  FBPixelFloatVector* outB) {
  Kernel4::RGB c = {r, g, b};
  FBPixelFloatVector y = Kernel4::lumaOf(c), a = vMin(Kernel4::vibranceLimit(c), amount * weight),
                     rest = vSet(1.0f) - a;
  *outR = a * r + rest * y;
  *outG = a * g + rest * y;
  *outB = a * b + rest * y;
}

bool VL_PassWideAvailable() {
#if VELMORA_SSE_VECTORS && VELMORA_WIDE_KERNEL
  // The processor query runs on the first call only; later calls return the cached result.
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

bool VL_PassLanesAvailable(uint32_t lanes) {
  switch (lanes) {
    case 4:
      return true;
    case 8:
      return VL_PassWideAvailable();
    case 16: {
#if VELMORA_SSE_VECTORS && VELMORA_AVX512_KERNEL
      static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                    __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
      return available;
#else
      return false;
#endif
    }
    default:
      return false;
  }
}

void VL_SetPassLanes(uint32_t lanes) { sForcedLanes.store(lanes); }

void VL_SetPassTileRejection(bool on) { sTileRejection.store(on); }

void VL_SetPassComposedTables(bool on) { sComposedTables.store(on); }

void VL_ComposeLookups(const float* first, const VLTableRef& then, float* out, size_t begin, size_t end) {
  Kernel4::compose(first, then, out, begin, end);
}

void VL_RunPassStages(const VLPassSetup& shared, const VLPassRun& whole, size_t count) {
  // A private copy: the stores into the planes cannot alias it, so nothing
  // needs reloading after them.
  const VLPassSetup setup = [&] {
    VLPassSetup copy = shared;
    // The test switches are applied to the copy only. Composed tables stay on only when the shared
    // setup has them and the switch allows them.
    copy.tileRejection = sTileRejection.load(std::memory_order_relaxed);
    copy.rgbMasterCurves = copy.rgbMasterCurves && sComposedTables.load(std::memory_order_relaxed);
    return copy;
  }();
  // The widest kernel allowed takes whole vectors; each narrower one what is
  // left, down to the four-lane kernel.
  const uint32_t forced = sForcedLanes.load(std::memory_order_relaxed);
  size_t done = 0;
  // Offsets every plane pointer by at. A null luma plane is left null, so it is still skipped.
  auto from = [&](size_t at) {
    VLPassRun r = whole;
    for (int p = 0; p < 3; ++p) r.source[p] += at, r.start[p] += at;
    for (int p = 0; p < 4; ++p)
      if (r.destination[p]) r.destination[p] += at;
    return r;
  };
  auto part = [&](size_t lanes) {
    // Takes the whole vectors of this width from what is left. For count 45 with all widths
    // available: 16 lanes take 32, 8 lanes take 8 (done 40), 4 lanes take 4 (done 44), which
    // leaves 1 for the padded tail.
    size_t n = (count - done) / lanes * lanes;
    const VLPassRun r = from(done);
    if (lanes == 16) VL_RunPass16(setup, r, n);
    if (lanes == 8) VL_RunPassWide(setup, r, n);
    if (lanes == 4) Kernel4::runSpan(setup, r, n);
    done += n;
  };
  // A forced width of 0, or 16 and up, allows 16 lanes. A forced width from 8 to 15 stops at 8
  // lanes. Any other value runs only the 4-lane kernel.
  if ((forced == 0 || forced >= 16) && VL_PassLanesAvailable(16)) part(16);
  if ((forced == 0 || forced >= 8) && VL_PassLanesAvailable(8)) part(8);
  part(4);
  size_t whole4 = done;
  size_t rest = count - whole4;
  if (rest) {
    // A last partial vector goes through padded copies so nothing past count
    // is read or written.
    float in[3][4] = {}, at[3][4] = {}, out[4][4];
    for (int p = 0; p < 3; ++p)
      for (size_t k = 0; k < rest; ++k) in[p][k] = whole.source[p][whole4 + k], at[p][k] = whole.start[p][whole4 + k];
    VLPassRun pad = whole;
    // When the run does not start from kept values, start must point at the same copy as source.
    // fromKept compares pointers, so separate copies would make the kernel treat the tail as kept.
    for (int p = 0; p < 3; ++p) pad.source[p] = in[p], pad.start[p] = whole.fromKept() ? at[p] : in[p];
    // All four padded planes are written, the luma plane included. The copy back below skips any
    // destination plane that is null.
    for (int p = 0; p < 4; ++p) pad.destination[p] = out[p];
    Kernel4::runSpan(setup, pad, 4);
    for (int p = 0; p < 4; ++p)
      if (whole.destination[p])
        for (size_t k = 0; k < rest; ++k) whole.destination[p][whole4 + k] = out[p][k];
  }
}
