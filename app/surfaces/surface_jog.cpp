#include "app/surfaces/surface_jog.h"

#include "app/surfaces/surfaces_context.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"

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
