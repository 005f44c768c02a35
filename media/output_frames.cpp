// The frames and pixel buffers of output jobs, kept from one job for the
// next. A 2K movie job works in about 250 MB of frames and read buffers;
// made anew for every job, each of their pages is faulted in and cleared on
// first touch (about 60 ms of processor time, much of it before the first
// frame on the job's own thread) and unmapped at the end. A job of the same
// sizes takes them back warm. The keep holds at most kKeepBytes, the
// oldest going first, and QVMediaReleaseOutputFrames empties it. The
// scaler's buffers (about 25 MB for 2K into HD) are kept the same way: one
// set that every job scales with, in turn; so are the buffers of the
// pictures movies are encoded from (picture_buffers.cpp).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "media/output_internal.h"
#include "media/picture_buffers.h"

namespace media {

namespace {

constexpr size_t kKeepBytes = size_t(512) << 20;

struct Kept {
  FBFrameStruct* frame = nullptr;  // or, when null, the bytes
  std::vector<uint8_t> bytes;
  size_t Size() const { return frame ? size_t(frame->planeCount) * frame->planeBytes : bytes.capacity(); }
};

struct Keep {
  std::mutex lock;
  std::deque<Kept> items;  // oldest first
  size_t bytes = 0;
};

Keep& TheKeep() {
  static Keep* keep = new Keep;  // never destroyed: jobs may end after static destruction began
  return *keep;
}

bool Fits(const Kept& k, uint32_t width, uint32_t height) {
  return k.frame && k.frame->width == width && k.frame->height == height;
}

// Adds the item, and hands back in `dropped` the oldest ones past the limit
// (freed by the caller, outside the lock).
void Add(Kept item, std::deque<Kept>* dropped) {
  Keep& keep = TheKeep();
  std::lock_guard<std::mutex> hold(keep.lock);
  keep.bytes += item.Size();
  keep.items.push_back(std::move(item));
  while (keep.bytes > kKeepBytes && !keep.items.empty()) {
    keep.bytes -= keep.items.front().Size();
    dropped->push_back(std::move(keep.items.front()));
    keep.items.pop_front();
  }
}

void Free(std::deque<Kept>* items) {
  for (Kept& k : *items)
    if (k.frame) FBDisposeFrameBuffer(k.frame);
  items->clear();
}

// Black everywhere but the area, in which the colour planes keep their bytes.
void BlackenAround(FBFrameStruct* f, const OutputArea& area) {
  const uint32_t top = std::min(area.top, f->height), bottom = std::min(area.top + area.height, f->height);
  const size_t left = size_t(std::min(area.left, f->width)) * sizeof(float);
  const size_t right = size_t(std::min(area.left + area.width, f->width)) * sizeof(float);
  for (uint32_t p = 0; p < f->planeCount; ++p) {
    uint8_t* plane = f->baseAddr + size_t(p) * f->planeBytes;
    if (p >= 3) {
      std::memset(plane, 0, f->planeBytes);
      continue;
    }
    std::memset(plane, 0, size_t(top) * f->rowBytes);
    for (uint32_t y = top; y < bottom; ++y) {
      uint8_t* row = plane + size_t(y) * f->rowBytes;
      std::memset(row, 0, left);
      std::memset(row + right, 0, f->rowBytes - right);
    }
    std::memset(plane + size_t(bottom) * f->rowBytes, 0, f->planeBytes - size_t(bottom) * f->rowBytes);
  }
}

}  // namespace

FBFrameStruct* TakeOutputFrame(uint32_t width, uint32_t height, bool black, const OutputArea* rewritten) {
  FBFrameStruct* frame = nullptr;
  {
    Keep& keep = TheKeep();
    std::lock_guard<std::mutex> hold(keep.lock);
    auto it = std::find_if(keep.items.begin(), keep.items.end(), [&](const Kept& k) { return Fits(k, width, height); });
    if (it != keep.items.end()) {
      frame = it->frame;
      keep.bytes -= it->Size();
      keep.items.erase(it);
    }
  }
  if (frame) {
    // A new frame is all zero bytes (black); a kept one holds its last job's pixels.
    if (black && rewritten)
      BlackenAround(frame, *rewritten);
    else if (black)
      std::memset(frame->baseAddr, 0, size_t(frame->planeCount) * frame->planeBytes);
    return frame;
  }
  if (FBCreateRGBFrameBuffer(width, height, &frame, kFBPixFormatPlanarFloat) != kQVNoErr) return nullptr;
  return frame;
}

void GiveOutputFrame(FBFrameStruct* frame) {
  if (!frame) return;
  if (frame->pixelFormat != kFBPixFormatPlanarFloat || (frame->flags & kFBFlagNotOwned)) {
    FBDisposeFrameBuffer(frame);
    return;
  }
  Kept item;
  item.frame = frame;
  std::deque<Kept> dropped;
  Add(std::move(item), &dropped);
  Free(&dropped);
}

std::vector<uint8_t> TakeOutputBytes(size_t size) {
  Keep& keep = TheKeep();
  std::lock_guard<std::mutex> hold(keep.lock);
  auto it = std::find_if(keep.items.begin(), keep.items.end(),
                         [&](const Kept& k) { return !k.frame && k.bytes.size() == size; });
  if (it == keep.items.end()) return {};
  std::vector<uint8_t> bytes = std::move(it->bytes);
  keep.bytes -= bytes.capacity();
  keep.items.erase(it);
  return bytes;
}

void GiveOutputBytes(std::vector<uint8_t>&& bytes) {
  if (bytes.empty()) return;
  Kept item;
  item.bytes = std::move(bytes);
  std::deque<Kept> dropped;
  Add(std::move(item), &dropped);
  Free(&dropped);
}

FBScaleBuffer* OutputScaleBuffers() {
  static FBScaleBuffer* buffers = new FBScaleBuffer[3];  // never destroyed, as the keep
  return buffers;
}

}  // namespace media

void QVMediaReleaseOutputFrames() {
  media::ReleasePictureBuffers();
  FBScaleBuffer* scale = media::OutputScaleBuffers();
  {
    std::scoped_lock hold(scale[0].lock, scale[1].lock, scale[2].lock);
    for (int k = 0; k < 3; ++k) {
      std::free(scale[k].data);
      scale[k].data = nullptr;
      scale[k].size = 0;
    }
  }
  std::deque<media::Kept> all;
  {
    media::Keep& keep = media::TheKeep();
    std::lock_guard<std::mutex> hold(keep.lock);
    all.swap(keep.items);
    keep.bytes = 0;
  }
  media::Free(&all);
}
