// The task pool's own cost: a shared pass with nothing to do, on 1 and 8
// threads, passes following one another as a drawing's or an update's do,
// and a pass after the tasks have idled long enough to fall asleep. Every
// scope and the image pass pay this once a pass on top of their work.
#include "bench/bench_pool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

uint32_t PassOfNothing() {
  return VLMPShareRuns(64, 1, gNumProcessors, &gVLMPMaster, [](uint32_t, uint32_t, uint32_t) {});
}

void BM_PassOfNothing(benchmark::State& state) {
  state.counters["threads"] = BenchUsePool(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(PassOfNothing());
}

void BM_PassOfNothingAfterIdling(benchmark::State& state) {
  state.counters["threads"] = BenchUsePool(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
    benchmark::DoNotOptimize(PassOfNothing());
  }
}

}  // namespace

BENCHMARK(BM_PassOfNothing)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PassOfNothingAfterIdling)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(500);
