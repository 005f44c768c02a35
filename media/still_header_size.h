// The picture size a still's first bytes give, read before anything is
// decoded, so that a picture past the picture budget is refused with its
// size named. PNG: the IHDR chunk that must come first (width and height,
// big-endian 32 bits, at bytes 16 and 20). JPEG: the first frame header
// (SOF0 to SOF15 but DHT, JPG and DAC) found walking the segments from the
// start-of-image marker: height then width, big-endian 16 bits, after its
// length and sample precision.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Enough of a file's start for the sizes below in every usual file (a JPEG's
// metadata segments come before its frame header).
constexpr size_t kStillHeaderBytes = 256 * 1024;

// True with the size when the bytes (a file's first bytes) are a PNG or a
// JPEG and give it within them.
bool StillHeaderSize(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height);

}  // namespace media
