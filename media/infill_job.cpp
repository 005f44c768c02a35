// The infill job's movies: held pattern pictures and the assembled playback
// movie with its linear-timecode sound.

#include "media/infill_job.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/frame_buffer.h"
#include "media/ltc_audio.h"
#include "media/media_internal.h"
#include "media/movie_reader.h"
#include "media/movie_timing.h"
#include "media/movie_writer.h"
#include "media/output_internal.h"
#include "media/output_job.h"
#include "media/timecode_text.h"
#include "platform/file_contents.h"
#include "platform/folders.h"
#include "platform/private_folder.h"
#include "platform/video_output.h"

namespace {

// Each call to QVMediaBuildInfillMovie takes the next value, so two builds in one process get
// different file names.
std::atomic<uint32_t> gInfillCounter{0};

// The pattern's bytes 0xFF, R, G, B as the writer's B, G, R, A.
std::vector<uint8_t> PatternBGRA(const TestPatternImage* p) {
  // The output is packed at width * 4 bytes a row, whatever the pattern's rowBytes is. Input bytes
  // 0xFF, R, G, B come out as B, G, R, 0xFF: the pattern's first byte is dropped and alpha is
  // always opaque.
  std::vector<uint8_t> bgra(size_t(p->width) * p->height * 4);
  for (uint32_t y = 0; y < p->height; ++y)
    for (uint32_t x = 0; x < p->width; ++x) {
      const uint8_t* in = p->pixels + size_t(y) * p->rowBytes + size_t(x) * 4;
      uint8_t* out = &bgra[(size_t(y) * p->width + x) * 4];
      out[0] = in[3], out[1] = in[2], out[2] = in[1], out[3] = 0xFF;
    }
  return bgra;
}

// A 16-bit mono WAVE file of the big-endian linear timecode samples.
bool WriteWave(const std::string& path, const std::vector<uint8_t>& bigEndian, unsigned mode) {
  // The header takes 44 bytes: RIFF with its size, a 16-byte PCM format chunk for one channel of
  // 16 bits at kLTCSampleRate, then the data chunk.
  std::vector<uint8_t> file;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    file.push_back(uint8_t(v));
    file.push_back(uint8_t(v >> 8));
  };
  const uint32_t data = uint32_t(bigEndian.size());
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after its own field: the 36 header bytes from WAVE onward plus
  // the samples.
  put32(36 + data);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  put32(kLTCSampleRate);
  // The byte rate is the sample rate times two bytes a sample, and the block alignment below is
  // two.
  put32(kLTCSampleRate * 2);
  put16(2);
  put16(16);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  put32(data);
  // Each big-endian pair is swapped to WAVE's little-endian order, so 0x12, 0x34 is written as
  // 0x34, 0x12. An odd last byte has no partner and is not written.
  for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) {
    file.push_back(bigEndian[i + 1]);
    file.push_back(bigEndian[i]);
  }
  return PLReplaceFileContents(path.c_str(), file.data(), file.size(), mode) == kQVNoErr;
}

}  // namespace

