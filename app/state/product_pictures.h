// The pictures behind the about box and the start-up progress window: the
// background (280), its variant shown while the command key is held (283)
// and the product's name plate (258). They are drawn here rather than read
// from files, so the program needs no picture files to show them.
#pragma once

#include <cstdint>

constexpr int32_t kUIBackgroundPicture = 280;
constexpr int32_t kUIBackgroundCommandPicture = 283;
constexpr int32_t kUIProductPicture = 258;
// The windows they are drawn in, and the name plate's size.
constexpr int32_t kUIProductWindowWidth = 351;
constexpr int32_t kUIProductWindowHeight = 303;
constexpr int32_t kUIProductPlateWidth = 200;
constexpr int32_t kUIProductPlateHeight = 44;

// Draws the three pictures and registers them under their ids (again
// replaces them). False when one could not be made or registered; the
// windows then show their plain colour where it is missing.
bool UIRegisterProductPictures();
