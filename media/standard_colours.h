// The system's standard colour tables, which images of 8 bits or fewer a
// pixel name by number instead of carrying their own.
#pragma once

#include <cstdint>

namespace media {

// The standard table numbered id into palette (0xFFRRGGBB each, as
// libavcodec takes a palette; the rest of the 256 black) and its size in
// *count: 1, 2, 4 and 8 the colour tables of those depths, 33, 34, 36 and
// 40 the grey ramps of 1, 2, 4 and 8 bits. False for any other number.
bool StandardColourTable(int32_t id, uint32_t palette[256], uint32_t* count);

}  // namespace media
