// Drags in the grading application's main window as a colourist makes
// them: an HD frame with the full correction, the combo display beside the
// picture, every step of the drag through the window toolkit (the edit, the
// central update, the scopes and the window put on the screen). A slider, a
// levels marker, a hue wheel and a curve point are dragged alike; the rate
// of picture updates during each drag is the figure to watch, and no control
// should fall behind the slider.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "app/controls/bound_controls.h"
#include "app/controls/curve_editor_internal.h"
#include "app/controls/levels_control_internal.h"
#include "bench/app/bench_window.h"
#include "bench/bench_pool.h"

namespace {

// Where a drag of one control starts, and its step: the tab that shows the
// control and the press point within it.
struct DragCase {
  const char* name;
  const char* tab;
  TKPoint (*press)();
  int32_t dx, dy;
};

TKPoint Middle(const TKRect& r) { return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TKPoint SliderThumb() {
  TKControl* gain = VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hsl[0].gain)));
  return gain ? Middle(TKSliderThumbRect(gain)) : TKPoint{-1, -1};
}

// The master's input white marker.
TKPoint LevelsWhite() {
  const LevelsControl* r = LevelsRecordOf(VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, levels))));
  if (!r) return TKPoint{-1, -1};
  return TKPoint{LevelsMarkerX(r, r->inputBar, r->value[kLevelsInWhite]), r->inputBar.bottom + 8};
}

TKPoint MasterWheel() {
  TKControl* wheel = VFControlAtOffset(uint32_t(offsetof(VL_SettingsStruct, hueOffsets.wheel)));
  return wheel ? Middle(TKGetControlBounds(wheel)) : TKPoint{-1, -1};
}

TKPoint MasterCurve() {
  TKControl* curve = VFControlAtOffset(CurveSectionOffset(0));
  return curve ? Middle(TKGetControlBounds(curve)) : TKPoint{-1, -1};
}

const DragCase kDrags[] = {
    {"slider", "HSL", SliderThumb, 4, 0},
    {"levels marker", "Levels", LevelsWhite, -4, 0},
    {"hue wheel", "Hue Offsets", MasterWheel, 4, 2},
    {"curve point", "Curves", MasterCurve, 0, -4},
};

void BM_DragPictureUpdates(benchmark::State& state) {
  const DragCase& drag = kDrags[state.range(1)];
  state.SetLabel(drag.name);
  const uint32_t threads = BenchUsePool(state.range(0));
  if (const char* failed = BenchOpenMainWindow(1920, 1080)) {
    state.SkipWithError(failed);
    return;
  }

  TKWindow* window = UIMainWindow();
  if (!window || !UIHooks().selectTabNamed(drag.tab)) {
    state.SkipWithError("no tab for the control");
    return;
  }
  TKRunPending();
  constexpr int kSteps = 10;
  const int64_t presentsBefore = TKHeadlessPresentCount();
  for (auto _ : state) {
    // A drag of ten steps a moment apart, out and back.
    const TKPoint down = drag.press();
    const double t0 = TKNow();
    TKInjectMouseDown(window, down, 0, t0);
    for (int step = 1; step <= kSteps; ++step) {
      const int32_t out = step <= kSteps / 2 ? step : kSteps - step;
      TKInjectMouseDrag(window, TKPoint{down.x + drag.dx * out, down.y + drag.dy * out}, 0, t0 + 0.001 * step);
    }
    TKInjectMouseUp(window, down, 0, t0 + 0.001 * (kSteps + 1));
    TKRunFor(0.001 * (kSteps + 2));
  }
  state.counters["picture_updates_per_second"] =
      benchmark::Counter(double(TKHeadlessPresentCount() - presentsBefore), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
  BenchCloseMainWindow();
}

BENCHMARK(BM_DragPictureUpdates)
    ->ArgsProduct({{8}, {0, 1, 2, 3}})
    ->ArgNames({"threads", "control"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
