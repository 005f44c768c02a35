// Frames of a 1080p 10-bit DPX sequence through the media library: a cache
// miss (read, convert to planar float, store in the cache) per frame, beside
// FFmpeg's DPX decoder and oiiotool reading the same frame; cached playback on 8 threads, each frame
// taken from the cache and processed with the full correction; and the same
// playback while the cache fills, every frame of the clip's first 32 timed
// against a cached one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_corrections.h"
#include "bench/bench_pool.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "media/dpx_header.h"
#include "media/frame_cache.h"
#include "bench/bench_dpx_clip.h"
#include "bench/bench_folder.h"
#include "bench/ffmpeg_dpx.h"
#include "media/media_file.h"
#include "bench/bench_status.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;
constexpr int kFrames = 32;

const std::string& Folder() {
  static const std::string folder = BenchScratchFolder("cache-bench");
  return folder;
}

// kFrames numbered 10-bit frames, written once.
std::string FirstFrame() {
  static const std::string first = BenchWriteDPXClip(Folder(), "shot", kFrames, kW, kH, false);
  return first;
}

QVMediaFileRef* OpenClip() {
  BenchRequire(QVMediaInitialize(), "QVMediaInitialize");
  QVMediaFileRef* ref = nullptr;
  if (QVMediaOpenPath(FirstFrame().c_str(), &ref, 0) != QVMediaErr_NoErr) return nullptr;
  return ref;
}

void CacheMiss(benchmark::State& state) {
  BenchUsePool(state.range(0));
  QVMediaFileRef* ref = OpenClip();
  FBFrameStruct* frame = nullptr;
  if (!ref || FBCreateRGBFrameBuffer(kW, kH, &frame, kFBPixFormatPlanarFloat)) return state.SkipWithError("setup");
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QVFrameCacheFlush();
    BenchRequire(QVMediaSetCurrentFrame(ref, n++ % kFrames), "QVMediaSetCurrentFrame");
    state.ResumeTiming();
    if (QVMediaFetchFrame(ref, frame) != QVMediaErr_NoErr) state.SkipWithError("fetch");
  }
  state.SetItemsProcessed(state.iterations());
  FBDisposeFrameBuffer(frame);
  BenchRequire(QVMediaCloseFile(&ref), "QVMediaCloseFile");
}

// FFmpeg's DPX decoder on one thread decoding the same frames from their
// files: the yardstick of a cache miss (the goal: a miss faster on one
// thread, at least 3x faster on 8).
void FFmpegDecode(benchmark::State& state) {
  AVCodecContext* decoder = bench::OneThreadDpxCodec(false);
  if (!decoder) return state.SkipWithError("no DPX decoder");
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  FirstFrame();
  int64_t n = 0;
  for (auto _ : state) {
    char name[64];
    std::snprintf(name, sizeof name, "/shot.%04d.dpx", int(n++ % kFrames) + 1);
    if (!bench::DecodeDpxFile(decoder, packet, frame, Folder() + name)) state.SkipWithError("decode");
  }
  state.SetItemsProcessed(state.iterations());
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
}

// oiiotool reading one frame of the same sequence, program start included.
void OiiotoolRead(benchmark::State& state) {
  if (std::system("command -v oiiotool > /dev/null 2>&1") != 0) return state.SkipWithError("no oiiotool");
  const std::string command = "oiiotool --threads 1 '" + FirstFrame() + "' --printstats > /dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("oiiotool failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations());
}

