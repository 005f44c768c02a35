/*
 * Lists a video output device's display modes in a menu and keeps each mode in the window record
 * for later lookup by id. FillVideoOutputModeMenu opens the device, reads up to 64 modes and
 * closes it again. It then adjusts each mode's rate and decompressor type, records the mode and
 * appends a menu item whose id is the mode id. FindVideoOutputMode returns the recorded entry.
 */
#include "app/window/video_output_modes.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/views/preview_outputs.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"
#include "platform/video_output.h"

namespace {

constexpr int32_t kRate2997 = 1964113;   // 29.97 in 16.16
constexpr int32_t kRate2997b = 1964115;  // what 29.0 and 0x1D0061 stand for
constexpr int32_t kRate25 = 25 << 16;
constexpr int32_t kRate30 = 30 << 16;
constexpr int32_t kRate50 = 50 << 16;
constexpr int32_t kMaxModes = 64;
constexpr uint32_t kRawType = QVFourCC("raw ");

// Replaces the entry with the same id, or appends one, so refilling the menu never duplicates a
// mode.
void record(const VideoOutputModeRecord& mode) {
  std::vector<VideoOutputModeRecord>& modes = WindowCtx().videoOutputModes;
  for (VideoOutputModeRecord& m : modes) {
    if (m.id == mode.id) {
      m = mode;
      return;
    }
  }
  modes.push_back(mode);
}

}  // namespace

int32_t VideoOutputFrameRate(int32_t rate, int32_t height) {
  if (rate == 0) return kRate2997;
  if (rate == (29 << 16) || rate == 0x1D0061) return kRate2997b;
  // Rates above 30: 50<<16 at height 576 gives kRate25, at height 486 kRate2997; 60<<16 always
  // gives kRate2997.
  if (rate > kRate30) return (height > 486 && rate <= kRate50) ? kRate25 : kRate2997;
  return rate;
}

int32_t FillVideoOutputModeMenu(TKMenu* menu, uint32_t device) {
  if (!menu) return 0;
  TKDeleteAllMenuItems(menu);
  if (device == kPreviewDeviceNone || device == kPreviewDeviceExternal) {
    TKAppendMenuItem(menu, " ", device);
    return TKCountMenuItems(menu);
  }
  const PLVideoDeviceKind* kind = PLVideoFindDevice(device);
  PLVideoDevice* instance = nullptr;
  // Returns 0 and leaves the menu empty when the device is unknown, lists no modes or fails to
  // open.
  if (!kind || !kind->displayModes || kind->open(&instance) != kQVNoErr || !instance) return 0;
  PLVideoDisplayMode modes[kMaxModes];
  int32_t count = kind->displayModes(instance, modes, kMaxModes);
  kind->close(instance);
  if (count > kMaxModes) count = kMaxModes;
  for (int32_t i = 0; i < count; ++i) {
    const PLVideoDisplayMode& m = modes[i];
    VideoOutputModeRecord r;
    r.id = m.id;
    r.decompressorType =
        (m.decompressorType == QVFourCC("DVOR") || m.decompressorType == 32) ? kRawType : m.decompressorType;
    r.width = m.width;
    r.height = m.height;
    r.rate = float(VideoOutputFrameRate(m.rate, m.height)) / 65536.0f;
    r.pixelType = m.pixelType;
    record(r);
    // The name field need not end in a null, so its length is bounded by the field size.
    std::string name(m.name, strnlen(m.name, sizeof m.name));
    for (char& c : name)
      if (c == '/') c = '-';
    TKAppendMenuItem(menu, name.c_str(), m.id);
  }
  return TKCountMenuItems(menu);
}

const VideoOutputModeRecord* FindVideoOutputMode(uint32_t id) {
  for (const VideoOutputModeRecord& m : WindowCtx().videoOutputModes)
    if (m.id == id) return &m;
  return nullptr;
}
