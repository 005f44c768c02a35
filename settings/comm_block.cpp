/*
 * Implements the block's shared helpers: the exchange key, byte-order-aware atomic word access,
 * and checked readers of the values the other side writes. CCGet32 and CCSet32 turn each word
 * according to the view's swapped flag, so callers always work in native order. CCReadGeometry
 * validates width, height, row bytes, pixel format and chunk size together. CCBytesNow then bounds
 * the per-chunk byte count by that geometry, so it needs a geometry from a successful
 * CCReadGeometry. Settings are copied whole and then turned word by word.
 */
#include "settings/comm_block.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <sys/random.h>
#include <unistd.h>

#include "core/frame_buffer.h"
#include "platform/byte_order.h"

namespace {

struct FormatSize {
  uint32_t format;
  int32_t bytesPerPixel;
};

// The pixel formats a host frame travels in, and their pixel sizes.
const FormatSize kFrameFormats[] = {
    {kFBPixFormat32ARGB, 4},     {kFBPixFormatBGRA, 4},          {kFBPixFormat16ARGB, 8},
    {kFBPixFormatFloatARGB, 16}, {kFBPixFormatFloatRGBA, 16},    {kFBPixFormatYCbCr8, 4},
    {kFBPixFormatYCbCrFloat, 16}, {kFBPixFormatFloatBGRA, 16},   {kFBPixFormatCV32ARGB, 4},
};

// An unknown format yields 0, which CCReadGeometry treats as invalid geometry.
int32_t bytesPerPixel(uint32_t format) {
  for (const FormatSize& f : kFrameFormats)
    if (f.format == format) return f.bytesPerPixel;
  return 0;
}

// No bounds check here: offsets come from CC_OFFSET, which are 4-aligned header offsets, as the
// atomic word operations require.
uint32_t* wordAt(const CCView& v, size_t offset) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(v.block) + offset);
}

// This process's own key, drawn once from the system's random source (the
// clock, the process and user ids where there is none), mixed with the user
// id, positive and never the old fixed key.
int32_t processKey() {
  // The static lambda runs only once per process, so every call returns the same key.
  static const int32_t key = [] {
    uint64_t seed = 0;
    // A failed or short getrandom falls back to the clock and the process id.
    if (getrandom(&seed, sizeof seed, 0) != ssize_t(sizeof seed))
      seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(getpid()) << 32);
    // Mixing in the effective user id makes equal seeds give different keys for different users;
    // the shifts and multiply spread the bits before the low 31 are kept.
    seed ^= uint64_t(geteuid()) * 0x9E3779B97F4A7C15ull;
    seed ^= seed >> 31;
    seed *= 0xBF58476D1CE4E5B9ull;
    seed ^= seed >> 29;
    uint32_t k = uint32_t(seed) & 0x7FFFFFFFu;
    // Zero and the signature are replaced by a fixed nonzero key.
    if (k == 0 || k == kCCSignature) k = 0x2F3A5C71u;
    return int32_t(k);
  }();
  return key;
}

}  // namespace

int32_t CCExchangeKey() {
  const char* text = std::getenv(kCCKeyVariable);
  if (!text || !*text) return processKey();
  const size_t length = std::strlen(text);
  const char* end = text + length;
  int64_t value = 0;
  std::from_chars_result r{};
  // The length > 2 test sends a bare "0x" to the decimal parse, which rejects it.
  if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    r = std::from_chars(text + 2, end, value, 16);
  } else {
    r = std::from_chars(text, end, value, 10);
  }
  // "0x1F" gives 31. "12ab" fails the parse because the pointer stops early, but having four
  // characters it becomes a four-character code. "-5" and "0" fall through to the process key.
  if (r.ec == std::errc() && r.ptr == end && value > 0 && value <= INT32_MAX) return int32_t(value);
  if (length == 4) {
    const char code[5] = {text[0], text[1], text[2], text[3], '\0'};
    return int32_t(QVFourCC(code));
  }
  return processKey();
}

