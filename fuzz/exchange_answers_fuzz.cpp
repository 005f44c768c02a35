// The effect's side of the exchange block: the words the grading
// application writes (state, frame request, current time) answered as the
// effect's wait answers them. The first eight bytes set the exchange up (the
// frame's width, height and row padding, the room for a chunk behind the
// block's header, the host layer's shape: the frame's, half its height (two
// fields), another size or none, the field order, the deep-pixel flag); every
// further twelve bytes are one write of the three words, then one answer.
// The block's words may choose only what is sent: every chunk must be the
// frame copy's next bytes within the room, the counts must add up, and each
// request must be answered.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_interface.h"
#include "plugin/ui_exchange.h"

namespace {

constexpr size_t kSetupBytes = 8;
constexpr size_t kStepBytes = 12;

// The host's input layer, drawn from the time it is checked out at, so a
// chunk shows which frame it came from.
struct FakeLayer {
  int32_t width = 0, height = 0, rowBytes = 0;
  bool deep = false;
  bool present = true;
  std::vector<uint8_t> pixels;
  int checkedOut = 0;
};
FakeLayer gLayer;

HIError checkout(HIEffectRef, int32_t index, int32_t time, int32_t, uint32_t, HIParamDef* result) {
  if (index != 0 || !gLayer.present) return kHIErrBadCallbackParam;
  gLayer.pixels.assign(size_t(gLayer.rowBytes) * size_t(gLayer.height), uint8_t(time));
  *result = HIParamDef{};
  HIWorld& w = result->u.layer;
  w.width = gLayer.width;
  w.height = gLayer.height;
  w.row_bytes = gLayer.rowBytes;
  w.flags = gLayer.deep ? kHIWorldFlagDeep : 0;
  w.data = gLayer.pixels.data();
  ++gLayer.checkedOut;
  return kHINoErr;
}

HIError checkin(HIEffectRef, HIParamDef*) {
  if (--gLayer.checkedOut < 0) __builtin_trap();
  return kHINoErr;
}

const HIUtilityCallbacks kUtils = [] {
  HIUtilityCallbacks u{};
  u.checkout_param = checkout;
  u.checkin_param = checkin;
  return u;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetupBytes) return 0;
  UIHExchange x;
  x.width = 1 + data[0] % 64;
  x.height = 1 + data[1] % 48;
  const int32_t bytesPerPixel = (data[5] & 4) ? 8 : 4;
  x.rowBytes = x.width * bytesPerPixel + (data[2] % 4) * 4;
  x.timeStep = 100;
  x.timeScale = 2400;
  x.frameBytes = size_t(x.rowBytes) * size_t(x.height);
  const size_t room = 1 + (size_t(data[3]) | size_t(data[4]) << 8) % 4096;
  x.chunkSize = uint32_t(room);
  gLayer = FakeLayer{};
  gLayer.present = (data[5] & 3) != 3;
  gLayer.width = x.width;
  gLayer.height = (data[5] & 3) == 1 ? (x.height + 1) / 2 : (data[5] & 3) == 2 ? x.height + 1 : x.height;
  gLayer.deep = (data[5] & 4) != 0;
  gLayer.rowBytes = gLayer.width * bytesPerPixel + (data[6] % 4) * 4;
  HIInData in{};
  in.utils = &kUtils;
  in.field = data[7] % 3;
  x.in = &in;

  // Whole words, as a mapping is.
  const size_t segmentBytes = kCCFrameDataOffset + room;
  std::vector<uint32_t> segment((segmentBytes + 3) / 4, 0);
  x.view = CCView{reinterpret_cast<CCUIComm*>(segment.data()), segmentBytes, false};

  for (size_t at = kSetupBytes; at + kStepBytes <= size; at += kStepBytes) {
    uint32_t words[3];
    std::memcpy(words, data + at, sizeof words);
    CCSet32(x.view, CC_OFFSET(state), words[0]);
    CCSet32(x.view, CC_OFFSET(frameRequest), words[1]);
    CCSet32(x.view, CC_OFFSET(currentTime), words[2]);
    const bool posted = UIH_AnswerApplication(&x);

    if (gLayer.checkedOut != 0) __builtin_trap();
    if (x.readPosition + x.toSend != x.frame.size()) __builtin_trap();
    const uint32_t state = CCGet32(x.view, CC_OFFSET(state));
    if (words[0] == kCCStateWantChunk && state != (posted ? kCCStateChunkReady : kCCStateWorking)) __builtin_trap();
    if (words[0] != kCCStateWantChunk && (posted || state != words[0])) __builtin_trap();
    bool madeFrame = false;
    if (words[1] >= kCCRequestFrame) {
      if (CCGet32(x.view, CC_OFFSET(frameRequest)) != kCCRequestAnswered) __builtin_trap();
      const uint32_t answer = CCGet32(x.view, CC_OFFSET(frameAnswer));
      if (answer != kCCAnswerNone && answer != kCCAnswerFrame) __builtin_trap();
      madeFrame = answer == kCCAnswerFrame;
      if (madeFrame && (words[1] != kCCRequestFrame || x.frame.size() != x.frameBytes)) __builtin_trap();
    }
    // The chunk behind the header is the frame copy's bytes sent last.
    if (posted || madeFrame) {
      const size_t now = CCGet32(x.view, CC_OFFSET(bytesNow));
      if (now > room || now > x.readPosition || CCGet32(x.view, CC_OFFSET(bytesToSend)) != x.toSend) __builtin_trap();
      if (std::memcmp(x.view.block->frameData, x.frame.data() + x.readPosition - now, now) != 0) __builtin_trap();
    }
  }
  return 0;
}
