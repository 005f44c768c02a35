#include "app/surfaces/surface_jog.h"

#include <algorithm>

#include "app/state/views_hooks.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"

const int32_t kSurfaceShuttleSpeeds[25] = {-500, -400, -300, -200, -100, -50, -40, -30, -20, -10, -5, -1, 0,
                                           1,    5,    10,   20,   30,   40,   50,  100, 200, 300, 400, 500};

uint8_t gJogStepPending = 0;
int32_t gJogFrames = 0;
TKControl* gJogPane = nullptr;

namespace {
// Counts the playback ticks so a pending step runs on every second one.
uint32_t gTicks = 0;
}  // namespace

void SurfaceJogAdd(TKControl* pane, int32_t frames) {
  if (pane) gJogPane = pane;
  // Saturating, so a surface flooding the wheel cannot wrap the count.
  const int64_t sum = int64_t(gJogFrames) + frames;
  gJogFrames = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
  gJogStepPending = 1;
}

void SurfaceJogClear() {
  gJogStepPending = 0;
  gJogFrames = 0;
}

void SurfaceJogPlaybackTick() {
  if (!gJogStepPending) return;
  if (++gTicks % 2 != 0) return;
  const int32_t frames = gJogFrames;
  SurfaceJogClear();
  // A step past either end of the clip stops there.
  if (frames != 0 && gJogPane) QVIgnoreStatus(TransportStep(ImagePaneGetLinkedControl(gJogPane), frames));
}

int32_t SurfaceShuttleSpeedAt(int32_t position) {
  return kSurfaceShuttleSpeeds[std::clamp(position, -kSurfaceShuttleMaxPosition, kSurfaceShuttleMaxPosition) +
                               kSurfaceShuttleMaxPosition];
}

bool SurfaceShuttleTick(TKControl* pane, int32_t speed) {
  if (TransportPlayingCount() > 0) {
    int32_t current = 0, step = 0, last = 0;
    ViewsHooks& hooks = ViewsHooksInForce();
    if (speed == 0 || !hooks.hostFrameTimes || !hooks.hostFrameTimes(&current, &step, &last)) return false;
    const int64_t next = int64_t(current) + int64_t(speed) * step;
    const int64_t held = std::clamp<int64_t>(next, 0, std::max(0, last));
    if (hooks.hostLoadFrameAt) QVIgnoreStatus(hooks.hostLoadFrameAt(int32_t(held)));  // playback shows what came
    return held != next;
  }
  if (speed != 0)
    SurfaceJogAdd(pane, speed);
  else if (gJogFrames == 0)
    gJogStepPending = 0;
  return false;
}