std::string CCExchangeKeySetting() { return std::string(kCCKeyVariable) + "=" + std::to_string(CCExchangeKey()); }

uint32_t CCGet32(const CCView& v, size_t offset) {
  uint32_t word = __atomic_load_n(wordAt(v, offset), __ATOMIC_ACQUIRE);
  return v.swapped ? QVByteSwap32(word) : word;
}

void CCSet32(const CCView& v, size_t offset, uint32_t value) {
  __atomic_store_n(wordAt(v, offset), v.swapped ? QVByteSwap32(value) : value, __ATOMIC_RELEASE);
}

bool CCCompareAndSet32(const CCView& v, size_t offset, uint32_t expected, uint32_t value) {
  // The expected value is turned to the stored order, because the compare is on raw bytes.
  uint32_t was = v.swapped ? QVByteSwap32(expected) : expected;
  return __atomic_compare_exchange_n(wordAt(v, offset), &was, v.swapped ? QVByteSwap32(value) : value, false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

void CCTurnWords(void* buffer, size_t byteCount) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  // Any trailing 1 to 3 bytes are left as they are.
  for (size_t i = 0; i + 4 <= byteCount; i += 4) {
    uint32_t w;
    std::memcpy(&w, bytes + i, 4);
    w = QVByteSwap32(w);
    std::memcpy(bytes + i, &w, 4);
  }
}

QVStatus CCReadGeometry(const CCView& v, CCGeometry* g) {
  if (!v.block || !g || v.segmentBytes < kCCAttachBytes) return kQVErrParam;
  CCGeometry out;
  out.width = int32_t(CCGet32(v, CC_OFFSET(width)));
  out.height = int32_t(CCGet32(v, CC_OFFSET(height)));
  out.rowBytes = int32_t(CCGet32(v, CC_OFFSET(rowBytes)));
  out.pixelFormat = CCGet32(v, CC_OFFSET(pixelFormat));
  out.chunkSize = CCGet32(v, CC_OFFSET(chunkSize));
  if (out.width <= 0 || out.height <= 0 || out.rowBytes <= 0) return kQVErrParam;
  const int32_t pixelBytes = bytesPerPixel(out.pixelFormat);
  // For example, width 4 in BGRA (4 bytes) needs rowBytes of at least 16.
  if (pixelBytes == 0 || int64_t(out.width) * pixelBytes > out.rowBytes) return kQVErrParam;
  const uint64_t frameBytes = uint64_t(out.rowBytes) * uint64_t(out.height);
  if (frameBytes > uint64_t(INT32_MAX)) return kQVErrParam;
  out.frameBytes = size_t(frameBytes);
  out.dataCapacity = v.segmentBytes - kCCFrameDataOffset;
  // With rowBytes 16 and height 2 (frame 32), a chunk of 16 or 32 passes, 24 fails as a partial
  // row, and 48 exceeds the frame.
  if (out.chunkSize == 0 || out.chunkSize % uint32_t(out.rowBytes) != 0 || out.chunkSize > out.dataCapacity ||
      out.chunkSize > out.frameBytes)
    return kQVErrParam;
  *g = out;
  return kQVNoErr;
}

QVStatus CCBytesNow(const CCView& v, const CCGeometry& g, size_t limit, size_t* bytes) {
  // The other side writes this count, so it is bounded here before anyone copies that many bytes.
  const size_t now = CCGet32(v, CC_OFFSET(bytesNow));
  if (now > g.dataCapacity || now > limit || now > g.chunkSize) return kQVErrParam;
  *bytes = now;
  return kQVNoErr;
}

void CCReadSettings(const CCView& v, VL_SettingsStruct* out) {
  std::memcpy(out, &v.block->settings, sizeof *out);
  if (v.swapped) CCTurnWords(out, sizeof *out);
}

void CCWriteSettings(const CCView& v, const VL_SettingsStruct* in) {
  std::memcpy(&v.block->settings, in, sizeof *in);
  // The copy is turned after writing, so the block keeps the byte order the view recorded.
  if (v.swapped) CCTurnWords(&v.block->settings, sizeof *in);
}