// Builds a movie of one PNG frame whose single sample lasts count frames. The rate is divided by
// the count by multiplying the denominator: 24/1 at a count of 48 becomes 24/48, one sample of two
// seconds.
QVMediaErr QVMediaBuildInfillMovie(const char* folder, const TestPatternImage* pattern, int32_t rateNumerator,
                                   int32_t rateDenominator, int64_t count, char* outPath, size_t outSize) {
  if (!pattern || !pattern->pixels || !outPath || outSize == 0 || count <= 0 || count > INT32_MAX ||
      rateNumerator <= 0 || rateDenominator <= 0)
    return QVMediaErr_ParameterError;
  QVFileRef fallback{};
  // With no folder given, the file goes into the Documents folder.
  if (!folder) {
    if (PLFindFolder(kPLFolderDocuments, true, &fallback) != kQVNoErr) return QVMediaErr_FileNotFound;
    folder = fallback.path;
  }
  const int n = std::snprintf(outPath, outSize, "%s/ZrnInfillTemp%lu.mov", folder,
                              static_cast<unsigned long>(getpid()) * 1000 + gInfillCounter.fetch_add(1));
  // A result at least outSize long means the name was cut short, so it is refused rather than
  // used.
  if (n <= 0 || size_t(n) >= outSize) return QVMediaErr_ParameterError;
  QVMovieWriterSettings s{};
  s.width = pattern->width;
  s.height = pattern->height;
  // One sample lasting count frames: the rate divided by the count.
  s.rateNumerator = rateNumerator;
  s.rateDenominator = int32_t(int64_t(rateDenominator) * count);
  s.codec = kQVCodecPNG;
  QVMovieWriter* w = nullptr;
  QVMediaErr err = QVMovieWriterOpen(outPath, &s, &w);
  if (err) return err;
  const std::vector<uint8_t> bgra = PatternBGRA(pattern);
  err = QVMovieWriterAddFrame(w, bgra.data(), pattern->width * 4, kQVMovieWriterBGRA8);
  // The writer is abandoned on failure, so a movie without its frame is never finished.
  if (err) {
    QVMovieWriterAbandon(w);
    return err;
  }
  return QVMovieWriterFinish(w);
}

