// Cached playback of a 1080p 10-bit DPX sequence in the grading
// application's main window, headless, with the full correction and the
// combo display: each played frame is what the transport's tick does (the
// clip moved one frame, its frame read from the cache into the source
// frame) and the central update that follows (the correction, the scopes,
// the window put on the screen). Beside it, FFmpeg's DPX decoder on one
// thread decoding the same frames from their files. The figure to watch is
// frames_per_second: a clip plays at 24 frames a second only when it stays
// above 24 with room to spare.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <string>

#include "app/commands/media_services.h"
#include "app/library/reference_images.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "bench/app/bench_window.h"
#include "bench/bench_dpx_clip.h"
#include "bench/bench_folder.h"
#include "bench/bench_pool.h"
#include "bench/bench_status.h"
#include "bench/ffmpeg_dpx.h"
#include "media/frame_cache.h"
#include "media/media_file.h"
#include "platform/ui/toolkit.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;
constexpr int kFrames = 32;

const std::string& Folder() {
  static const std::string folder = BenchScratchFolder("playback-bench");
  return folder;
}

// kFrames 10-bit frames, each of its own picture, written once.
std::string FirstFrame() {
  static const std::string first = BenchWriteDPXClip(Folder(), "play", kFrames, kW, kH, true);
  return first;
}

// CPU time of the calling thread, in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One played frame: the clip moved to frame n and the picture shown.
void PlayFrame(int64_t n) {
  BenchRequire(QVMediaSetCurrentFrame(SourceMedia(), n), "QVMediaSetCurrentFrame");
  BenchRequire(ReloadCurrentSourceFrame(), "ReloadCurrentSourceFrame");
  TKRunPending();
}

// The main window on the clip, played once as a colourist plays a clip
// before watching it, so every frame is in the cache; null, or why not.
const char* OpenWindowOnThePlayedClip() {
  FirstFrame();
  if (const char* failed = BenchOpenMainWindow(kW, kH)) return failed;
  BenchRequire(QVMediaInitialize(), "QVMediaInitialize");
  BenchRequire(MediaLoadSourceFile(FirstFrame().c_str()), "MediaLoadSourceFile");
  TKRunPending();
  for (int64_t n = 0; n < kFrames; ++n) PlayFrame(n);
  return nullptr;
}

void CachedPlaybackInTheWindow(benchmark::State& state) {
  const uint32_t threads = BenchUsePool(state.range(0));
  if (const char* failed = OpenWindowOnThePlayedClip()) return state.SkipWithError(failed);
  int64_t n = 0, misses = 0;
  FBFrameStruct* probe = nullptr;
  BenchRequire(FBCreateRGBFrameBuffer(kW, kH, &probe, kFBPixFormatPlanarFloat), "FBCreateRGBFrameBuffer");
  for (auto _ : state) {
    state.PauseTiming();
    BenchRequire(QVMediaSetCurrentFrame(SourceMedia(), n % kFrames), "QVMediaSetCurrentFrame");
    misses += !QVFrameCacheContains(SourceMedia(), probe);
    state.ResumeTiming();
    PlayFrame(n++ % kFrames);
  }
  FBDisposeFrameBuffer(probe);
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["misses"] = double(misses);
  state.counters["threads"] = threads;
  BenchCloseMainWindow();
}

// Playing through the transport as the session's timer does: the clock
// moves on by a frame, the transport's tick steps the clip and updates its
// readouts, and the loop's turn redraws what changed. Timed on the main
// thread's own clock; the correction runs on the pool.
void MainThreadPerPlayedFrame(benchmark::State& state) {
  const uint32_t threads = BenchUsePool(state.range(0));
  if (const char* failed = OpenWindowOnThePlayedClip()) return state.SkipWithError(failed);
  BenchRequire(QVMediaSetCurrentFrame(SourceMedia(), 0), "QVMediaSetCurrentFrame");
  TKControl* bar = ImagePaneGetLinkedControl(gCurrentImagePane);
  if (!bar) return state.SkipWithError("no transport bar");
  double mainSeconds = 0;
  int64_t played = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int64_t frame = 0;
    if (QVMediaGetCurrentFrame(SourceMedia(), &frame) != QVMediaErr_NoErr || frame >= kFrames - 1 ||
        !TransportIsPlaying(bar)) {
      TransportPause(bar);
      BenchRequire(QVMediaSetCurrentFrame(SourceMedia(), 0), "QVMediaSetCurrentFrame");
      TransportPlay(bar);
    }
    // The clock reaches the next frame's time; nothing else runs meanwhile.
    TKRunFor(1.0 / 24);
    state.ResumeTiming();
    const double start = ThreadSeconds();
    TransportMediaPlaybackTick();
    TKRunOnce(0);
    mainSeconds += ThreadSeconds() - start;
    ++played;
  }
  TransportPause(bar);
  state.counters["main_thread_ms"] = played ? 1000 * mainSeconds / double(played) : 0;
  state.counters["threads"] = threads;
  BenchCloseMainWindow();
}

// FFmpeg's DPX decoder on one thread decoding the same frames from their files.
void FFmpegDecodeTheSameFrames(benchmark::State& state) {
  AVCodecContext* decoder = bench::OneThreadDpxCodec(false);
  if (!decoder) return state.SkipWithError("no DPX decoder");
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  FirstFrame();
  int64_t n = 0;
  double seconds = 0;
  for (auto _ : state) {
    char name[64];
    std::snprintf(name, sizeof name, "/play.%04d.dpx", int(n++ % kFrames) + 1);
    const double start = ThreadSeconds();
    if (!bench::DecodeDpxFile(decoder, packet, frame, Folder() + name)) state.SkipWithError("decode");
    seconds += ThreadSeconds() - start;
  }
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["main_thread_ms"] = n ? 1000 * seconds / double(n) : 0;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
}

}  // namespace

BENCHMARK(CachedPlaybackInTheWindow)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MainThreadPerPlayedFrame)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FFmpegDecodeTheSameFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
