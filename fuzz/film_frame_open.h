// The DPX and Cineon targets' last read: the file through the media
// library's open path, as the viewer opens it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/media_started.h"
#include "media/media_file.h"

// Opens the file at path as a single image: it opens exactly when the
// reader read it (`read`), at the header's size, with the reader's 16-bit
// pixels (rows of width x 4 values in `pixels`).
inline void FZCheckFilmFrameOpens(const std::string& path, bool read, uint32_t width, uint32_t height,
                                  const std::vector<uint16_t>& pixels) {
  FZStartMedia();
  QVMediaFileRef* ref = nullptr;
  const bool opened =
      QVMediaOpenPath(path.c_str(), &ref, kQVMediaOpenSingleImage | kQVMediaOpenNotCacheable) == QVMediaErr_NoErr;
  if (opened != read) __builtin_trap();
  if (!opened) return;
  if (ref->nativeWidth != width || ref->nativeHeight != height) __builtin_trap();
  for (uint32_t y = 0; y < height; ++y)
    if (std::memcmp(ref->pixels + size_t(y) * ref->rowBytes, pixels.data() + size_t(y) * width * 4,
                    size_t(width) * 8) != 0)
      __builtin_trap();
  if (QVMediaCloseFile(&ref) != QVMediaErr_NoErr) __builtin_trap();
}
