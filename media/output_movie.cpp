// The movie generator and the device export. A movie job encodes every
// output frame with the codec its settings name into a movie beside the
// output file, with a timecode track starting at the source's first
// timecode and the source's audio trimmed to the picture. The device job
// renders a movie first (MJPEG, at high quality, under a temporary name in
// the output folder) and then transcodes it to H.264 in an MP4 file; the
// temporary movie is removed whatever the outcome.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/task_pool.h"
#include "media/media_events.h"
#include "media/media_internal.h"
#include "media/movie_reader.h"
#include "media/movie_timing.h"
#include "media/movie_writer.h"
#include "media/output_internal.h"
#include "media/progress_protocol.h"
#include "media/timecode_text.h"
#include "platform/file_ref.h"
#include "platform/main_thread.h"

namespace {

// The output's frame rate as a fraction: the settings' whole rate (or the
// source's), over 1001 with the drop-rate flag. The source's failure to
// give its rate is returned.
QVMediaErr OutputRate(const QVOutputWriteSettings& w, const media::OutputRender& r, int32_t* numerator,
                      int32_t* denominator) {
  uint32_t rate = w.frameRate;
  uint8_t drop = w.dropRate;
  if (rate == 0 && r.clip) {
    QVOutputClipWholeRate(r.clip->rate100, &rate, &drop);
  } else if (rate == 0) {
    uint8_t sourceDrop = 0;
    if (QVMediaErr err = QVMediaGetFrameRate(r.source, &rate, &sourceDrop)) return err;
    drop = sourceDrop;
  }
  if (rate == 0 || rate > 1000) rate = 24;
  *numerator = drop ? int32_t(rate) * 1000 : int32_t(rate);
  *denominator = drop ? 1001 : 1;
  return QVMediaErr_NoErr;
}

// The source's first timecode as a frame counter with its rate and counting;
// the source's failure to give them is returned.
QVMediaErr SourceTimecode(const media::OutputRender& r, QVMovieWriterSettings* s) {
  s->timecode = true;
  s->timecodeDrop = false;
  if (const QVOutputClip* clip = r.clip) {
    s->timecodeStart = clip->timecodeStart;
    s->timecodeRate = int32_t(clip->rate100 > 0 ? clip->rate100 : 2400);
    s->timecodeDrop = clip->dropFrame != 0;
    return QVMediaErr_NoErr;
  }
  QVMediaFileRef* source = r.source;
  {
    media::RefLock lock(source);
    if (lock.held() && (source->flags & kQVMediaMovie) && (source->flags & kQVMediaHasTimecodeTrack)) {
      const QVMovieInfo* info = QVMovieGetInfo(source->movie);
      s->timecodeStart = info->timecodeStart;
      s->timecodeRate = int32_t(info->timecodeQuanta * 100);
      s->timecodeDrop = info->timecodeDrop;
      return QVMediaErr_NoErr;
    }
  }
  uint32_t rate = 0;
  uint8_t drop = 0;
  if (QVMediaErr err = QVMediaGetFrameRate(source, &rate, &drop)) return err;
  if (rate == 0) rate = 24;
  int64_t saved = 0;
  if (QVMediaErr err = QVMediaGetCurrentFrame(source, &saved)) return err;
  char text[64] = {};
  QVMediaErr read = QVMediaSetCurrentFrame(source, 0);
  if (!read) read = QVMediaGetTimecodeText(source, text, sizeof text, kTimecodeModeTimecode);
  // The source's own frame read just above: only a wait on the source that
  // ran out could refuse it, and the job reads each frame by its number.
  QVIgnoreStatus(QVMediaSetCurrentFrame(source, saved));
  if (read) return read;
  long h = 0, m = 0, sec = 0, f = 0;
  if (std::sscanf(text, "%2ld:%2ld:%2ld:%2ld", &h, &m, &sec, &f) != 4) h = m = sec = f = 0;
  s->timecodeStart = ((h * 60 + m) * 60 + sec) * int64_t(rate) + f;
  s->timecodeRate = int32_t(rate * 100);
  return QVMediaErr_NoErr;
}

bool FolderExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

struct SaveRequest {
  QVOutputJobParams* params;
  QVMediaExportState* state;
  int32_t status;
};

// The output file's path: from the save dialog on the main thread, or the record.
QVMediaErr MovieDestination(QVOutputJobParams* params, QVMediaExportState* state, std::string* path) {
  if (params->flags & kQVOutputAskLocation) {
    SaveRequest request{params, state, 0};
    PLCallOnMainThread(
        [](void* p) -> void* {
          auto* r = static_cast<SaveRequest*>(p);
          r->status = QVMediaRequestSaveFile(r->params, r->state);
          return nullptr;
        },
        &request);
    if (request.status != 0) return QVMediaErr_UserCanceledErr;
    media::OutputLocationChosen(params);
  }
  const QVFileRef* folder = params->outputFolder.ref;
  if (!folder) return QVMediaErr_ParameterError;
  if (!params->outputName[0] || !std::memchr(params->outputName, 0, sizeof params->outputName) ||
      std::strchr(params->outputName, '/'))
    return QVMediaErr_ParameterError;
  if (!FolderExists(folder->path)) return QVMediaErr_FileNotFound;
  *path = std::string(folder->path) + "/" + params->outputName;
  // The source is never written over: it would be read and replaced at once.
  const QVFileRef* source = params->source.ref;
  struct stat in, out;
  if (source && ::stat(source->path, &in) == 0 && ::stat(path->c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino) {
    media::NoteOutputRefusal(params, *path, "it is the clip being rendered; choose another name");
    return QVMediaErr_ExportFailed;
  }
  QVOutputRemoveLeftFiles(folder->path, nullptr);
  return QVMediaErr_NoErr;
}

// Threads that share the encoding thread's placing and converting of a
// frame: the parts of a scale or of a picture's bands go to whichever of
// the threads is free, so a frame is placed and converted in a fraction of
// one thread's time while the job keeps the task pool busy with the next.
class BandHelpers {
 public:
  explicit BandHelpers(uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
      try {
        threads_.emplace_back([this] { Run(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those there are (maybe none) share the parts
      }
    }
  }
  ~BandHelpers() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      changed_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
  }
  BandHelpers(const BandHelpers&) = delete;
  BandHelpers& operator=(const BandHelpers&) = delete;

  // The movie writer's and the placing's part runner: the calling thread
  // and the helpers take parts in turn until none is left.
  static void RunParts(void* helpers, QVMovieWriterPart part, void* work, uint32_t parts) {
    auto* h = static_cast<BandHelpers*>(helpers);
    Share share{part, work, parts};
    if (!h->threads_.empty()) {
      std::lock_guard<std::mutex> hold(h->lock_);
      h->share_ = &share;
      ++h->generation_;
      h->changed_.notify_all();
    }
    TakeParts(&share);
    std::unique_lock<std::mutex> hold(h->lock_);
    // Helpers that have not joined the share by now stay out of it.
    h->share_ = nullptr;
    h->changed_.wait(hold, [&] { return h->busy_ == 0; });
  }

 private:
  struct Share {
    QVMovieWriterPart part;
    void* work;
    uint32_t parts;
    std::atomic<uint32_t> next{0};
  };

  static void TakeParts(Share* share) {
    for (uint32_t k = share->next++; k < share->parts; k = share->next++) share->part(share->work, k, share->parts);
  }

  void Run() {
    uint64_t joined = 0;  // the last share this helper took part in
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [&] { return stop_ || (share_ && generation_ != joined); });
      if (stop_) return;
      Share* share = share_;
      joined = generation_;
      ++busy_;
      hold.unlock();
      TakeParts(share);
      hold.lock();
      --busy_;
      changed_.notify_all();
    }
  }

  Share* share_ = nullptr;   // parts open to the helpers
  uint64_t generation_ = 0;  // shares offered so far
  uint32_t busy_ = 0;        // helpers taking parts of the share
  bool stop_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
};

// Encoding on its own thread. The job hands over each frame it has read and
// processed and gets back another to read the next one into, while this
// thread places the frame into the output (scaling it, with its helpers),
// converts the output to the encoder's layout and compresses it. A frame
// provider's frames (and a job's frames already at the output's size) are
// the output frames themselves, converted as they come. The frame handed
// over is free again once placed (or converted), so with a spare frame the
// job reads and processes one frame while this thread places the other.
class EncodeStage {
 public:
  // place: the job whose frames are placed into `output` before they are
  // converted; null when the frames handed are converted as they are.
  // spare: a second frame like the ones handed; null when none could be
  // had, and then each frame comes back once this thread is done with it.
  // The stage owns output and spare.
  EncodeStage(QVMovieWriter* writer, const media::OutputRender* place, FBFrameStruct* output, FBFrameStruct* spare)
      : writer_(writer), place_(place), output_(output), helpers_(std::max<uint32_t>(gNumProcessors / 2, 1)) {
    free_.reserve(2);
    if (spare) free_.push_back(spare);
    result_ = QVMovieWriterNewPicture(writer, &picture_);
    if (!result_ && place_ && !output_) result_ = QVMediaErr_InsufficientMemory;
    if (!result_) thread_ = std::thread([this] { Run(); });
  }
  ~EncodeStage() {
    // The result was taken by the caller's own Finish, or the stage is
    // abandoned on a failure the caller already returns.
    QVIgnoreStatus(Finish());
    QVMovieWriterFreePicture(picture_);
    for (FBFrameStruct* f : free_) media::GiveOutputFrame(f);
    for (FBFrameStruct* f : {waiting_, output_}) media::GiveOutputFrame(f);
  }
  EncodeStage(const EncodeStage&) = delete;
  EncodeStage& operator=(const EncodeStage&) = delete;

