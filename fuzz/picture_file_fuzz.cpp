// Picture-file stills and PICT files: where the picture lies, from memory
// and from the file; the two must agree and lie within the file.
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "media/media_internal.h"

namespace {

using InMemory = bool (*)(const uint8_t*, size_t, uint64_t*, uint64_t*);
using InFile = bool (*)(int, uint64_t, uint64_t*, uint64_t*);

void Check(const uint8_t* data, size_t size, const char* name, InMemory inMemory, InFile inFile) {
  uint64_t start = 0, length = 0, fileStart = 0, fileLength = 0;
  const bool memory = inMemory(data, size, &start, &length);
  if (memory && (start > size || length > size - start)) __builtin_trap();
  const std::string path = FZWriteScratchFile(name, data, size);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  const bool file = inFile(fd, size, &fileStart, &fileLength);
  ::close(fd);
  if (file != memory || (file && (fileStart != start || fileLength != length))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size, "still.zrx", media::PictureFileLocateBytes, media::PictureFileLocate);
  Check(data, size, "still.pct", media::PictFileLocateBytes, media::PictFileLocate);
  return 0;
}
