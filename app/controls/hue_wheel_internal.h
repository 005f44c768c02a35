// The hue wheel's records, kept by the controls' record.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/ui_window.h"

struct TKControl;
struct TKWindow;

// The wheel picture all wheels share, with the saturation it was made for.
// A wheel keeps its own reference, so a picture replaced after a change of
// the saturation preference lives until the last wheel has moved on.
struct WheelPicture {
  TKImagePtr image;
  int32_t saturation = 0;
};

struct HueWheel {
  TKControl* pane = nullptr;
  TKWindow* window = nullptr;
  std::shared_ptr<WheelPicture> picture;
  TKRect bounds;
  TKRect wheelRect;
  int32_t radius = 0;
  int32_t cursor = kTKCursorArrow;
  int32_t wantedCursor = kTKCursorCrosshair;
  int16_t pointV = 0, pointH = 0;
  float angle = 0, strength = 0;
  uint8_t active = 1;
  int32_t idNumber = 0;
  uint8_t* base = nullptr;
  uint32_t angleOffset = 0, strengthOffset = 0;
};