  // Takes the frame done with (it is the stage's from here on) and gives
  // the frame to read the next one into; null once the encoder has failed.
  FBFrameStruct* Hand(FBFrameStruct* done) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !waiting_ || result_; });
    if (result_) {
      media::GiveOutputFrame(done);
      return nullptr;
    }
    waiting_ = done;
    changed_.notify_all();
    changed_.wait(hold, [this] { return !free_.empty() || result_; });
    if (result_) return nullptr;
    FBFrameStruct* next = free_.back();
    free_.pop_back();
    return next;
  }
  // Waits for the frames handed over; the encoder's result.
  QVMediaErr Finish() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  void Run() {
    for (;;) {
      FBFrameStruct* frame = nullptr;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return waiting_ || done_; });
        if (!waiting_) return;  // done, and nothing left
        frame = waiting_;
        waiting_ = nullptr;
        changed_.notify_all();
      }
      const FBFrameStruct* converted = frame;
      uint32_t err = 0;
      if (place_) {
        err = media::OutputPlaceFrame(place_, frame, output_, BandHelpers::RunParts, &helpers_);
        converted = output_;
        GiveBack(frame);
      }
      if (!err)
        err = QVMovieWriterFillPictureFromPlanesBy(writer_, picture_, converted, BandHelpers::RunParts, &helpers_);
      if (!place_) GiveBack(frame);
      if (!err) err = QVMovieWriterAddPicture(writer_, picture_);
      if (err) {
        std::lock_guard<std::mutex> hold(lock_);
        result_ = err;
        changed_.notify_all();
        return;
      }
    }
  }

  // The frame is free for the job to read into.
  void GiveBack(FBFrameStruct* frame) {
    std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(frame);
    changed_.notify_all();
  }

  QVMovieWriter* writer_;
  const media::OutputRender* place_;
  FBFrameStruct* output_;
  QVMovieWriterPicture* picture_ = nullptr;
  // The frames the job may read into next (two at most, made room for
  // when the stage is made), and the one handed over and not yet taken by
  // this thread.
  std::vector<FBFrameStruct*> free_;
  FBFrameStruct* waiting_ = nullptr;
  bool done_ = false;
  uint32_t result_ = 0;
  BandHelpers helpers_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::thread thread_;
};

