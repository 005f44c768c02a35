// What the grading application takes from the exchange block at start-up:
// the correction and the footage list the effect wrote. The first byte picks
// the byte order the block is read in, the next four are the footage count
// word as written, then come the correction record's bytes and the footage
// records' bytes, laid over the block as they stand. The correction must come
// out held (taking it again changes nothing, every ranged field inside its
// range), and tables are built from it; every footage item must name a path
// the block held.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/commands/library_services.h"
#include "app/library/gallery_model.h"
#include "app/shell/host_link.h"
#include "app/shell/startup.h"
#include "app/state/ui_state.h"
#include "core/processing_tables.h"
#include "core/settings_ranges.h"
#include "fuzz/fuzz_support.h"
#include "platform/fourcc.h"

namespace {

constexpr size_t kCountAt = 1;
constexpr size_t kSettingsAt = kCountAt + 4;
constexpr size_t kFootageAt = kSettingsAt + sizeof(VL_SettingsStruct);

void checkHeld(const VL_SettingsStruct& s) {
  if (s.byteOrderFlag != kVLSettingsByteOrderFlag) __builtin_trap();
  VL_SettingsStruct again = s;
  VL_HoldIncomingSettings(&again);
  if (std::memcmp(&again, &s, sizeof s) != 0) __builtin_trap();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
  for (const VLSettingsFieldRange& r : kVLSettingsFieldRanges) {
    float v;
    std::memcpy(&v, bytes + r.offset, sizeof v);
    if (!std::isfinite(v)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    FZScratchFolder();  // the gallery's preferences stay in it
    FZQuietAlerts();
    LibraryInstallServices();
    return true;
  }();
  if (!started || size < kCountAt) return 0;

  // Whole words, as a mapping is.
  static std::vector<uint32_t> segment(kCCHeaderBytes / 4 + 1, 0);
  std::fill(segment.begin(), segment.end(), 0);
  CCView view{reinterpret_cast<CCUIComm*>(segment.data()), kCCHeaderBytes, (data[0] & 1) != 0};
  const VL_SettingsStruct defaults = FZDefaultSettings();
  CCWriteSettings(view, &defaults);
  auto* block = reinterpret_cast<uint8_t*>(segment.data());
  auto lay = [&](size_t from, size_t at, size_t room) {
    if (size > from) std::memcpy(block + at, data + from, std::min(size - from, room));
  };
  lay(kCountAt, CC_OFFSET(footageCount), 4);
  lay(kSettingsAt, CC_OFFSET(settings), sizeof(VL_SettingsStruct));
  lay(kFootageAt, CC_OFFSET(footage), sizeof view.block->footage);

  // The paths the block holds, as the gallery reads them: up to the first
  // NUL or the end of the field.
  std::set<std::string> offered;
  for (const CCFootageRecord& r : view.block->footage)
    offered.insert(std::string(r.path, strnlen(r.path, sizeof r.path)));

  gUIComm = view;
  UITakeBlockSettings();
  checkHeld(gUISettings);
  if (std::memcmp(&gUIExchangeSettings, &gUISettings, sizeof gUISettings) != 0) __builtin_trap();
  // Tables that cannot be built now are built at the next change, as start-up does.
  QVIgnoreStatus(VL_UpdateProcessingTables(&gUISettings));

  GalleryResetModel();
  UITakeBlockFootage();
  size_t items = 0;
  GalleryForEach(Gallery().root, [&](GalleryItem* item) {
    ++items;
    if (!offered.count(item->file.path)) __builtin_trap();
    (void)GalleryShownName(item);
    if (GalleryColumnText(item, QVFourCC("path")) != item->file.path) __builtin_trap();
  });
  if (items > size_t(kCCFootageMax)) __builtin_trap();
  GalleryResetModel();
  gUIComm = CCView{};
  return 0;
}