QVMediaErr QVMediaAssembleInfill(QVMediaFileRef** clips, uint32_t clipCount, const QVInfillDevice* device,
                                 const char* path, bool privateFiles) {
  // Both sides of the device picture must lie between 1 and 8192.
  if (!clips || clipCount == 0 || !device || !path || device->width == 0 || device->height == 0 ||
      device->width > 8192 || device->height > 8192)
    return QVMediaErr_ParameterError;
  for (uint32_t i = 0; i < clipCount; ++i)
    if (media::CheckRef(clips[i])) return QVMediaErr_ParameterError;
  uint32_t rate = 0;
  uint8_t drop = 0;
  if (QVMediaErr err = QVMediaGetFrameRate(clips[0], &rate, &drop)) return err;
  // A rate outside 1 to 120 falls back to 24.
  if (rate == 0 || rate > 120) rate = 24;
  // Drop rates run at rate*1000/1001: 30 gives 30000/1001, about 29.97 frames a second.
  const int32_t num = drop ? int32_t(rate) * 1000 : int32_t(rate), den = drop ? 1001 : 1;
  // The timecode rate is in hundredths of a frame a second. At 30 with drop it is 3000 - 3 = 2997,
  // at 60 it is 6000 - 6 = 5994, and at 24 without drop it is 2400.
  const int32_t timecodeRate = drop ? int32_t(rate) * 100 - int32_t(rate) / 10 : int32_t(rate) * 100;

  // The first clip's start as a frame count.
  int64_t saved = 0;
  if (QVMediaErr err = QVMediaGetCurrentFrame(clips[0], &saved)) return err;
  // The first clip's timecode is read at frame 0. The position it had is put back before any error
  // is returned.
  if (QVMediaErr err = QVMediaSetCurrentFrame(clips[0], 0)) return err;
  char text[64] = {};
  const QVMediaErr timecode = QVMediaGetTimecodeText(clips[0], text, sizeof text, 0);
  // The timecode counts as the clip's first frame does; drop-frame counting
  // only where it has a meaning, at 29.97 and 59.94 frames a second (a 29.97
  // clip that counts non-drop stays non-drop).
  const bool dropCounting = !timecode && drop && (rate == 30 || rate == 60) && media::TimecodeCountsDropFrame(clips[0]);
  // The clip's own frame read just above: only a wait on the clip that ran
  // out could refuse it, and the clip then stays at its first frame.
  QVIgnoreStatus(QVMediaSetCurrentFrame(clips[0], saved));
  if (timecode) return timecode;
  const int32_t counting = dropCounting ? kTimecodeDropFrame : kTimecodeNonDrop;
  int64_t leaderTotal = 0;
  // Negative leader counts add nothing.
  for (int64_t frames : device->leaderFrames) leaderTotal += frames > 0 ? frames : 0;
  const int64_t dayFrames = ParseTimecodeText("24:00:00:00", timecodeRate, 0, counting, 0, 0);
  // The start is moved back by the leader so that the clip's first frame keeps its own timecode.
  // For example, 01:00:00:00 at 24 fps with 240 leader frames starts at 00:59:50:00; a start
  // before midnight wraps round by a day.
  int64_t counter = ParseTimecodeText(text, timecodeRate, 0, counting, 0, 0) - leaderTotal;
  while (counter < 0) counter += dayFrames > 0 ? dayFrames : 1;

  // Width and height are rounded down to even numbers, so 1921 becomes 1920.
  const uint32_t W = device->width & ~1u, H = device->height & ~1u;
  QVInfillAudio audio;
  audio.rateNumerator = num;
  audio.rateDenominator = den;
  // The pictures: leader patterns, then the clips.
  std::vector<uint8_t> patternPixels(size_t(W) * H * 4);
  TestPatternImage pattern{patternPixels.data(), W, H, W * 4};
  // Each kind is drawn for the leader segment of the same index.
  const uint32_t kinds[3] = {kPatternStudioBars, kPatternMultiburst, kPatternSweep};
  const std::string wave = std::string(path) + ".ltc.wav";
  QVMovieWriterSettings s{};
  s.width = W;
  s.height = H;
  s.rateNumerator = num;
  s.rateDenominator = den;
  s.codec = kQVCodecJPEG;
  s.timecode = true;
  s.timecodeStart = counter;
  s.timecodeRate = timecodeRate;
  s.timecodeDrop = dropCounting;
  s.fileMode = privateFiles ? 0600 : 0;
  // The sound is known only once the pictures are counted: count first.
  int64_t total = leaderTotal;
  for (uint32_t i = 0; i < clipCount; ++i) {
    int64_t frames = 0;
    if (QVMediaErr err = QVMediaGetFrameCount(clips[i], &frames)) return err;
    total += frames;
  }
  for (int64_t f = 0; f < total; ++f) {
    // Timecode past 24:00:00:00 wraps back to midnight. With no day length found, the INT64_MAX
    // modulus leaves the counter as it is.
    FormatTimecodeText((counter + f) % (dayFrames > 0 ? dayFrames : INT64_MAX), timecodeRate, 0, counting, 0, 0, text,
                       sizeof text);
    if (!QVMediaGenerateInfillAudio(&audio, text, dropCounting)) return QVMediaErr_ParameterError;
  }
  if (!WriteWave(wave, audio.samples, privateFiles ? 0600 : 0666)) return QVMediaErr_ExportFailed;
  s.audioPath = wave.c_str();
  QVMovieWriter* w = nullptr;
  QVMediaErr err = QVMovieWriterOpen(path, &s, &w);
  std::vector<uint8_t> bgra;
  // An error from opening the writer skips the leader and every clip, since each loop runs only
  // while err is clear.
  for (int segment = 0; !err && segment < 3; ++segment) {
    if (device->leaderFrames[segment] <= 0) continue;
    // Each pattern is drawn and converted once, then the same pixels are written for every frame
    // of its segment.
    TestPatternDraw(&pattern, kinds[segment], 1, 0, 1.0);
    bgra = PatternBGRA(&pattern);
    for (int64_t f = 0; !err && f < device->leaderFrames[segment]; ++f)
      err = QVMovieWriterAddFrame(w, bgra.data(), W * 4, kQVMovieWriterBGRA8);
  }
  // This holds one frame of 16-bit RGBA at the device size, W * 8 bytes a row.
  std::vector<uint16_t> wide(size_t(W) * H * 4);
  for (uint32_t i = 0; !err && i < clipCount; ++i) {
    uint32_t cw = 0, ch = 0;
    int64_t frames = 0;
    if ((err = QVMediaGetImageSize(clips[i], &cw, &ch)) || (err = QVMediaGetFrameCount(clips[i], &frames))) break;
    FBFrameStruct* source = nullptr;
    FBFrameStruct* scaled = nullptr;
    FBScaleBuffer temp;
    // The float buffers are made for each clip at its own size and at the device size; a non-zero
    // status from either means no memory.
    if (FBCreateRGBFrameBuffer(cw, ch, &source, kFBPixFormatPlanarFloat) ||
        FBCreateRGBFrameBuffer(W, H, &scaled, kFBPixFormatPlanarFloat))
      err = QVMediaErr_InsufficientMemory;
    for (int64_t f = 0; !err && f < frames; ++f) {
      if (const QVMediaErr read = media::ReadSourceFrame(clips[i], f, source)) {
        err = read;
        break;
      }
      // The four float planes are scaled one at a time from the clip's size to the device's.
      for (uint32_t p = 0; p < 4 && !err; ++p)
        if (!FBScalePicture(kFBScalePlanarF, source->baseAddr + size_t(p) * source->planeBytes, ch, cw,
                            source->rowBytes, scaled->baseAddr + size_t(p) * scaled->planeBytes, H, W,
                            scaled->rowBytes, temp))
          err = QVMediaErr_InsufficientMemory;
      if (err) break;
      media::PlanarToRGB16(scaled, wide.data(), size_t(W) * 8, true);
      err = QVMovieWriterAddFrame(w, wide.data(), W * 8, kQVMovieWriterRGBA16);
    }
    // The buffers are released after every clip, whether it failed or not.
    if (source) FBDisposeFrameBuffer(source);
    if (scaled) FBDisposeFrameBuffer(scaled);
    std::free(temp.data);
  }
  // w is set only when the open succeeded. A failed assembly is abandoned rather than finished.
  if (w) {
    if (err) QVMovieWriterAbandon(w);
    else err = QVMovieWriterFinish(w);
  }
  // The timecode sound file is removed whether the movie was finished or abandoned.
  std::remove(wave.c_str());
  return err;
}