// Renders the job's frames into the movie at path.
QVMediaErr RenderMovie(QVOutputJobParams* params, const std::string& path, const QVOutputWriteSettings& w, bool mp4) {
  media::OutputRender r;
  char message[64];
  std::snprintf(message, sizeof message, "%s", w.multiPass ? "Compressing %s (pass 1)..." : "Compressing %s...");
  if (uint32_t err = media::OutputBegin(&r, params)) return err;
  media::OutputShowProgress(&r, "Generating QuickTime Output", message);
  QVMovieWriterSettings s{};
  s.width = r.outputWidth;
  s.height = r.outputHeight;
  QVMediaErr setup = OutputRate(w, r, &s.rateNumerator, &s.rateDenominator);
  s.codec = w.codec ? w.codec : kQVCodecJPEG;
  s.quality = w.spatialQuality;
  s.averageBitRate = int64_t(w.averageDataRate) * 8;
  s.keyFrameInterval = int32_t(std::min<uint32_t>(w.keyFrameInterval, 10000));
  s.mp4 = mp4;
  // The encoder gets as many threads as the task pool has processors.
  s.threads = int32_t(std::max<uint32_t>(gNumProcessors, 1));
  if (!setup) setup = SourceTimecode(r, &s);
  if (setup) {
    media::OutputEnd(&r);
    return setup;
  }
  std::string audio;
  if (r.source && QVMediaHasAudio(r.source)) {
    media::RefLock lock(r.source);
    if (lock.held()) audio = r.source->path;
  }
  s.audioPath = audio.empty() ? nullptr : audio.c_str();
  QVMovieWriter* writer = nullptr;
  uint32_t result = QVMovieWriterOpen(path.c_str(), &s, &writer);
  if (result == QVMediaErr_ExportFailed) media::NoteOutputFailure(params, path, PLStatusFromErrno(errno));
  char refusal[256];
  if (result == QVMediaErr_ParameterError && QVMovieWriterSizeRefusal(&s, refusal, sizeof refusal))
    media::NoteOutputRefusal(params, path, refusal);
  if (!result) {
    // The job's frames: a frame provider's output frames, converted as
    // they are; else the decode frames, placed into the output frame (which
    // the stage takes over) unless they are the output themselves. A decode
    // frame that is the output goes by both names.
    const bool provided = params->frameProvider != nullptr;
    const bool placed = !provided && r.output != r.decode;
    FBFrameStruct*& handed = provided ? r.output : r.decode;
    FBFrameStruct*& alias = provided ? r.decode : r.output;
    FBFrameStruct* output = placed ? r.output : nullptr;
    if (placed) r.output = nullptr;
    EncodeStage stage(writer, placed ? &r : nullptr, output, media::OutputNewSpareFrame(&r));
    for (int64_t index = 0;; ++index) {
      bool more = false;
      result = media::OutputNextSource(&r, index, &more);
      if (result || !more) break;
      const bool same = alias == handed;
      handed = stage.Hand(handed);
      if (same) alias = handed;
      if (!handed) break;  // the encoder failed
      media::OutputFrameDone(&r, index);
    }
    const uint32_t encoded = stage.Finish();
    if (!result) result = encoded;
    if (!result && media::OutputCancelled(&r)) result = QVMediaErr_UserCanceledErr;
    if (!result && QVMovieWriterFrameCount(writer) == 0) result = QVMediaErr_MediaTooShort;
    if (result) {
      media::NoteOutputFailure(params, path, QVMovieWriterIOStatus(writer));
      QVMovieWriterAbandon(writer);
    } else {
      if (QVOutputJob* job = params->job) __atomic_store_n(&job->status, kQVJobFinalizing, __ATOMIC_RELEASE);
      QVStatus written = kQVNoErr;
      result = QVMovieWriterFinish(writer, &written);
      if (result) media::NoteOutputFailure(params, path, written);
    }
  }
  media::OutputEnd(&r);
  return result;
}

