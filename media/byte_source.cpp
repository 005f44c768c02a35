/*
 * Copies n bytes at an offset from memory when bytes is set, else reads them from fd, refusing
 * ranges past size.
 */
#include "media/byte_source.h"

#include <unistd.h>

#include <cstring>

bool MediaByteSource::ReadAt(uint64_t offset, uint8_t* out, size_t n) const {
  // Testing n against size minus offset keeps offset plus n from overflowing.
  if (offset > size || n > size - offset) return false;
  if (bytes) {
    std::memcpy(out, bytes + offset, n);
    return true;
  }
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, off_t(offset + got));
    // pread can return short counts, so it loops; a zero return means the file ended early.
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}
