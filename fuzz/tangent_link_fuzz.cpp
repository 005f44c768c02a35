// The USB panel's link: the bytes cut into input reports (a length byte,
// then that many bytes), each fed to a fake device and read by the link's
// reader thread, which hands it to the main loop; the click window's timer
// then runs. The codes go to a dispatcher that drops them; the panel stays
// open whatever the device sent.
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/state/view_state.h"
#include "app/surfaces/surfaces_context.h"
#include "app/surfaces/tangent_link.h"
#include "app/surfaces/tangent_mapping.h"
#include "app/surfaces/tangent_start.h"
#include "fuzz/fuzz_support.h"
#include "platform/hid_fake.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"

namespace {

void DropCode(TangentPanel*, uint32_t, int32_t) {}

std::shared_ptr<PLFakeHidState>& Device() {
  static std::shared_ptr<PLFakeHidState> device = std::make_shared<PLFakeHidState>();
  return device;
}

bool InputTaken() {
  std::lock_guard<std::mutex> hold(Device()->lock);
  return Device()->input.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    TKUseFakeClock(true);
    if (TKInitToolkit(kTKBackendHeadless) != kQVNoErr) return false;
    PLInstallFakeHidDevice(Device());
    TangentResetMappingState();
    std::memset(&gUISettings, 0, sizeof gUISettings);
    if (!TangentStartLivePanel(false)) return false;
    TangentSetDispatchProc(DropCode);
    return true;
  }();
  if (!started) __builtin_trap();
  for (size_t at = 0; at < size;) {
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    Device()->Feed(std::vector<uint8_t>(data + at + 1, data + at + 1 + length));
    at += 1 + length;
  }
  // The reader is another thread: the loop runs until it has taken every
  // report, then a little longer for the last one to arrive.
  for (int i = 0; i < 5000 && !InputTaken(); ++i) {
    TKRunPending();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    TKRunPending();
  }
  TKAdvanceClock(0.02 * 20);
  Device()->TakeOutput();
  const TangentPanel* panel = SurfacesCtx().tangent.panel;
  if (!panel || !panel->open) __builtin_trap();
  return 0;
}
