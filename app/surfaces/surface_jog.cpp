#include "app/surfaces/surface_jog.h"

#include <algorithm>

#include "app/state/views_hooks.h"
#include "app/surfaces/surfaces_context.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"

const int32_t kSurfaceShuttleSpeeds[25] = {-500, -400, -300, -200, -100, -50, -40, -30, -20, -10, -5, -1, 0,
                                           1,    5,    10,   20,   30,   40,   50,  100, 200, 300, 400, 500};

void SurfaceJogAdd(TKControl* pane, int32_t frames) {
  SurfacesContext::Jog& jog = SurfacesCtx().jog;
  if (pane) jog.pane = pane;
  // Saturating, so a surface flooding the wheel cannot wrap the count.
  const int64_t sum = int64_t(jog.frames) + frames;
  jog.frames = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
  jog.stepPending = 1;
}

void SurfaceJogClear() {
  SurfacesContext::Jog& jog = SurfacesCtx().jog;
  jog.stepPending = 0;
  jog.frames = 0;
}

void SurfaceJogPlaybackTick() {
  SurfacesContext::Jog& jog = SurfacesCtx().jog;
  if (!jog.stepPending) return;
  if (++jog.ticks % 2 != 0) return;
  const int32_t frames = jog.frames;
  SurfaceJogClear();
  // A step past either end of the clip stops there.
  if (frames != 0 && jog.pane) QVIgnoreStatus(TransportStep(ImagePaneGetLinkedControl(jog.pane), frames));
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
  else if (SurfacesCtx().jog.frames == 0)
    SurfacesCtx().jog.stepPending = 0;
  return false;
}
