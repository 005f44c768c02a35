// The sixteen-lane kernel of the processing pass. This file alone is compiled
// for AVX-512 (F, BW, DQ, VL); the pass calls it only on processors that have
// them. Its operations are lane by lane the same IEEE operations as the
// four-lane kernel's, with no fused multiply-add, the same NaN rule for min
// and max and the same table entries read, so both give identical results.
#include "core/process_pass_internal.h"

#if VELMORA_AVX512_KERNEL && defined(__AVX512F__) && defined(__AVX512DQ__) && !defined(VELMORA_SCALAR_VECTORS)

#include "core/process_pass_stages.h"

#include <immintrin.h>

// Internal linkage throughout, as in the eight-lane kernel: nothing built for
// AVX-512 can stand in for a baseline function of the same name.
namespace {

struct V16 {
  __m512 v;
};
struct Mask16 {
  __mmask16 m;
};
inline V16 operator+(V16 a, V16 b) { return {_mm512_add_ps(a.v, b.v)}; }
inline V16 operator-(V16 a, V16 b) { return {_mm512_sub_ps(a.v, b.v)}; }
inline V16 operator*(V16 a, V16 b) { return {_mm512_mul_ps(a.v, b.v)}; }
inline V16 operator/(V16 a, V16 b) { return {_mm512_div_ps(a.v, b.v)}; }
inline Mask16 operator&(Mask16 a, Mask16 b) { return {__mmask16(a.m & b.m)}; }
// Asked for by the kernel's operation concept; the sixteen-lane stages happen
// not to call it.
[[maybe_unused]] inline Mask16 operator|(Mask16 a, Mask16 b) { return {__mmask16(a.m | b.m)}; }

struct Ops16 {
  using V = V16;
  using Mask = Mask16;
  using Index = __m512i;
  static constexpr size_t kLanes = 16;