namespace {

// The device kind opened, in the display mode of the record's picture size,
// and begun; ended and closed when it goes.
struct OpenDevice {
  const PLVideoDeviceKind* kind = nullptr;
  PLVideoDevice* device = nullptr;
  bool begun = false;
  ~OpenDevice() {
    // end runs only when begin succeeded, and before close.
    if (begun) kind->end(device);
    if (device) kind->close(device);
  }
  QVMediaErr Open(const PLVideoDeviceKind* k, uint32_t width, uint32_t height) {
    kind = k;
    // A failed open leaves device null, so the destructor does not close it.
    if (kind->open(&device) != kQVNoErr || !device) {
      device = nullptr;
      return QVMediaErr_PlaybackDeviceNotOpen;
    }
    PLVideoDisplayMode modes[32];
    // At most 32 modes are looked at, even if the device reports more; a negative count finds
    // none.
    const int32_t count = kind->displayModes ? std::min<int32_t>(kind->displayModes(device, modes, 32), 32) : 0;
    const PLVideoDisplayMode* mode = nullptr;
    for (int32_t i = 0; i < count && !mode; ++i)
      if (uint32_t(modes[i].width) == width && uint32_t(modes[i].height) == height) mode = &modes[i];
    // When no mode fits, the device stays open here and is closed when the OpenDevice goes.
    if (!mode || kind->setDisplayMode(device, mode->id) != kQVNoErr) return QVMediaErr_PlaybackDisplayModeNotSupported;
    if (kind->begin(device) != kQVNoErr) return QVMediaErr_PlaybackBeginFailed;
    begun = true;
    return QVMediaErr_NoErr;
  }
};

// Plays the movie's frames out to the device at the movie's rate, each
// frame shown when its time since the first has come.
QVMediaErr PlayOut(const char* path, OpenDevice& out) {
  QVMovie* movie = nullptr;
  if (QVMovieOpen(path, &movie) != kQVMovieOpened) return QVMediaErr_FileNotFound;
  const QVMovieInfo* info = QVMovieGetInfo(movie);
  int32_t w = 0, h = 0;
  // The frames are decoded at the device's own size, so the reader does any scaling.
  out.kind->size(out.device, &w, &h);
  // The first sample's duration sets the pace for every frame: 1001 at a scale of 24000 is about
  // 0.0417 s. Without it, 1/24 s is used.
  const double frameSeconds = info->mediaTimeScale > 0 && info->firstSampleDuration > 0
                                  ? double(info->firstSampleDuration) / double(info->mediaTimeScale)
                                  : 1.0 / 24.0;
  QVMediaErr err = w > 0 && h > 0 ? QVMediaErr_NoErr : QVMediaErr_PlaybackBeginFailed;
  // A device with no size gets no buffer and an error, so no frame is decoded.
  std::vector<uint8_t> pixels(err ? 0 : size_t(w) * size_t(h) * 4);
  const auto start = std::chrono::steady_clock::now();
  for (int64_t n = 0; !err && n < info->sampleCount; ++n) {
    if (!QVMovieDecodeFrame(movie, n, pixels.data(), uint32_t(w) * 4, uint32_t(w), uint32_t(h))) {
      err = QVMediaErr_FileNotFound;
      break;
    }
    // The reader gives the word 'BGRA' read big-endian (bytes A, R, G, B);
    // the device takes bytes B, G, R, A.
    for (size_t i = 0; i < pixels.size(); i += 4) {
      std::swap(pixels[i], pixels[i + 3]);
      std::swap(pixels[i + 1], pixels[i + 2]);
    }
    // Each frame waits for its time counted from the start, not from the last frame, so late
    // frames do not push the later ones back. Frame 0 goes out at once.
    std::this_thread::sleep_until(start + std::chrono::duration<double>(frameSeconds * double(n)));
    if (out.kind->showFrame(out.device, pixels.data(), w * 4) != kQVNoErr) err = QVMediaErr_DeviceCommunicationError;
  }
  QVMovieClose(movie);
  return err;
}

}  // namespace

