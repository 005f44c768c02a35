/*
 * Gives the scopes their accent colours: the application's table once ScopeSetAccentColors hands
 * one over, the built-in full-saturation table until then. ScopeAccentRGB picks the entry, and the
 * others turn it into a drawing colour, a pixel word or a key number.
 */
#include "app/views/scope_colors.h"

#include "app/views/views_context.h"

namespace {

// The accent table at full saturation.
constexpr QVRGBColor kDefaultAccents[kScopeAccentCount] = {
    {0x9999, 0x9999, 0x9999},  // frame
    {0x4000, 0x4000, 0x4000},  // grid
    {0xE666, 0x3333, 0x3333},  // red
    {0x3333, 0xCCCC, 0x3333},  // green
    {0x4CCC, 0x6666, 0xFFFF},  // blue
    {0xCCCC, 0xCCCC, 0xCCCC},  // master and luma
    {0xFFFF, 0xCCCC, 0x3333},  // luma-range markers
    {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF},
};

}  // namespace

void ScopeSetAccentColors(const QVRGBColor* table) { ViewsCtx().scopes.accents = table; }

QVRGBColor ScopeAccentRGB(int32_t index) {
  // An index outside 0 to 12 falls back to the frame colour instead of reading past the table.
  if (index < 0 || index >= kScopeAccentCount) index = kScopeAccentFrame;
  const QVRGBColor* accents = ViewsCtx().scopes.accents;
  return (accents ? accents : kDefaultAccents)[index];
}

TKColor ScopeAccentColor(int32_t index) {
  QVRGBColor c = ScopeAccentRGB(index);
  return TKColor{c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1.0};
}

uint32_t ScopeAccentPixel(int32_t index) {
  QVRGBColor c = ScopeAccentRGB(index);
  // Keeps the high byte of each channel: the frame's 0x9999 in all three gives 0xFF999999.
  return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

int64_t ScopeAccentKey(int32_t index) {
  const QVRGBColor c = ScopeAccentRGB(index);
  return int64_t(c.red) << 32 | int64_t(c.green) << 16 | c.blue;
}
