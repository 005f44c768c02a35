// The sound an output job adds to the movie it wrote: the input is the
// sound's file (the first byte picks its extension, a broadcast WAVE file or
// a movie container read through FFmpeg; the second the start frame and the
// timecode offset), opened as a media reference, described, lined up with a
// clip by timecode, and added to a small movie made once by our own writer.
// A reference has audio exactly when it describes it and lines it up; the
// clip's current frame stays where it was; a movie the sound could not be
// added to is left byte for byte as it was, with nothing beside it, and one
// it was added to still opens with its own picture and frames (the sound
// may have no samples in the movie's span: a track of none is no sound).
#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/media_started.h"
#include "media/media_file.h"
#include "media/movie_timing.h"
#include "media/movie_writer.h"
#include "platform/file_contents.h"

namespace {

const char* const kExtensions[] = {"wav", "mov", "mp4", "mkv", "avi", "m4a", "mxf", "wave"};
constexpr size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

constexpr uint32_t kWidth = 16, kHeight = 8;
constexpr int64_t kFrames = 4;
// More than the movie, with or without the sound added, ever holds.
constexpr size_t kMaxMovieBytes = size_t(64) << 20;

// The job's movie: a few frames of MJPEG at 25 a second with a timecode
// track from 01:00:00:00, written once; its bytes.
std::string MakeMovie(const std::string& path) {
  QVMovieWriterSettings s{};
  s.width = kWidth;
  s.height = kHeight;
  s.rateNumerator = 25;
  s.rateDenominator = 1;
  s.codec = QVFourCC("jpeg");
  s.quality = 512;
  s.threads = 1;
  s.timecode = true;
  s.timecodeStart = 3600 * 25;
  s.timecodeRate = 2500;
  QVMovieWriter* writer = nullptr;
  if (QVMovieWriterOpen(path.c_str(), &s, &writer) != QVMediaErr_NoErr) __builtin_trap();
  std::vector<uint8_t> pixels(kWidth * kHeight * 4);
  for (int64_t f = 0; f < kFrames; ++f) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + f * 40);
    if (QVMovieWriterAddFrame(writer, pixels.data(), kWidth * 4, kQVMovieWriterBGRA8) != QVMediaErr_NoErr)
      __builtin_trap();
  }
  if (QVMovieWriterFinish(writer) != QVMediaErr_NoErr) __builtin_trap();
  std::string bytes;
  if (PLReadFileContents(path.c_str(), kMaxMovieBytes, &bytes) != kQVNoErr || bytes.empty()) __builtin_trap();
  return bytes;
}

// Whether a replacement's temporary file was left in the folder.
bool LeftoversIn(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) __builtin_trap();
  bool found = false;
  while (const dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, kPLTempFilePrefix, std::strlen(kPLTempFilePrefix)) == 0) found = true;
  ::closedir(d);
  return found;
}

struct Model {
  std::string folder;
  std::string bytes;
  QVMediaFileRef* clip;  // the model movie opened, the clip sound is lined up with
  int64_t frames;
};

const Model& TheModel() {
  static const Model model = [] {
    FZStartMedia();
    Model m;
    m.folder = FZScratchFolder() + "/job";
    const std::string clipPath = FZScratchFolder() + "/clip.mov";
    m.bytes = MakeMovie(clipPath);
    m.clip = nullptr;
    if (QVMediaOpenPath(clipPath.c_str(), &m.clip, kQVMediaOpenNotCacheable) != QVMediaErr_NoErr ||
        QVMediaGetFrameCount(m.clip, &m.frames) != QVMediaErr_NoErr || m.frames != kFrames)
      __builtin_trap();
    return m;
  }();
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Model& model = TheModel();
  if (size < 2) return 0;
  const std::string soundPath = FZScratchFolder() + "/sound." + kExtensions[data[0] % kExtensionCount];
  const int64_t startFrame = int8_t(data[1]);
  FZWriteFile(soundPath, data + 2, size - 2);
  QVMediaFileRef* sound = nullptr;
  if (QVMediaOpenPath(soundPath.c_str(), &sound, kQVMediaOpenNotCacheable) != QVMediaErr_NoErr) {
    if (sound) __builtin_trap();
    return 0;
  }

  // Described and lined up exactly when it has audio; the clip keeps its frame.
  const bool audio = QVMediaHasAudio(sound);
  QVMediaAudioInfo info;
  const QVMediaErr described = QVMediaGetAudioInfo(sound, &info);
  if (described != (audio ? QVMediaErr_NoErr : QVMediaErr_MediaHasNoAudio)) __builtin_trap();
  static QVMediaFormatInfo format;
  if (QVMediaGetFormatInfo(sound, &format) == QVMediaErr_NoErr && bool(format.hasAudio) != audio) __builtin_trap();
  const int64_t clipFrame = data[0] % model.frames;
  if (QVMediaSetCurrentFrame(model.clip, clipFrame) != QVMediaErr_NoErr) __builtin_trap();
  int64_t start = 0;
  const QVMediaErr aligned = QVMediaAlignAudioByTimecode(model.clip, sound, startFrame, &start);
  if (aligned != (audio ? QVMediaErr_NoErr : QVMediaErr_MediaHasNoAudio)) __builtin_trap();
  int64_t current = -1;
  if (QVMediaGetCurrentFrame(model.clip, &current) != QVMediaErr_NoErr || current != clipFrame) __builtin_trap();

  // Added to a fresh copy of the job's movie.
  const std::string moviePath = model.folder + "/out.mov";
  FZWriteFile(moviePath, reinterpret_cast<const uint8_t*>(model.bytes.data()), model.bytes.size());
  const QVMediaErr added = QVMediaAddAudioToMovie(sound, moviePath.c_str(), startFrame);
  if (!audio && added != QVMediaErr_MediaHasNoAudio) __builtin_trap();
  if (QVMediaCloseFile(&sound) != QVMediaErr_NoErr) __builtin_trap();
  if (LeftoversIn(model.folder)) __builtin_trap();
  if (added != QVMediaErr_NoErr) {
    std::string now;
    if (PLReadFileContents(moviePath.c_str(), kMaxMovieBytes, &now) != kQVNoErr || now != model.bytes) __builtin_trap();
    return 0;
  }
  QVMediaFileRef* movie = nullptr;
  if (QVMediaOpenPath(moviePath.c_str(), &movie, kQVMediaOpenNotCacheable) != QVMediaErr_NoErr) __builtin_trap();
  uint32_t width = 0, height = 0;
  int64_t frames = 0;
  if (!QVMediaHasVideo(movie) ||
      QVMediaGetImageSize(movie, &width, &height) != QVMediaErr_NoErr || width != kWidth || height != kHeight ||
      QVMediaGetFrameCount(movie, &frames) != QVMediaErr_NoErr || frames != model.frames)
    __builtin_trap();
  if (QVMediaCloseFile(&movie) != QVMediaErr_NoErr) __builtin_trap();
  return 0;
}
