// The poster time of a QuickTime movie, from the movie header ('mvhd') in
// the movie atom ('moov') at the top level of the file. Atoms are a
// big-endian u32 size (with its 8-byte header; 1: a u64 size follows the
// type; 0: to the end of the file) and a four-character type. The movie
// header's payload, by its version byte:
//   version 0: u8 version, u24 flags, u32 created, u32 modified,
//              u32 time scale, u32 duration, ...
//   version 1: u8 version, u24 flags, u64 created, u64 modified,
//              u32 time scale, u64 duration, ...
//   then u32 rate, u16 volume, 10 reserved bytes, a 36-byte matrix,
//   u32 preview time, u32 preview duration, u32 poster time (in the time
//   scale), ...
#include "media/movie_poster.h"

#include <cstring>

#include "media/media_internal.h"

namespace media {

namespace {

uint64_t BE(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Finds the first atom of `type` between `from` and `to`: where its payload
// starts and how long it is.
template <typename ReadAt>
bool FindAtom(const ReadAt& readAt, uint64_t from, uint64_t to, const char* type, uint64_t* payload, uint64_t* length) {
  // A file of endless tiny atoms would keep the walk busy: it stops after this many.
  constexpr int kMaxAtoms = 100000;
  uint64_t at = from;
  for (int n = 0; n < kMaxAtoms && to - at >= 8; ++n) {
    uint8_t h[16];
    if (!readAt(at, h, 8)) return false;
    uint64_t size = BE(h, 4), header = 8;
    if (size == 1) {
      if (to - at < 16 || !readAt(at + 8, h + 8, 8)) return false;
      size = BE(h + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = to - at;
    }
    if (size < header || size > to - at) return false;
    if (std::memcmp(h + 4, type, 4) == 0) {
      *payload = at + header;
      *length = size - header;
      return true;
    }
    at += size;
  }
  return false;
}

template <typename ReadAt>
bool ReadPoster(ReadAt readAt, uint64_t size, int64_t* posterTime, int64_t* timeScale) {
  uint64_t moov = 0, moovLength = 0, mvhd = 0, mvhdLength = 0;
  if (!FindAtom(readAt, 0, size, "moov", &moov, &moovLength) ||
      !FindAtom(readAt, moov, moov + moovLength, "mvhd", &mvhd, &mvhdLength))
    return false;
  uint8_t v[96];
  const uint64_t need = 84;  // version 0 up to the poster time; version 1 needs 12 more
  if (mvhdLength < need || !readAt(mvhd, v, 1)) return false;
  const bool wide = v[0] == 1;
  if (v[0] > 1) return false;
  const uint64_t bytes = wide ? need + 12 : need;
  if (mvhdLength < bytes || !readAt(mvhd, v, size_t(bytes))) return false;
  const uint64_t scale = BE(v + (wide ? 20 : 12), 4);
  if (scale == 0) return false;
  *timeScale = int64_t(scale);
  *posterTime = int64_t(BE(v + (wide ? 92 : 80), 4));
  return true;
}

}  // namespace

bool MovieReadPosterTime(int fd, uint64_t fileSize, int64_t* posterTime, int64_t* timeScale) {
  return ReadPoster(FileReader{fd, fileSize}, fileSize, posterTime, timeScale);
}

bool MovieReadPosterTimeBytes(const uint8_t* bytes, size_t size, int64_t* posterTime, int64_t* timeScale) {
  return ReadPoster(BytesReader{bytes, size}, size, posterTime, timeScale);
}

int64_t MoviePosterFrame(uint32_t rate, bool dropRate, int64_t posterTime, int64_t timeScale) {
  if (timeScale <= 0 || posterTime <= 0 || rate == 0) return 0;
  const int64_t perMillion = int64_t(rate) * 1000000 / (dropRate ? 1001 : 1000);
  return perMillion * posterTime / (timeScale * 1000);
}

}  // namespace media
