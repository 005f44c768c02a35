// The USB panel on the application's surface hooks: surface kind 2 starts
// it, and every stop (preference change, quit) blanks and closes it. Other
// kinds go on to the hooks that were in force before.
#include "app/surfaces/tangent_start.h"

#include "app/state/service_hooks.h"
#include "app/surfaces/surfaces_context.h"
#include "app/surfaces/tangent_link.h"
#include "app/surfaces/tangent_mapping.h"

namespace {

constexpr int32_t kUSBPanelKind = 2;

// The first start after launch or after a stop shows the splash; a later
// start (the next exchange retrying a missing panel) does not. Installing
// twice over another surface's hooks chains them both ways; a call that
// comes round again stops here.
void StartHook(int32_t mode) {
  SurfacesContext::Tangent& t = SurfacesCtx().tangent;
  if (t.inStart) return;
  if (mode != kUSBPanelKind) {
    t.inStart = true;
    if (t.otherStart) t.otherStart(mode);
    t.inStart = false;
    return;
  }
  if (t.panel) return;
  const bool splash = !t.startedSinceStop;
  t.startedSinceStop = true;
  TangentStartLivePanel(splash);
}

void StopHook() {
  if (SurfacesCtx().tangent.inStop) return;
  TangentStopLivePanel();
  SurfacesContext::Tangent& t = SurfacesCtx().tangent;
  t.startedSinceStop = false;
  t.inStop = true;
  if (t.otherStop) t.otherStop();
  t.inStop = false;
}

}  // namespace

void TangentInstall() {
  UIServiceHooks& hooks = UIHooks();
  if (hooks.surfaceStart != StartHook) {
    SurfacesCtx().tangent.otherStart = hooks.surfaceStart;
    SurfacesCtx().tangent.otherStop = hooks.surfaceStop;
  }
  hooks.surfaceStart = StartHook;
  hooks.surfaceStop = StopHook;
  TangentInstallRefreshHooks();
}
