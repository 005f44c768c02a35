/*
 * Builds the interface's grey and accent tables, held in gUIState, from fixed values. The greys
 * are scaled by the brightness preference and the accents desaturated by the saturation
 * preference. It also answers colour lookups for drawing and for the controls' colour proc. Each
 * Apply call restarts from the fixed values, so repeated calls do not compound.
 */
#include "app/state/interface_colors.h"

#include <algorithm>
#include <cmath>

#include "app/state/app_state.h"
#include "support/colors.h"

// Bound to gUIState's arrays during static initialisation, which is usable because gUIState is
// constinit.
QVRGBColor (&gInterfaceColors)[kUIInterfaceColorCount] = gUIState.interfaceColors.greys;
QVRGBColor (&gInterfaceAccentColors)[kUIAccentColorCount] = gUIState.interfaceColors.accents;

namespace {

// The grey level of every interface colour entry.
constexpr uint16_t kGreyLevels[kUIInterfaceColorCount] = {
    56797, 0,     30583, 56797, 39321, 65535, 56797, 34952, 56797, 56797,  // 0-9
    56797, 56797, 0,     34952, 24248, 48496, 32768, 55705, 48496, 0,      // 10-19
    32768, 0,     34952, 30583, 56797, 39321, 65535, 56797, 0,     32768,  // 20-29
    0,     34952, 17476, 34952, 21845, 30583, 26214, 0,     32768, 10280,  // 30-39
    29000,                                                                 // 40
};

// Text colours drawn on entry 18; inverted when it is dark.
constexpr int kTextEntries[] = {19, 20, 28, 29, 37, 38};
// Below 55 % of full scale the text background counts as dark.
constexpr double kDarkBackground = 36044.25;

// Entries with desaturated false keep their colour whatever the saturation; entry 5 is overwritten
// after each pass in any case.
struct Accent {
  QVRGBColor color;
  bool desaturated;
};
constexpr Accent kAccents[kUIAccentColorCount] = {
    {{52736, 25344, 0}, true},     {{38912, 18688, 0}, true},     {{65535, 0, 0}, true},
    {{0, 55535, 0}, true},         {{0, 30000, 65535}, true},     {{0, 0, 0}, false},  // 5: from entry 3
    {{65535, 65535, 0}, true},     {{20000, 20000, 20000}, true}, {{0, 0, 0}, true},
    {{65535, 0, 0}, true},         {{0, 65535, 0}, true},         {{0, 26214, 65535}, false},
    {{1285, 20560, 41891}, false},
};

// The product is clamped before rounding, so a factor above 1 saturates rather than wrapping:
// 56797 at factor 1.25 gives 70996.25, held to 65535.
uint16_t Scaled(uint16_t value, float factor) {
  const double v = std::clamp(double(value) * double(factor), 0.0, 65535.0);
  return uint16_t(std::lround(v));  // halves away from zero
}

}  // namespace

void InitInterfaceColors() {
  for (int i = 0; i < kUIInterfaceColorCount; ++i) gInterfaceColors[i] = {kGreyLevels[i], kGreyLevels[i], kGreyLevels[i]};
}

void ApplyInterfaceBrightness(int32_t brightness) {
  // 16.16 fixed point: 65536 is 1.0, so 32768 halves every grey.
  const float factor = float(brightness) / 65536.0f;
  InitInterfaceColors();
  for (QVRGBColor& c : gInterfaceColors) {
    c.red = Scaled(c.red, factor);
    c.green = Scaled(c.green, factor);
    c.blue = Scaled(c.blue, factor);
  }
  // The scaled entry 18 decides inversion. At full brightness 48496 stays above 36044.25. At
  // factor 0.5 it becomes 24248, below the limit, so the six text entries are inverted.
  const QVRGBColor& ref = gInterfaceColors[kUIColorTextFlipReference];
  const int32_t mean = (int32_t(ref.red) + ref.green + ref.blue) / 3;
  if (mean >= kDarkBackground) return;
  for (int entry : kTextEntries) {
    QVRGBColor& c = gInterfaceColors[entry];
    c = {uint16_t(65535 - c.red), uint16_t(65535 - c.green), uint16_t(65535 - c.blue)};
  }
}

void ApplyInterfaceSaturation(int32_t saturation) {
  const float factor = float(saturation) / 65536.0f;
  for (int i = 0; i < kUIAccentColorCount; ++i) {
    gInterfaceAccentColors[i] = kAccents[i].color;
    if (kAccents[i].desaturated) AdjustColorSaturation(&gInterfaceAccentColors[i], factor);
  }
  // The master curve's grey: 1.5 times the Rec. 601 luma of the green accent.
  const QVRGBColor& g = gInterfaceAccentColors[3];
  // If accent 3 stays {0, 55535, 0}, its luma is 32599.045, and 98304 / 65535 times that rounds to
  // a grey of 48899.
  const double luma = 0.299 * g.red + 0.587 * g.green + 0.114 * g.blue;
  const uint16_t grey = uint16_t(std::clamp(std::lround(98304.0 * luma / 65535.0), 0L, 65535L));
  gInterfaceAccentColors[5] = {grey, grey, grey};
}

TKColor UIFullHueColor(double hue) {
  // Only the fractional part of hue counts, so any turn works. Hue 1.25 gives x 1.5, sextant 1, f
  // 0.5 and so (0.5, 1, 0).
  const double x = 6.0 * (hue - std::floor(hue));
  const double f = x - std::floor(x);
  // The % 6 sends an x of exactly 6, which a tiny negative hue can round to, back to the red case.
  switch (int32_t(x) % 6) {
    case 0: return TKColorRGB(1, f, 0);
    case 1: return TKColorRGB(1 - f, 1, 0);
    case 2: return TKColorRGB(0, 1, f);
    case 3: return TKColorRGB(0, 1 - f, 1);
    case 4: return TKColorRGB(f, 0, 1);
    default: return TKColorRGB(1, 0, 1 - f);
  }
}

TKColor UIInterfaceColor(int entry) {
  // Out-of-range entries are held to the ends: -3 reads entry 0 and 99 reads entry 40.
  const QVRGBColor& c = gInterfaceColors[std::clamp(entry, 0, kUIInterfaceColorCount - 1)];
  return TKColorFrom16(c.red, c.green, c.blue);
}

TKColor UIAccentColor(int entry) {
  const QVRGBColor& c = gInterfaceAccentColors[std::clamp(entry, 0, kUIAccentColorCount - 1)];
  return TKColorFrom16(c.red, c.green, c.blue);
}

QVStatus UIInterfaceColorProc(TKControl* control, int32_t message, TKColor* color) {
  // A null control or colour is declined without writing anything.
  if (!control || !color) return kQVErrNotHandled;
  if (message == kTKColorBackground) {
    *color = UIInterfaceColor(kUIColorControlBackground);
    return kQVNoErr;
  }
  if (message != kTKColorText) return kQVErrNotHandled;
  switch (TKGetControlKind(control)) {
    case kTKControlPushButton:
    case kTKControlPopupButton:
    case kTKControlBevelButton: return kQVErrNotHandled;  // the toolkit's own button text colours
    default: break;
  }
  const bool active = TKIsControlActive(control) && TKIsControlEnabled(control);
  *color = UIInterfaceColor(active ? kUIColorLabelTextActive : kUIColorLabelTextInactive);
  return kQVNoErr;
}