// One played frame: the next frame from the cache into the source frame,
// processed with the full correction into the result frame.
void CachedPlayback(benchmark::State& state) {
  BenchUsePool(state.range(0));
  QVMediaFileRef* ref = OpenClip();
  FBFrameStruct* source = nullptr;
  FBFrameStruct* result = nullptr;
  if (!ref || FBCreateRGBFrameBuffer(kW, kH, &source, kFBPixFormatPlanarFloat) ||
      FBCreateRGBFrameBuffer(kW, kH, &result, kFBPixFormatPlanarFloat))
    return state.SkipWithError("setup");
  for (int i = 0; i < kFrames; ++i) {
    BenchRequire(QVMediaSetCurrentFrame(ref, i), "QVMediaSetCurrentFrame");
    BenchRequire(QVMediaFetchFrame(ref, source), "QVMediaFetchFrame");
  }
  VL_SettingsStruct s = bench::fullCorrection();
  BenchRequire(VL_UpdateProcessingTables(&s), "VL_UpdateProcessingTables");
  int64_t n = 0, misses = 0;
  for (auto _ : state) {
    BenchRequire(QVMediaSetCurrentFrame(ref, n++ % kFrames), "QVMediaSetCurrentFrame");
    misses += !QVFrameCacheContains(ref, source);
    BenchRequire(QVMediaFetchFrame(ref, source), "QVMediaFetchFrame");
    BenchRequire(ProcessImage(source, result, 0, 0), "ProcessImage");
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["misses"] = double(misses);
  FBDisposeFrameBuffer(source);
  FBDisposeFrameBuffer(result);
  BenchRequire(QVMediaCloseFile(&ref), "QVMediaCloseFile");
}

// One played frame as CachedPlayback plays it, timed.
double PlayFrame(QVMediaFileRef* ref, int64_t n, FBFrameStruct* source, FBFrameStruct* result) {
  const auto start = std::chrono::steady_clock::now();
  BenchRequire(QVMediaSetCurrentFrame(ref, n), "QVMediaSetCurrentFrame");
  BenchRequire(QVMediaFetchFrame(ref, source), "QVMediaFetchFrame");
  BenchRequire(ProcessImage(source, result, 0, 0), "ProcessImage");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The clip's first 32 frames played from an empty cache, as opening a clip
// plays them, then the same frames again from the cache: the slowest filling
// frame against the middle cached one (the goal: at most 2x). Each round
// starts with the cache emptied and the clip opened afresh. The first round
// is the program's first: every copy the cache keeps goes into memory the
// process has never touched, which the system must clear (and a virtual
// machine's host may first have to provide); later rounds reuse memory the
// last one gave back.
void CacheFilling(benchmark::State& state) {
  BenchUsePool(state.range(0));
  FBFrameStruct* source = nullptr;
  FBFrameStruct* result = nullptr;
  FirstFrame();
  if (FBCreateRGBFrameBuffer(kW, kH, &source, kFBPixFormatPlanarFloat) ||
      FBCreateRGBFrameBuffer(kW, kH, &result, kFBPixFormatPlanarFloat))
    return state.SkipWithError("setup");
  VL_SettingsStruct s = bench::fullCorrection();
  BenchRequire(VL_UpdateProcessingTables(&s), "VL_UpdateProcessingTables");
  // The player's own frames are in use already, as a program that has shown
  // a frame has them: only the cache's memory is new to the first round.
  std::memset(source->baseAddr, 0, size_t(source->planeBytes) * source->planeCount);
  BenchRequire(ProcessImage(source, result, 0, 0), "ProcessImage");
  double worstRatio = 0, firstRatio = -1, worstFilling = 0, steady = 0;
  for (auto _ : state) {
    QVFrameCacheFlush();
    QVMediaFileRef* ref = OpenClip();
    if (!ref) return state.SkipWithError("open");
    double filling[kFrames], cached[kFrames];
    for (int i = 0; i < kFrames; ++i) filling[i] = PlayFrame(ref, i, source, result);
    for (int i = 0; i < kFrames; ++i) cached[i] = PlayFrame(ref, i, source, result);
    BenchRequire(QVMediaCloseFile(&ref), "QVMediaCloseFile");
    std::sort(cached, cached + kFrames);
    steady = cached[kFrames / 2];
    worstFilling = *std::max_element(filling, filling + kFrames);
    const double ratio = steady > 0 ? worstFilling / steady : 0;
    if (firstRatio < 0)
      firstRatio = ratio;
    else
      worstRatio = std::max(worstRatio, ratio);
    state.SetIterationTime(std::accumulate(filling, filling + kFrames, 0.0));
  }
  state.counters["last_worst_filling_ms"] = worstFilling * 1e3;
  state.counters["last_cached_ms"] = steady * 1e3;
  state.counters["first_round_worst_over_cached"] = firstRatio;
  state.counters["later_rounds_worst_over_cached"] = worstRatio;
  FBDisposeFrameBuffer(source);
  FBDisposeFrameBuffer(result);
}

}  // namespace

BENCHMARK(CacheFilling)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(CacheMiss)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FFmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OiiotoolRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(CachedPlayback)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
