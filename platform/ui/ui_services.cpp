// Clipboard with named flavours, displays, beep.
#include "platform/ui/ui_services.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/ui_internal.h"

namespace {

// Puts larger than this, 256 MiB (256 << 20 bytes), are refused with kQVErrParam.
constexpr size_t kMaxClipboardBytes = size_t(256) << 20;

bool IsText(const char* flavour) { return std::strcmp(flavour, kTKFlavourText) == 0; }

}  // namespace

// Empties every stored flavour and also hands the backend empty text, so the shared text clipboard
// is blanked too.
void TKClipboardClear() {
  TKState().clipboard.clear();
  if (TKBackendPtr()) TKBackendPtr()->PutClipboardText("");
}

QVStatus TKClipboardPut(const char* flavour, const void* data, size_t size) {
  // A zero size with null data is accepted and stores an empty flavour; other null data, a null or
  // empty flavour name, or an oversize put fails before anything changes.
  if (!flavour || !*flavour || (size && !data) || size > kMaxClipboardBytes) return kQVErrParam;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Replaces whatever bytes the flavour held; only the text flavour is also handed to the backend.
  TKState().clipboard[flavour].assign(bytes, bytes + size);
  if (IsText(flavour) && TKBackendPtr())
    TKBackendPtr()->PutClipboardText(std::string(reinterpret_cast<const char*>(bytes), size));
  return kQVNoErr;
}

QVStatus TKClipboardGet(const char* flavour, std::vector<uint8_t>* data) {
  if (!flavour || !data) return kQVErrParam;
  if (IsText(flavour) && TKBackendPtr()) {
    std::string text;
    // The backend's text wins when non-empty, so text copied in another program is seen; an empty
    // or failed read falls back to the stored copy.
    if (TKBackendPtr()->GetClipboardText(&text) && !text.empty()) {
      data->assign(text.begin(), text.end());
      return kQVNoErr;
    }
  }
  const auto& clipboard = TKState().clipboard;
  auto it = clipboard.find(flavour);
  if (it == clipboard.end()) return kQVErrFileNotFound;
  *data = it->second;
  return kQVNoErr;
}

bool TKClipboardHas(const char* flavour) {
  std::vector<uint8_t> bytes;
  // Copies the bytes only to learn whether a get succeeds, so the text flavour counts as present
  // whenever the backend holds text.
  return TKClipboardGet(flavour, &bytes) == kQVNoErr;
}

int32_t TKDisplayCount() { return TKBackendPtr() ? int32_t(TKBackendPtr()->Displays().size()) : 0; }

TKRect TKGetDisplayBounds(int32_t display) {
  if (!TKBackendPtr()) return TKRect{};
  std::vector<TKRect> displays = TKBackendPtr()->Displays();
  if (display < 0 || display >= int32_t(displays.size())) return TKRect{};
  return displays[size_t(display)];
}

std::string TKGetDisplayName(int32_t display) {
  std::string name = TKBackendPtr() ? TKBackendPtr()->DisplayName(display) : std::string();
  return name.empty() ? "Display " + std::to_string(display + 1) : name;
}

int32_t TKGetMainDisplay() { return 0; }

TKRect TKGetDisplayUsableBounds(int32_t display) {
  const TKRect whole = TKGetDisplayBounds(display);
  // The display bounds are empty without a backend, so this return also guards the backend call
  // below.
  if (TKRectEmpty(whole)) return whole;
  // A work area that misses the display altogether is no use: the display then.
  const TKRect usable = TKRectIntersect(TKBackendPtr()->UsableBounds(display), whole);
  return TKRectEmpty(usable) ? whole : usable;
}

TKRect TKGetWindowFrameInsets() {
  if (!TKBackendPtr()) return TKRect{};
  TKRect insets = TKBackendPtr()->FrameInsets();
  // Never more than a quarter of a side: a frame that large is no frame.
  const TKRect display = TKGetDisplayBounds(TKGetMainDisplay());
  // For a 1920 by 1080 display the limits are 480 and 270; with no display both are zero and every
  // inset becomes zero.
  const int32_t w = TKRectWidth(display) / 4, h = TKRectHeight(display) / 4;
  insets.top = std::clamp(insets.top, 0, h);
  insets.bottom = std::clamp(insets.bottom, 0, h);
  insets.left = std::clamp(insets.left, 0, w);
  insets.right = std::clamp(insets.right, 0, w);
  return insets;
}

int32_t TKDisplayForRect(const TKRect& r) {
  if (!TKBackendPtr()) return 0;
  std::vector<TKRect> displays = TKBackendPtr()->Displays();
  int32_t best = 0;
  int64_t bestArea = 0;
  for (size_t i = 0; i < displays.size(); ++i) {
    TKRect x = TKRectIntersect(displays[i], r);
    int64_t area = int64_t(TKRectWidth(x)) * TKRectHeight(x);
    // Strictly greater keeps the lower index on ties and leaves display 0 when nothing overlaps.
    if (area > bestArea) {
      bestArea = area;
      best = int32_t(i);
    }
  }
  return best;
}

TKRect TKKeepOnDisplay(const TKRect& content, int32_t display) {
  const TKRect area = TKGetDisplayUsableBounds(display >= 0 ? display : TKDisplayForRect(content));
  if (TKRectEmpty(area)) return content;
  const TKRect frame = TKGetWindowFrameInsets();
  const int32_t width = TKRectWidth(content), height = TKRectHeight(content);
  const int32_t outerWidth = width + frame.left + frame.right, outerHeight = height + frame.top + frame.bottom;
  // Example: area 0 to 1920, frame sides 1, content left -100, width 800 gives outer left 0 and
  // content left 1; when the outer width exceeds the area, the max pins it to the area's left.
  const int32_t outerLeft = std::clamp(content.left - frame.left, area.left, std::max(area.left, area.right - outerWidth));
  const int32_t outerTop = std::clamp(content.top - frame.top, area.top, std::max(area.top, area.bottom - outerHeight));
  return TKMakeRect(outerLeft + frame.left, outerTop + frame.top, width, height);
}

void TKBeep() {
  if (TKBackendPtr()) TKBackendPtr()->Beep();
}