QVMediaErr QVMediaRunInfill(QVMediaFileRef** clips, uint32_t clipCount, const QVInfillDevice* device,
                            const DeckConnection* deck, uint32_t flags, std::string* reason) {
  (void)flags;
  if (!device || !device->enabled || device->kind == 0) return QVMediaErr_PlaybackDeviceNotSupported;
  const PLVideoDeviceKind* kind = PLVideoFindDevice(device->kind);
  if (!kind) return QVMediaErr_PlaybackDeviceNotSupported;
  if (!deck) return QVMediaErr_ParameterError;
  // The graded clip goes into the user's private folder, where no other user
  // can read it or plant a name, under a name nobody can know beforehand.
  std::string folder, why;
  // Any failure from here on is given to the caller in reason, when it asked for one.
  if (PLPrivateFolder(&folder, &why) != kQVNoErr) {
    if (reason) *reason = "the lay-off movie can't be written: " + why;
    return QVMediaErr_ExportFailed;
  }
  unsigned char random[8];
  // All 8 bytes must arrive; a short read is refused like a failed one.
  if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
    if (reason) *reason = "the lay-off movie can't be named in " + folder + ": no random numbers";
    return QVMediaErr_ExportFailed;
  }
  char name[40];
  // The eight random bytes become 16 hex digits. With the slash, prefix and suffix that makes 28
  // characters, which fits in name.
  std::snprintf(name, sizeof name, "/layoff-%02x%02x%02x%02x%02x%02x%02x%02x.mov", random[0], random[1], random[2],
                random[3], random[4], random[5], random[6], random[7]);
  const std::string path = folder + name;
  QVMediaErr err = QVMediaAssembleInfill(clips, clipCount, device, path.c_str(), true);
  // The error's text is added to the movie's path for the caller's reason.
  if (err && reason) {
    char text[256] = {};
    QVMediaGetErrorText(err, nullptr, text, sizeof text);
    *reason = "the lay-off movie " + path + " could not be made: " + text;
  }
  if (!err) {
    // out goes at the end of this block, ending and closing the device before the movie is
    // removed.
    OpenDevice out;
    err = out.Open(kind, device->width, device->height);
    // The deck records from the movie's first frame and holds still on its last.
    if (!err) err = DeckStartRecord(deck);
    if (!err) {
      err = PlayOut(path.c_str(), out);
      // The still is sent even after a failed playout. A playout error still takes the place of
      // the still's.
      const QVMediaErr still = DeckSendStill(deck);
      if (!err) err = still;
    }
  }
  // The movie is removed on every path, including an assembly that failed partway.
  std::remove(path.c_str());
  return err;
}
