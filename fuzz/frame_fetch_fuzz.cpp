// Frames fetched as the viewer and the output jobs fetch them: through the
// frame cache into planar float and 8-bit buffers, at the picture's own size
// and scaled. The first byte picks the kind (a DPX or Cineon still, or a
// two-frame sequence of either, whose second file is the first cut short by
// the second byte's count of bytes), whether the second frame's file is
// removed once opened, and which reference is asked first; the rest is the
// file. The file is opened twice, once cacheable and once not, and every
// frame, pixel format and size fetched from both, twice from the cacheable
// one: a second fetch (a cache hit, the DPX words decoded again) gives the
// bits of the first, the reference that keeps nothing (the file read
// straight into the buffer) gives them too, a fetched frame is held by the
// cache, the buffer keeps its geometry, and a failed load says why while a
// good one clears that.
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/frame_buffer.h"
#include "fuzz/media_started.h"
#include "media/frame_cache.h"
#include "media/media_file.h"

namespace {

// Frames past this many pixels are a question of memory, not of reading.
constexpr uint64_t kMaxPixels = uint64_t(2048) * 1080;

enum : uint8_t {
  kCineon = 0x1,       // a Cineon file, else a DPX
  kSequence = 0x2,     // two numbered files, else one
  kSecondGone = 0x4,   // the sequence's second file removed once opened
  kUncachedFirst = 0x8,  // the reference that keeps nothing fetches first
};

const uint32_t kFormats[] = {kFBPixFormatPlanarFloat, kFBPixFormatBGRA, kFBPixFormat32ARGB};

struct Disposer {
  FBFrameStruct* frame = nullptr;
  ~Disposer() { FBDisposeFrameBuffer(frame); }
};

// The buffer is still the one made: the fetch fills it, never reshapes it.
void CheckGeometry(const FBFrameStruct* f, uint32_t width, uint32_t height, uint32_t format, uint32_t rowBytes) {
  if (f->width != width || f->height != height || f->pixelFormat != format || f->rowBytes != rowBytes)
    __builtin_trap();
}

// The pixels two buffers of one geometry were given (four bytes a pixel in
// every format offered, in each plane of the planar one).
bool SamePixels(const FBFrameStruct* a, const FBFrameStruct* b) {
  for (uint32_t p = 0; p < a->planeCount; ++p)
    for (uint32_t y = 0; y < a->height; ++y) {
      const size_t offset = size_t(p) * a->planeBytes + size_t(y) * a->rowBytes;
      if (std::memcmp(a->baseAddr + offset, b->baseAddr + offset, size_t(a->width) * 4) != 0) return false;
    }
  return true;
}

// Why the reference's last load failed; empty when it did not.
std::string Failure(QVMediaFileRef* ref) {
  char text[1400];
  if (QVMediaGetFrameFailure(ref, text, sizeof text) != QVMediaErr_NoErr) __builtin_trap();
  return text;
}

bool LoadFailure(QVMediaErr err) {
  return err == QVMediaErr_MediaTooShort || err == QVMediaErr_FileNotFound || err == QVMediaErr_UnsupportedMediaType;
}

// One fetch of the reference's current frame into a fresh buffer; null
// when it fails (checked first for what a failure must say).
FBFrameStruct* Fetch(QVMediaFileRef* ref, uint32_t width, uint32_t height, uint32_t format, QVMediaErr* result) {
  FBFrameStruct* frame = nullptr;
  if (FBCreateRGBFrameBuffer(width, height, &frame, FBPixFormat(format)) != kQVNoErr) {
    *result = QVMediaErr_InsufficientMemory;
    return nullptr;
  }
  const uint32_t rowBytes = frame->rowBytes;
  *result = QVMediaFetchFrame(ref, frame);
  CheckGeometry(frame, width, height, format, rowBytes);
  if (*result == QVMediaErr_NoErr) {
    if (!Failure(ref).empty()) __builtin_trap();
    if (!(ref->flags & kQVMediaNotCacheable) && !QVFrameCacheContains(ref, frame)) __builtin_trap();
    return frame;
  }
  if ((ref->flags & kQVMediaSequence) && LoadFailure(*result) && Failure(ref).empty()) __builtin_trap();
  FBDisposeFrameBuffer(frame);
  return nullptr;
}

void FetchEverything(QVMediaFileRef* cached, QVMediaFileRef* uncached, int64_t last, bool uncachedFirst) {
  uint32_t width = 0, height = 0;
  if (QVMediaGetImageSize(cached, &width, &height) != QVMediaErr_NoErr) __builtin_trap();
  uint32_t otherWidth = (width + 1) / 2, otherHeight = (height + 1) / 2;
  if (otherWidth == width && otherHeight == height) ++otherWidth, ++otherHeight;
  const uint32_t sizes[2][2] = {{width, height}, {otherWidth, otherHeight}};
  for (const int64_t frame : {int64_t(0), last, int64_t(0), last}) {
    for (QVMediaFileRef* ref : {cached, uncached}) {
      if (QVMediaSetCurrentFrame(ref, frame) != QVMediaErr_NoErr) __builtin_trap();
      int64_t current = -1;
      if (QVMediaGetCurrentFrame(ref, &current) != QVMediaErr_NoErr || current != frame) __builtin_trap();
    }
    for (const uint32_t format : kFormats)
      for (const auto& size : sizes) {
        QVMediaErr first = 0, again = 0, plain = 0;
        Disposer a, b, c;
        if (uncachedFirst) c.frame = Fetch(uncached, size[0], size[1], format, &plain);
        a.frame = Fetch(cached, size[0], size[1], format, &first);
        b.frame = Fetch(cached, size[0], size[1], format, &again);
        if (!uncachedFirst) c.frame = Fetch(uncached, size[0], size[1], format, &plain);
        // Held by the cache, the frame comes back as it was delivered.
        if (a.frame && (!b.frame || !SamePixels(a.frame, b.frame))) __builtin_trap();
        // Both references read the same files the same way.
        if (first != plain && first != QVMediaErr_InsufficientMemory && plain != QVMediaErr_InsufficientMemory)
          __builtin_trap();
        if (a.frame && c.frame && !SamePixels(a.frame, c.frame)) __builtin_trap();
      }
    // Drawn small into plain 8-bit pixels, as a thumbnail is.
    uint32_t pixels[12 * 7];
    for (QVMediaFileRef* ref : {cached, uncached})
      (void)QVMediaDrawFrameToPixels(ref, reinterpret_cast<uint8_t*>(pixels), 12, 7, 12 * 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FZStartMedia();
  if (size < 2) return 0;
  const uint8_t mode = data[0], cut = data[1];
  data += 2;
  size -= 2;
  const char* extension = (mode & kCineon) ? "cin" : "dpx";
  const std::string folder = FZScratchFolder() + "/fetch";
  const std::string firstPath = folder + "/frame.0001." + extension;
  const std::string secondPath = folder + "/frame.0002." + extension;
  FZWriteFile(firstPath, data, size);
  if (mode & kSequence) {
    FZWriteFile(secondPath, data, size > cut ? size - cut : 0);
  } else {
    ::unlink(secondPath.c_str());
  }

  QVMediaFileRef *cached = nullptr, *uncached = nullptr;
  if (QVMediaOpenPath(firstPath.c_str(), &cached, 0) != QVMediaErr_NoErr) return 0;
  uint32_t width = 0, height = 0;
  int64_t count = 0;
  if (QVMediaGetImageSize(cached, &width, &height) != QVMediaErr_NoErr ||
      QVMediaGetFrameCount(cached, &count) != QVMediaErr_NoErr)
    __builtin_trap();
  if (count < 1 || count > 2 || ((cached->flags & kQVMediaSequence) != 0) != (count == 2)) __builtin_trap();
  if (width == 0 || height == 0 || uint64_t(width) * height > kMaxPixels ||
      QVMediaOpenPath(firstPath.c_str(), &uncached, kQVMediaOpenNotCacheable) != QVMediaErr_NoErr) {
    if (QVMediaCloseFile(&cached) != QVMediaErr_NoErr) __builtin_trap();
    return 0;
  }
  int64_t uncachedCount = 0;
  if (QVMediaGetFrameCount(uncached, &uncachedCount) != QVMediaErr_NoErr || uncachedCount != count) __builtin_trap();
  if ((mode & kSecondGone) && (mode & kSequence)) ::unlink(secondPath.c_str());

  FetchEverything(cached, uncached, count - 1, (mode & kUncachedFirst) != 0);

  // Closing the one that keeps nothing leaves the cache as it was; closing
  // the other empties it.
  if (QVMediaCloseFile(&uncached) != QVMediaErr_NoErr || uncached) __builtin_trap();
  if (QVMediaCloseFile(&cached) != QVMediaErr_NoErr || cached) __builtin_trap();
  const QVFrameCacheStats stats = QVFrameCacheGetStats();
  if (stats.entries != 0 || stats.bytes != 0) __builtin_trap();
  return 0;
}
