/*
 * Builds light and display-line messages in one of two layouts, chosen by whether the control
 * surface mode is 4, and writes them raw through the link. Slot, bank and transport lights instead
 * go through SurfaceLinkSetLight. Page headers are shown by lighting the page's light, writing
 * four centred lines and the four trackball colours, then recording the page as current. Control
 * lights are derived from each definition's action and the current value of its target field in
 * gUISettings.
 */
#include "app/surfaces/surface_lights.h"

#include <cmath>
#include <cstring>

#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/surfaces/surface_link.h"
#include "app/surfaces/surfaces_context.h"
#include "core/settings_record.h"
#include "platform/ui/ui_services.h"
#include "settings/prefs.h"

namespace {

// Every display line is padded or cut to this many characters.
constexpr int32_t kDisplayChars = 24;

bool KindFour() { return gPrefsSettings.controlSurfaceMode == 4; }

void Send(const std::vector<uint8_t>& message) {
  // An empty message comes from rejected input, so nothing is written.
  if (!message.empty()) SurfaceLinkWriteRaw(message.data(), message.size());
}

// The value of the 32-bit field at a byte offset of the working record, as
// a number (integers for integer fields).
bool FieldValue(int32_t offset, double* value) {
  if (offset < 0 || offset + 4 > kVLSettingsByteCount || offset % 4 != 0) return false;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(&gUISettings) + offset;
  const VLSettingsFieldName* named = nullptr;
  // Every entry is scanned and the last one at the offset decides the type; fields not listed are
  // read as 32-bit integers.
  for (const VLSettingsFieldName& f : kSettingsFieldNames)
    if (int64_t(f.offset) == offset) named = &f;
  if (named && named->type == kVLFieldFloat) {
    float f;
    // Copied out byte by byte so no aligned float or int is read through the record's bytes.
    std::memcpy(&f, base, 4);
    *value = f;
  } else {
    int32_t i;
    std::memcpy(&i, base, 4);
    *value = i;
  }
  return true;
}

// The trackball colours' bits.
bool ColorBits(uint32_t color, int32_t* a, int32_t* b) {
  switch (color) {
    case kSurfaceRed: *a = 1, *b = 1; return true;
    case kSurfaceGreen: *a = 1, *b = 0; return true;
    case kSurfaceBlue: *a = 0, *b = 1; return true;
    case kSurfaceBlack: *a = 0, *b = 0; return true;
    // Any other word leaves the trackball's lights unchanged.
    default: return false;
  }
}

}  // namespace

int32_t SurfaceRound(float x) {
  // NaN and infinities give 0.
  if (!std::isfinite(x)) return 0;
  const double r = std::round(double(x));
  // std::round takes halves away from zero and the ends saturate: 2.5 gives 3, -2.5 gives -3 and
  // 3e9 gives INT32_MAX.
  return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

std::vector<uint8_t> SurfaceLightMessage(int32_t light, bool lit) {
  if (light < 0 || light > 511) return {};
  const bool unitB = light >= 256;
  // Lights 256 to 511 address the second unit by their low byte, so light 266 goes out as 10; the
  // state byte is 0 for lit and 1 for dark.
  const uint8_t l = uint8_t(light & 0xFF), s = lit ? 0 : 1;
  if (KindFour()) return {0xF0, 0x15, 0x25, uint8_t(unitB ? 0x56 : 0x55), 0x03, l, s, 0xF7};
  return {0xF0, 0x15, 0x28, uint8_t(unitB ? 0x06 : 0x03), l, s, 0xF7};
}

void SurfaceSetLight(int32_t light, bool lit) { Send(SurfaceLightMessage(light, lit)); }

std::vector<uint8_t> SurfaceDisplayLineMessage(int32_t display, int32_t line, const char* text, int32_t justification) {
  if (!text) return {};
  static const uint8_t kPlace[2][2] = {{0x00, 0x20}, {0x40, 0x60}};
  const uint8_t place = kPlace[display == 2 ? 1 : 0][line == 2 ? 1 : 0];
  std::vector<uint8_t> m = KindFour() ? std::vector<uint8_t>{0xF0, 0x15, 0x25, 0x55, 0x01, place, 0x18}
                                      : std::vector<uint8_t>{0xF0, 0x15, 0x28, 0x01, place, 0x18};
  const int32_t length = int32_t(strnlen(text, kDisplayChars));
  const int32_t spaces = kDisplayChars - length;
  int32_t before = -1;
  // -2 is left-aligned, 1 centred and -1 right-aligned; any other justification sends the header
  // and terminator with no text.
  if (justification == -2) before = 0;
  else if (justification == 1) before = spaces / 2;
  else if (justification == -1) before = spaces;
  if (before >= 0) {
    m.insert(m.end(), size_t(before), ' ');
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t c = uint8_t(text[i]);
      // Bytes of 0x80 and above go out as '?'.
      m.push_back(c >= 0x80 ? '?' : c);
    }
    // For example, "Primary" centred has 17 spaces to share: 8 before and 9 after.
    m.insert(m.end(), size_t(spaces - before), ' ');
  }
  m.push_back(0xF7);
  return m;
}

void SurfaceWriteDisplayLine(int32_t display, int32_t line, const char* text, int32_t justification) {
  Send(SurfaceDisplayLineMessage(display, line, text, justification));
}

