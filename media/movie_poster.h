// The poster frame of a QuickTime movie: the poster time its movie header
// gives, as a frame number at the movie's rate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// The movie header's poster time and time scale; false when the file has no
// readable movie header (a damaged file, or not a QuickTime movie).
bool MovieReadPosterTime(int fd, uint64_t fileSize, int64_t* posterTime, int64_t* timeScale);
// The same over bytes in memory (the fuzz target's way in).
bool MovieReadPosterTimeBytes(const uint8_t* bytes, size_t size, int64_t* posterTime, int64_t* timeScale);
// The frame of a poster time: (rate x 1,000,000 / 1,001 or 1,000) x poster
// time / (time scale x 1,000), in integers in that order; 0 without a
// poster time.
int64_t MoviePosterFrame(uint32_t rate, bool dropRate, int64_t posterTime, int64_t timeScale);

}  // namespace media