  static V vSet(float x) { return {_mm512_set1_ps(x)}; }
  static V vLoad(const float* p) { return {_mm512_loadu_ps(p)}; }
  static void vStore(float* p, V a) { _mm512_storeu_ps(p, a.v); }
  // Every lane of a broadcast holds the same value: one broadcast load.
  static V vConst(const VLBroadcast& b) { return {_mm512_set1_ps(b.lanes[0])}; }
  // min and max return the second operand when either is NaN, as the SSE forms do.
  static V vMin(V a, V b) { return {_mm512_min_ps(a.v, b.v)}; }
  static V vMax(V a, V b) { return {_mm512_max_ps(a.v, b.v)}; }
  static V vSqrt(V a) { return {_mm512_sqrt_ps(a.v)}; }
  static V vAbs(V a) { return {_mm512_andnot_ps(_mm512_set1_ps(-0.0f), a.v)}; }
  static V vCopySign(V m, V s) {
    __m512 sign = _mm512_set1_ps(-0.0f);
    return {_mm512_or_ps(_mm512_andnot_ps(sign, m.v), _mm512_and_ps(sign, s.v))};
  }
  static Mask vGE(V a, V b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GE_OQ)}; }
  static Mask vGT(V a, V b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GT_OQ)}; }
  static Mask vLE(V a, V b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LE_OQ)}; }
  static Mask vLT(V a, V b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)}; }
  static bool vAny(Mask a) { return a.m != 0; }
  static V vSelect(Mask mask, V a, V b) { return {_mm512_mask_blend_ps(mask.m, b.v, a.v)}; }
  // min(1, a) first: it returns a where a is NaN, which truncates to the
  // integer minimum; the integer maximum with 0 then gives 0 for that and
  // for every negative lane, as the float clamp does.
  static Index vIndex(V a) {
    __m512 c = _mm512_min_ps(_mm512_set1_ps(1.0f), a.v);
    return _mm512_max_epi32(_mm512_cvttps_epi32(_mm512_mul_ps(c, _mm512_set1_ps(16384.0f))), _mm512_setzero_si512());
  }
  // The four 32-bit offsets of a quarter of an offset vector: in two 64-bit
  // moves where the processor has 64-bit registers, one extract each
  // elsewhere.
  [[gnu::always_inline]] static void quarterOffsets(__m128i quarter, uint64_t x[4]) {
#if defined(__x86_64__)
    const uint64_t lo = uint64_t(_mm_cvtsi128_si64(quarter)), hi = uint64_t(_mm_extract_epi64(quarter, 1));
    x[0] = lo & 0xFFFFFFFFu, x[1] = lo >> 32, x[2] = hi & 0xFFFFFFFFu, x[3] = hi >> 32;
#else
    x[0] = uint32_t(_mm_cvtsi128_si32(quarter)), x[1] = uint32_t(_mm_extract_epi32(quarter, 1));
    x[2] = uint32_t(_mm_extract_epi32(quarter, 2)), x[3] = uint32_t(_mm_extract_epi32(quarter, 3));
#endif
  }
  // Sixteen single-float loads put together four to a quarter. On the
  // processors this kernel is measured on they cost less in the pass than
  // the gather instruction, whose long fixed sequence keeps the arithmetic
  // around it from overlapping it; the entries read are the same.
  [[gnu::always_inline]] static V vGather(const float* table, Index i) {
    auto four = [&](__m128i quarter) {
      uint64_t x[4];
      quarterOffsets(quarter, x);
      const __m128 low = _mm_unpacklo_ps(_mm_load_ss(table + x[0]), _mm_load_ss(table + x[1]));
      return _mm_movelh_ps(low, _mm_unpacklo_ps(_mm_load_ss(table + x[2]), _mm_load_ss(table + x[3])));
    };
    __m512 r = _mm512_castps128_ps512(four(_mm512_castsi512_si128(i)));
    r = _mm512_insertf32x4(r, four(_mm512_extracti32x4_epi32(i, 1)), 1);
    r = _mm512_insertf32x4(r, four(_mm512_extracti32x4_epi32(i, 2)), 2);
    return {_mm512_insertf32x4(r, four(_mm512_extracti32x4_epi32(i, 3)), 3)};
  }
  // Sixteen packed entries, four to a register (pixels 4k to 4k + 3 in
  // register k), then regrouped by two-source permutes. Each register's four
  // loads take the offsets of one quarter of the offset vector, so few
  // offsets are held at a time.
  [[gnu::always_inline]] static void vGather3(const VLPackedEntry* table, Index i, V out[3]) {
    const __m512i offsets = _mm512_slli_epi32(i, 4);
    const char* base = reinterpret_cast<const char*>(table);
    auto entry = [&](uint64_t offset) { return _mm_load_ps(reinterpret_cast<const float*>(base + size_t(offset))); };
    auto four = [&](__m128i quarter) {
      uint64_t x[4];
      quarterOffsets(quarter, x);
      __m512 r = _mm512_castps128_ps512(entry(x[0]));
      r = _mm512_insertf32x4(r, entry(x[1]), 1);
      r = _mm512_insertf32x4(r, entry(x[2]), 2);
      return _mm512_insertf32x4(r, entry(x[3]), 3);
    };
    const __m512 e0 = four(_mm512_castsi512_si128(offsets)), e1 = four(_mm512_extracti32x4_epi32(offsets, 1)),
                 e2 = four(_mm512_extracti32x4_epi32(offsets, 2)), e3 = four(_mm512_extracti32x4_epi32(offsets, 3));
    // Lane 4a + b of column c is float 4b + c of register a: registers 0
    // and 1 fill the low eight lanes, 2 and 3 the high eight.
    auto column = [&](int c) {
      const __m512i pick = _mm512_add_epi32(
          _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 4, 8, 12, 16, 20, 24, 28), _mm512_set1_epi32(c));
      return V{_mm512_mask_blend_ps(0xFF00, _mm512_permutex2var_ps(e0, pick, e1), _mm512_permutex2var_ps(e2, pick, e3))};
    };
    out[0] = column(0), out[1] = column(1), out[2] = column(2);
  }
};

}  // namespace

void VL_RunPass16(const VLPassSetup& setup, const VLPassRun& run, size_t count) {
  VLPassKernel<Ops16>::runSpan(setup, run, count);
}

#else

void VL_RunPass16(const VLPassSetup&, const VLPassRun&, size_t) {}

#endif
