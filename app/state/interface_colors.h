// The interface's own colours: 41 greys for controls, panes and text, and
// 13 accent colours for scopes, curves and markers, rebuilt from fixed values
// and adjusted by the "UI Brightness" and "UI Saturation" preferences.
#pragma once

#include <cstdint>

#include "platform/ui/ui_control.h"
#include "support/support_types.h"

constexpr int kUIInterfaceColorCount = 41;
constexpr int kUIAccentColorCount = 13;

// Entries the controls name.
enum : int {
  kUIColorControlBackground = 0,
  kUIColorTextFlipReference = 18,
  kUIColorReadoutTextActive = 19,
  kUIColorReadoutTextInactive = 20,
  kUIColorSelectedTabFill = 27,
  kUIColorLabelTextActive = 28,
  kUIColorLabelTextInactive = 29,
  kUIColorPaneBackground = 39,
};

// The tables in force, in the application state (app_state.h).
extern QVRGBColor (&gInterfaceColors)[kUIInterfaceColorCount];
extern QVRGBColor (&gInterfaceAccentColors)[kUIAccentColorCount];

// Fills gInterfaceColors with its greys at full brightness.
void InitInterfaceColors();
// Rebuilds gInterfaceColors scaled by brightness (16.16 fixed point); text
// colours are inverted when the text background ends up dark.
void ApplyInterfaceBrightness(int32_t brightness);
// Rebuilds gInterfaceAccentColors desaturated by saturation (16.16 fixed point).
void ApplyInterfaceSaturation(int32_t saturation);

// An entry of gInterfaceColors or gInterfaceAccentColors as the toolkit's
// colour (entries out of range are held to the table).
TKColor UIInterfaceColor(int entry);
// A hue of the colour circle (0 to 1 round it, any turn) at full saturation,
// for the pictures' colour wheels and ribbons.
TKColor UIFullHueColor(double hue);
TKColor UIAccentColor(int entry);

// The colour proc of the controls drawn in the interface colours: the
// background is entry 0; the toolkit's buttons keep their own text colours
// (kQVErrNotHandled); any other control's text takes entry 28, or 29 while
// it is inactive or disabled. kQVErrNotHandled for any other message.
QVStatus UIInterfaceColorProc(TKControl* control, int32_t message, TKColor* color);
