// Movies and stills as the media library opens them: the first byte picks
// the file's extension (which picks the reader), the rest is the file. What
// opens is asked its geometry and format, and its first and last frames
// are loaded as a viewer would show them.
#include <cstdint>
#include <string>

#include "fuzz/media_started.h"
#include "media/frame_cache.h"
#include "media/media_file.h"

namespace {

const char* const kExtensions[] = {"mov", "mp4", "avi", "mkv", "mxf", "m4v", "png", "jpg",
                                   "tif", "bmp", "tga", "psd", "sgi", "jp2", "exr", "dpx",
                                   "cin", "wav", "zrx", "pct", "pnt", "qt",  "pdf"};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

// Frames past this many pixels are a question of memory, not of reading.
constexpr uint64_t kMaxPixels = uint64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FZStartMedia();
  if (size < 1) return 0;
  const std::string name = std::string("clip.") + kExtensions[data[0] % kExtensionCount];
  const std::string path = FZWriteScratchFile(name.c_str(), data + 1, size - 1);

  QVMediaFileRef* ref = nullptr;
  if (QVMediaOpenPath(path.c_str(), &ref, kQVMediaOpenSingleImage | kQVMediaOpenNotCacheable) != QVMediaErr_NoErr) {
    if (ref != nullptr) __builtin_trap();
    return 0;
  }
  if (!QVMediaIsValidRef(ref)) __builtin_trap();
  static QVMediaFormatInfo info;
  QVIgnoreStatus(QVMediaGetFormatInfo(ref, &info));  // the text and numbers a viewer shows
  uint32_t width = 0, height = 0;
  int64_t count = 0;
  if (QVMediaHasVideo(ref) && QVMediaGetImageSize(ref, &width, &height) == QVMediaErr_NoErr &&
      QVMediaGetFrameCount(ref, &count) == QVMediaErr_NoErr && uint64_t(width) * height <= kMaxPixels) {
    for (const int64_t frame : {int64_t(0), count - 1}) {
      if (frame < 0 || QVMediaSetCurrentFrame(ref, frame) != QVMediaErr_NoErr) continue;
      QVIgnoreStatus(QVMediaLoadFrame(ref));  // a frame that cannot be decoded is shown as it was
    }
  }
  if (QVMediaCloseFile(&ref) != QVMediaErr_NoErr || ref != nullptr) __builtin_trap();
  return 0;
}