void SurfaceSetTrackballColor(int32_t trackball, int32_t a, int32_t b) {
  if (trackball >= 0 && trackball <= 2) {
    // Trackballs 0 to 2 each own two lights, 10+4k and 11+4k, sent in one write; trackball 1 uses
    // 14 and 15.
    std::vector<uint8_t> both = SurfaceLightMessage(10 + 4 * trackball, a != 0);
    const std::vector<uint8_t> second = SurfaceLightMessage(11 + 4 * trackball, b != 0);
    both.insert(both.end(), second.begin(), second.end());
    Send(both);
  } else if (trackball == 3) {
    // Trackball 3 on the second unit lights one of three lights for a colour; black darkens only
    // light 266.
    if (a && b) SurfaceSetLight(256 + 10, true);
    else if (a) SurfaceSetLight(256 + 11, true);
    else if (b) SurfaceSetLight(256 + 12, true);
    else SurfaceSetLight(256 + 10, false);
  }
}

void SurfaceSetTrackballColorWord(int32_t trackball, uint32_t color) {
  int32_t a = 0, b = 0;
  if (ColorBits(color, &a, &b)) SurfaceSetTrackballColor(trackball, a, b);
}

int32_t SurfaceLightOfControl(int32_t id) {
  static const int32_t kSelect[6] = {9, 8, 13, 12, 17, 16};
  // A button's single and double click codes share one light.
  if (id >= 513 && id <= 520) return 256 + id - 513;
  if (id >= 521 && id <= 528) return 256 + id - 521;
  if (id >= 541 && id <= 546) return kSelect[id - 541];
  // For example, 543 and 549 both map to light 13.
  if (id >= 547 && id <= 552) return kSelect[id - 547];
  return -1;
}

void SurfaceSendControlValues(const SurfaceControlDefinition* first, int32_t count) {
  // The list ends at the first entry with control ID 0.
  for (int32_t i = 0; first && i < count && first[i].controlID != 0; ++i) {
    const SurfaceControlDefinition& d = first[i];
    const int32_t light = SurfaceLightOfControl(d.controlID);
    if (light < 0) continue;
    double value = 0;
    if (d.action == kSurfaceActionToggleControl && FieldValue(d.target1, &value)) {
      SurfaceSetLight(light, value != 0);
    } else if (d.action == kSurfaceActionSetControlValue && FieldValue(d.target1, &value)) {
      // A set-value control is lit when its field equals the rounded scaleX it would set.
      SurfaceSetLight(light, value == double(SurfaceRound(d.scaleX)));
    } else if (d.action == kSurfaceActionRestoreSettings) {
      SurfaceSetLight(light, SurfaceRound(d.scaleX) == gLastSavedSettingsSlot);
    }
  }
}

void SurfaceRefreshPage() {
  if (SurfaceControlDefinition* controls = SurfacePageControls(SurfacesCtx().definitions.currentPage))
    SurfaceSendControlValues(controls, kSurfaceControlsPerPage);
}

void SurfaceShowPageHeader(int32_t page) {
  const SurfacePageDefinition* p = SurfacePageHeader(page);
  // A missing or inactive page beeps and the current page stays as it was.
  if (!p || !p->active) {
    TKBeep();
    return;
  }
  SurfaceLightPageLED(page);
  SurfaceWriteDisplayLine(1, 1, p->leftLine1, 1);
  SurfaceWriteDisplayLine(1, 2, p->leftLine2, 1);
  SurfaceWriteDisplayLine(2, 1, p->rightLine1, 1);
  SurfaceWriteDisplayLine(2, 2, p->rightLine2, 1);
  for (int32_t k = 0; k < 4; ++k) SurfaceSetTrackballColorWord(k, p->trackballColor[k]);
  SurfacesCtx().definitions.currentPage = page;
}

void SurfaceLightPageLED(int32_t page) {
  // Lights 0 to 6 stand for pages 1 to 7; any other page number darkens them all.
  for (int32_t k = 0; k < 7; ++k) SurfaceSetLight(k, page == k + 1);
}

void SurfaceSetSelectButtonLEDs(uint32_t mask) {
  static const int32_t kLights[6] = {8, 9, 12, 13, 16, 17};
  // Bit i of the mask drives the i-th light, so bit 0 is light 8.
  for (int32_t i = 0; i < 6; ++i) SurfaceSetLight(kLights[i], (mask >> i) & 1);
}

void SurfaceSetSlotLEDs(int16_t slot, uint8_t shift) {
  static const uint8_t kLights[8] = {12, 13, 14, 15, 16, 17, 28, 29};
  for (int32_t i = 0; i < 8; ++i) SurfaceLinkSetLight(kLights[i], slot == i + 1);
  // Light 30 shows shift.
  SurfaceLinkSetLight(30, shift);
}

void SurfaceSetBankLEDs(int16_t bank) {
  for (int32_t i = 0; i < 8; ++i) SurfaceLinkSetLight(uint8_t(40 + i), bank == i + 1);
}

void SurfaceSetTransportLEDs(int16_t state) {
  for (int32_t i = 0; i < 5; ++i) SurfaceLinkSetLight(uint8_t(i), state == i);
}

bool SurfacePackTimecode(const char* text, uint32_t* packed) {
  static const int kDigits[8] = {0, 1, 3, 4, 6, 7, 9, 10};
  // Needs 11 characters; the separators at positions 2, 5 and 8 are not checked.
  if (!text || strnlen(text, 12) < 11) return false;
  uint32_t v = 0;
  for (int pos : kDigits) {
    if (text[pos] < '0' || text[pos] > '9') return false;
    // Each digit becomes one 4-bit nibble, first digit highest: "01:02:03:04" packs to 0x01020304.
    v = (v << 4) | uint32_t(text[pos] - '0');
  }
  *packed = v;
  return true;
}

void SurfaceShowTimecode(const char* text) {
  uint32_t packed = 0;
  // Malformed text sends nothing.
  if (SurfacePackTimecode(text, &packed)) SurfaceLinkWriteTimecode(packed);
}
