// Movie headers: the poster time read from memory and from the file must
// agree, and its frame never divides by a zero time scale.
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "media/movie_poster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t poster = 0, scale = 0, filePoster = 0, fileScale = 0;
  const bool inMemory = media::MovieReadPosterTimeBytes(data, size, &poster, &scale);
  if (inMemory && scale <= 0) __builtin_trap();
  if (inMemory) (void)media::MoviePosterFrame(30, true, poster, scale);
  const std::string path = FZWriteScratchFile("poster.mov", data, size);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  const bool inFile = media::MovieReadPosterTime(fd, size, &filePoster, &fileScale);
  ::close(fd);
  if (inFile != inMemory || (inFile && (filePoster != poster || fileScale != scale))) __builtin_trap();
  return 0;
}
