// The standard colour tables, as the system published them (their 16-bit
// components' high bytes here):
//
//   1  white, black
//   2  white, light grey AC, dark grey 55, black
//   4  the sixteen colours below, white first and black last
//   8  the colour cube of six levels (FF, CC, 99, 66, 33, 00) for red,
//      green and blue, red changing slowest and blue fastest, from white
//      (index 0) to 0000 33 (index 214), leaving out black; then ten-step
//      ramps of red, green, blue and grey (EE, DD, BB, AA, 88, 77, 55, 44,
//      22, 11: the levels the cube has not); black last (index 255)
//   32 + n  the grey ramp of n bits: white first, black last, evenly spaced
#include "media/standard_colours.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

const uint32_t kTable2[] = {Rgb(0xFF, 0xFF, 0xFF), Rgb(0xAC, 0xAC, 0xAC), Rgb(0x55, 0x55, 0x55), Rgb(0, 0, 0)};

const uint32_t kTable4[] = {
    Rgb(0xFF, 0xFF, 0xFF),  // white
    Rgb(0xFC, 0xF3, 0x05),  // yellow
    Rgb(0xFF, 0x64, 0x02),  // orange
    Rgb(0xDD, 0x08, 0x06),  // red
    Rgb(0xF2, 0x08, 0x84),  // magenta
    Rgb(0x46, 0x00, 0xA5),  // purple
    Rgb(0x00, 0x00, 0xD4),  // blue
    Rgb(0x02, 0xAB, 0xEA),  // cyan
    Rgb(0x1F, 0xB7, 0x14),  // green
    Rgb(0x00, 0x64, 0x11),  // dark green
    Rgb(0x56, 0x2C, 0x05),  // brown
    Rgb(0x90, 0x71, 0x3A),  // tan
    Rgb(0xC0, 0xC0, 0xC0),  // light grey
    Rgb(0x80, 0x80, 0x80),  // grey
    Rgb(0x40, 0x40, 0x40),  // dark grey
    Rgb(0x00, 0x00, 0x00),  // black
};

const uint8_t kCubeLevels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
const uint8_t kRampLevels[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};

void Table8(uint32_t palette[256]) {
  uint32_t i = 0;
  for (uint8_t r : kCubeLevels)
    for (uint8_t g : kCubeLevels)
      for (uint8_t b : kCubeLevels)
        if (r || g || b) palette[i++] = Rgb(r, g, b);
  for (const uint32_t shift : {16u, 8u, 0u})  // red, green, blue
    for (uint8_t v : kRampLevels) palette[i++] = 0xFF000000u | uint32_t(v) << shift;
  for (uint8_t v : kRampLevels) palette[i++] = Rgb(v, v, v);
  palette[i] = Rgb(0, 0, 0);
}

void GreyRamp(uint32_t count, uint32_t palette[256]) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = 255 - i * 255 / (count - 1);
    palette[i] = Rgb(v, v, v);
  }
}

}  // namespace

bool StandardColourTable(int32_t id, uint32_t palette[256], uint32_t* count) {
  std::fill_n(palette, 256, Rgb(0, 0, 0));
  switch (id) {
    case 1:
    case 33: *count = 2; GreyRamp(2, palette); return true;
    case 34: *count = 4; GreyRamp(4, palette); return true;
    case 36: *count = 16; GreyRamp(16, palette); return true;
    case 40: *count = 256; GreyRamp(256, palette); return true;
    case 2: *count = 4; std::memcpy(palette, kTable2, sizeof kTable2); return true;
    case 4: *count = 16; std::memcpy(palette, kTable4, sizeof kTable4); return true;
    case 8: *count = 256; Table8(palette); return true;
    default: *count = 0; return false;
  }
}

}  // namespace media
