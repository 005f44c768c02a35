// The jog state the control surfaces leave for the application's playback
// step: while no transport plays, a surface's jog wheel adds the frames it
// turned to the count and marks a step pending; every second playback tick
// the transport bar of the jog's image pane steps by that many frames and
// the state is cleared. The state is SurfacesCtx().jog (surfaces_context.h).
#pragma once

#include <cstdint>

struct TKControl;

// Adds turned frames and marks a step pending (the pane is kept when given).
void SurfaceJogAdd(TKControl* pane, int32_t frames);
// Clears the flag and the count (start-up, a new exchange).
void SurfaceJogClear();
// The playback step's share: every second call while a step is pending,
// steps the pane's transport bar and clears the state.
void SurfaceJogPlaybackTick();

// Shuttle speeds in frames per 0.1-second tick, by shuttle position + 12
// (position 0, the centre, stops).
extern const int32_t kSurfaceShuttleSpeeds[25];
constexpr int32_t kSurfaceShuttleMaxPosition = 12;
// The speed of a shuttle position, clamped to -12 to 12.
int32_t SurfaceShuttleSpeedAt(int32_t position);
// One 0.1-second shuttle tick at speed frames per tick: while a transport
// plays, the exchange's clip moves by speed clip steps, held at either end
// (true when it was held there); while none plays, the speed becomes jog
// frames for pane, and a shuttle at rest lets the pending jog go once its
// frames are spent.
bool SurfaceShuttleTick(TKControl* pane, int32_t speed);
