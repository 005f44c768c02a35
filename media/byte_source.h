// Bytes read at any offset from a file's descriptor or from memory, for the
// readers that take either.
#pragma once

#include <cstddef>
#include <cstdint>

struct MediaByteSource {
  const uint8_t* bytes = nullptr;  // the bytes in memory, or null to read fd
  int fd = -1;
  uint64_t size = 0;

  // n bytes from offset into out; false when the source holds fewer or a
  // read fails.
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) const;
};
