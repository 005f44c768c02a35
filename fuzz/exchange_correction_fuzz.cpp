// The correction the effect takes back from the exchange block when the
// grading application says it is done: the input is laid over the block's
// correction (the rest a record of defaults in the writer's order), taken
// back as the effect takes it, and, when taken, made the effect's settings
// value, which then renders a small frame as the host does next.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/standin_host/driver/sh_host.h"
#include "plugin/entry_point.h"
#include "plugin/plugin_data.h"
#include "plugin/ui_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FZQuietAlerts();
  SHHost& host = FZStartedHost(EntryPointFunc);
  // Whole words, as a mapping is.
  static std::vector<uint32_t> segment(kCCHeaderBytes / 4 + 1, 0);
  std::fill(segment.begin(), segment.end(), 0);
  CCView view{reinterpret_cast<CCUIComm*>(segment.data()), kCCHeaderBytes, false};
  const VL_SettingsStruct defaults = FZDefaultSettings();
  CCWriteSettings(view, &defaults);
  std::memcpy(&view.block->settings, data, std::min(size, sizeof(VL_SettingsStruct)));

  auto back = std::make_unique<VL_SettingsStruct>();
  if (!UIH_ReturnedSettings(view, back.get())) return 0;
  if (back->byteOrderFlag != kVLSettingsByteOrderFlag) __builtin_trap();
  SHSetArbValue(&host, SHIndexOfId(&host, kVLParamIdSettings), SHHandleFromBytes(back.get(), sizeof *back));
  FZRenderThroughHost(&host, 0, false);
  return 0;
}
