// The one budget every reader of pictures holds to: stills (through FFmpeg,
// libtiff and our own readers), PDF pages, movies, DPX and Cineon files, and
// so the reference images, which open through the media library. A reader
// asks it with the size its file's header gives, before it decodes anything
// or takes any memory for the picture, so that a small file claiming a huge
// picture is refused at once instead of after minutes and gigabytes.
//
// The budget is 8192 x 8192 pixels (every frame size the system works on,
// 8K frames and PDF pages drawn up to 8192 on a side, fits), and 1 GiB for
// the reader's own frame of them (16 bytes a pixel: floating-point RGBA).
#pragma once

#include <cstdint>

namespace media {

constexpr uint32_t kPictureBudgetSide = 8192;
constexpr uint64_t kPictureBudgetPixels = uint64_t(kPictureBudgetSide) * kPictureBudgetSide;
constexpr uint64_t kPictureBudgetBytes = kPictureBudgetPixels * 16;

// Null when a picture of width x height pixels, held by its reader at
// bytesPerPixel bytes a pixel, fits the budget; else why it is refused,
// naming what it is, its size and the limit ("the picture is 16000 x 16000
// pixels, past the limit of 67108864 pixels (8192 x 8192)"). The text is
// this thread's, kept until its next refusal.
const char* PictureBudgetRefusal(uint64_t width, uint64_t height, uint32_t bytesPerPixel,
                                 const char* what = "the picture");

// Why a picture is refused whose size is learnt only by decoding, when its
// decoder (held to the budget, see OpenStreamDecoder) found none: it is
// damaged or past the budget, which the decoder does not tell apart. The
// text names the limit.
const char* PictureBudgetDamagedOrPast();

}  // namespace media
