// The system's table of shared memory segments as the exchange reads it to
// describe a segment of another user: the first four bytes give the segment
// id looked for (big-endian), the rest is the table's text.
#include <cstdint>
#include <string>

#include "platform/shared_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t id = int32_t(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
  const std::string table(reinterpret_cast<const char*>(data) + 4, size - 4);
  PLShmInfo info;
  if (PLShmInfoFromTable(table, id, &info) == kQVNoErr && (id < 0 || (info.mode & ~0777u) != 0)) __builtin_trap();
  return 0;
}
