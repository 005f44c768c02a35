// The network surface's byte stream: cut into messages and decoded, every
// event names a surface control (or 0) with a value a message can carry.
// Each event then goes to the surface's input as the link hands it on, over
// the default page definitions (the page picked by the first byte), with
// the poll and shuttle timers ticking between events: the actions run on
// the correction, the saved-settings slots, the pages and the transport as
// they do with no window built.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/state/view_state.h"
#include "app/surfaces/surface_defaults.h"
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surface_driver.h"
#include "app/surfaces/surface_input.h"
#include "app/surfaces/surface_midi.h"
#include "app/surfaces/surfaces_context.h"
#include "fuzz/fuzz_support.h"
#include "platform/message_route.h"

namespace {

// Lights and display lines for the surface go nowhere: there is no driver.
QVStatus noDriver(const SurfaceDriverEvent&, SurfaceDriverEvent*) { return kPLErrNoProcess; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    FZScratchFolder();  // saved slots and preferences stay in it
    FZQuietAlerts();
    SurfaceDriverSetSender(noDriver);
    return true;
  }();
  if (!started || size < 1) return 0;
  SurfaceInputReset();
  SurfaceClearDefinitions();
  SurfaceSetDefaultDefinitions();
  SurfacesCtx().definitions.currentPage = 1 + data[0] % kSurfacePageCount;
  std::memset(&gUISettings, 0, sizeof gUISettings);
  VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
  SurfaceHandleInput(kSurfaceAnnounceID, 1);

  SurfaceMIDIFramer framer;
  for (size_t i = 1; i < size; ++i) {
    int16_t code = 0;
    int32_t value = 0;
    // Every 3-byte window decodes safely, message or not.
    if (i + 3 <= size) SurfaceDecodeMIDI(data + i, 3, &code, &value);
    if (!framer.Push(data[i])) continue;
    if (!SurfaceMIDIIsStatusByte(framer.message[0])) __builtin_trap();
    if (!SurfaceDecodeMIDI(framer.message, 3, &code, &value)) continue;
    const bool named = (code >= 0 && code <= kSurfaceLastPhysicalID) || code == kSurfaceAnnounceID;
    if (!named || value < -64 || value > 63) __builtin_trap();
    SurfaceInputCallbackProc(code, value, 0);
    SurfacePollTimer();
    if (i % 8 == 0) SurfaceShuttleTimer();
  }
  for (int tick = 0; tick < kSurfaceClickTicks + 1; ++tick) SurfacePollTimer();
  SurfaceInputReset();
  return 0;
}