std::atomic<uint32_t> gTemporaryCounter{0};

}  // namespace

QVMediaErr QVMediaExportMovieFile(QVOutputJobParams* params, const char* temporary, const char* destination);

QVMediaErr QVMediaGenerateQuickTime(QVOutputJobParams* params) {
  if (!params || params->size != kQVOutputJobParamsSize) return QVMediaErr_ParameterError;
  QVMediaExportState state{};
  std::string path;
  if (uint32_t err = MovieDestination(params, &state, &path)) return err;
  if (params->outputFormat != kQVOutputDevice) return RenderMovie(params, path, params->writeSettings, false);

  // The device: a high-quality movie under a temporary name, then the export.
  QVOutputWriteSettings w = params->writeSettings;
  w.codec = kQVCodecJPEG;
  w.spatialQuality = w.temporalQuality = 0x398;
  w.depth = 24;
  w.scale = 1.0f;
  char temporary[1400];
  std::snprintf(temporary, sizeof temporary, "%s/%s%lu.mov", params->outputFolder.ref->path,
                kQVOutputDeviceTemporaryPrefix,
                static_cast<unsigned long>(getpid()) * 1000 + gTemporaryCounter.fetch_add(1));
  uint32_t result = RenderMovie(params, temporary, w, false);
  if (result == QVMediaErr_NoErr) result = QVMediaExportMovieFile(params, temporary, path.c_str());
  std::remove(temporary);
  return result;
}

