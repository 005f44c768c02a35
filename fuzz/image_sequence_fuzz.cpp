// Image sequences as the media library finds them: the input is a list of
// file names, one a line, made in an empty folder as copies (hard links) of
// one small DPX frame; the first is opened as a viewer opens a still, the
// sequence around it found, and its first, middle and last frames loaded.
// A sequence never counts more frames than there are files, nor fewer than
// two.
#include <unistd.h>

#include <string>
#include <vector>

#include "core/frame_buffer.h"
#include "fuzz/fuzz_support.h"
#include "media/dpx_header.h"
#include "media/frame_cache.h"
#include "media/media_file.h"
#include "platform/file_ref.h"

namespace {

constexpr size_t kMaxNames = 48;
constexpr size_t kMaxNameBytes = 200;

// The frame every name is a link to, written once by our own DPX writer.
std::string ModelFrame() {
  const std::string folder = FZScratchFolder();
  FBFrameStruct* frame = nullptr;
  if (FBCreateRGBFrameBuffer(4, 2, &frame, kFBPixFormatFloatRGBA) != kQVNoErr) __builtin_trap();
  DPXHeaderInfo info{};
  info.width = 4;
  info.height = 2;
  info.elementCount = 1;
  info.frameRate = 24;
  const DPXWriteParams params{10, 50, 0, 1.0f, false, 1023, 0};
  if (DPXCreateFile(folder.c_str(), "model.dpx", &info, frame, &params) != kQVNoErr) __builtin_trap();
  FBDisposeFrameBuffer(frame);
  return folder + "/model.dpx";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string model = [] {
    FZQuietAlerts();
    if (QVMediaInitialize() != QVMediaErr_NoErr) __builtin_trap();
    return ModelFrame();
  }();
  static const std::string folder = [] {
    const std::string f = FZScratchFolder() + "/sequence";
    if (PLCreateFolders(f.c_str()) != kQVNoErr) __builtin_trap();
    return f;
  }();

  // The names: no slashes or NULs, neither "." nor "..", each made once.
  std::vector<std::string> made;
  std::string name;
  for (size_t i = 0; i <= size && made.size() < kMaxNames; ++i) {
    const char c = i < size ? char(data[i]) : '\n';
    if (c != '\n') {
      if (name.size() < kMaxNameBytes) name += (c == '/' || c == '\0') ? '_' : c;
      continue;
    }
    const std::string path = folder + "/" + name;
    if (!name.empty() && name != "." && name != ".." && ::link(model.c_str(), path.c_str()) == 0) made.push_back(path);
    name.clear();
  }

  if (!made.empty()) {
    QVMediaFileRef* ref = nullptr;
    if (QVMediaOpenPath(made[0].c_str(), &ref, kQVMediaOpenNotCacheable) == QVMediaErr_NoErr) {
      int64_t count = 0;
      if (QVMediaGetFrameCount(ref, &count) != QVMediaErr_NoErr || count < 0) __builtin_trap();
      // A name of a movie's kind opens through the movie reader, which may
      // count no frames in a still; a sequence has two or more, each a file.
      const bool sequence = (ref->flags & kQVMediaSequence) != 0;
      if (sequence && (count < 2 || uint64_t(count) > made.size())) __builtin_trap();
      for (const int64_t frame : {int64_t(0), count / 2, count - 1}) {
        if (frame < 0 || frame >= count) continue;
        if (QVMediaSetCurrentFrame(ref, frame) != QVMediaErr_NoErr) __builtin_trap();
        QVIgnoreStatus(QVMediaLoadFrame(ref));  // a frame named but not a DPX is shown as it was
      }
      if (QVMediaCloseFile(&ref) != QVMediaErr_NoErr) __builtin_trap();
    }
  }
  for (const std::string& path : made) ::unlink(path.c_str());
  return 0;
}