QVMediaErr QVMediaExportMovieFile(QVOutputJobParams* params, const char* temporary, const char* destination) {
  if (media::JobCancelRequested(params, nullptr)) return QVMediaErr_UserCanceledErr;
  if (QVOutputJob* job = params->job) __atomic_store_n(&job->status, kQVJobFinalizing, __ATOMIC_RELEASE);
  QVMovie* movie = nullptr;
  if (QVMovieOpen(temporary, &movie) != kQVMovieOpened) return QVMediaErr_FileNotFound;
  const QVMovieInfo* info = QVMovieGetInfo(movie);
  QVMovieWriterSettings s{};
  s.width = info->boxWidth & ~1u;
  s.height = info->boxHeight & ~1u;
  s.rateNumerator = int32_t(info->mediaTimeScale > 0 ? info->mediaTimeScale : 24);
  s.rateDenominator = int32_t(info->firstSampleDuration > 0 ? info->firstSampleDuration : 1);
  s.codec = kQVCodecH264;
  s.quality = 0x398;
  s.averageBitRate = int64_t(params->writeSettings.averageDataRate) * 8;
  s.mp4 = true;
  s.audioPath = info->soundTrackCount > 0 ? temporary : nullptr;
  const int64_t frames = info->sampleCount;
  int32_t cancelWord = 0;
  int32_t progress = 0;
  if (params->flags & kQVOutputShowProgress) {
    const int32_t id = QVProgressCreate("Exporting Media File", "", 0, 200, false, 100, 0, &cancelWord, nullptr);
    progress = id > 0 ? id : 0;
  }
  QVMovieWriter* writer = nullptr;
  uint32_t result = QVMovieWriterOpen(destination, &s, &writer);
  if (result == QVMediaErr_CodecNotFound) result = QVMediaErr_ExporterNotFound;
  else if (result) result = QVMediaErr_ExportFailed;
  std::vector<uint8_t> pixels(size_t(s.width) * s.height * 4);
  for (int64_t f = 0; !result && f < frames; ++f) {
    if (media::JobCancelRequested(params, &cancelWord)) {
      result = QVMediaErr_UserCanceledErr;
      break;
    }
    if (!QVMovieDecodeFrame(movie, f, pixels.data(), s.width * 4, s.width, s.height)) {
      result = QVMediaErr_ExportFailed;
      break;
    }
    // Our decoded pixels are 'BGRA' values: A, R, G, B in memory here; the
    // writer takes B, G, R, A bytes.
    for (size_t i = 0; i < pixels.size(); i += 4) {
      std::swap(pixels[i], pixels[i + 3]);
      std::swap(pixels[i + 1], pixels[i + 2]);
    }
    if (QVMovieWriterAddFrame(writer, pixels.data(), s.width * 4, kQVMovieWriterBGRA8)) result = QVMediaErr_ExportFailed;
    // Progress is shown as far as memory allows; the export goes on either way.
    if (progress)
      QVIgnoreStatus(QVProgressSetValue(uint32_t(progress), int32_t((f + 1) * 200 / std::max<int64_t>(frames, 1))));
  }
  QVMovieClose(movie);
  if (writer) {
    QVStatus written = QVMovieWriterIOStatus(writer);
    if (result) QVMovieWriterAbandon(writer);
    else if (QVMovieWriterFinish(writer, &written)) result = QVMediaErr_ExportFailed;
    if (result) media::NoteOutputFailure(params, destination, written);
  }
  if (progress) QVIgnoreStatus(QVProgressClose(uint32_t(progress)));  // only memory could refuse the close
  if (!result && cancelWord == kQVProgressUserCancelled) result = QVMediaErr_UserCanceledErr;
  return result;
}
