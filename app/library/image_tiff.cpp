// Pictures written as TIFF files through libtiff: 8-bit RGB, contiguous
// samples, LZW-compressed strips, top row first. The file is made beside its
// place and renamed over it only once it is whole.
#include <cerrno>
#include <cstdarg>
#include <unistd.h>

#include <tiffio.h>

#include "app/library/image_writers.h"
#include "platform/file_contents.h"
#include "platform/file_ref.h"

namespace {

void Quiet(const char*, const char*, va_list) {}

}  // namespace

QVStatus WriteTIFFRGB8(const uint8_t* rgb, int32_t width, int32_t height, const char* path, int32_t) {
  if (!rgb || !path || !*path || width <= 0 || height <= 0) return kQVErrParam;
  TIFFSetErrorHandler(Quiet);
  TIFFSetWarningHandler(Quiet);
  PLReplacement file;
  if (QVStatus status = PLBeginReplacement(path, 0666, &file)) return status;
  // libtiff closes the descriptor it is given: it gets a copy.
  const int fd = dup(file.fd);
  errno = 0;
  TIFF* tiff = fd >= 0 ? TIFFFdOpen(fd, file.temp.c_str(), "w") : nullptr;
  if (!tiff) {
    // The open writes the file's header: a full disk fails it there, with
    // the write's error number; without one, libtiff had no memory.
    const int why = errno;
    const QVStatus status = why != 0 ? PLStatusFromErrno(why) : kQVErrMemory;
    if (fd >= 0) close(fd);
    PLAbandonReplacement(&file);
    return status;
  }
  const struct {
    uint32_t tag, value;
  } fields[] = {
      {TIFFTAG_IMAGEWIDTH, uint32_t(width)},          {TIFFTAG_IMAGELENGTH, uint32_t(height)},
      {TIFFTAG_SAMPLESPERPIXEL, 3},                   {TIFFTAG_BITSPERSAMPLE, 8},
      {TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB},         {TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG},
      {TIFFTAG_COMPRESSION, COMPRESSION_LZW},         {TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT},
      {TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)},
  };
  for (const auto& f : fields) TIFFSetField(tiff, f.tag, f.value);
  bool ok = true;
  for (int32_t y = 0; ok && y < height; ++y)
    ok = TIFFWriteScanline(tiff, const_cast<uint8_t*>(rgb + size_t(y) * size_t(width) * 3), uint32_t(y), 0) == 1;
  if (ok) ok = TIFFFlush(tiff) == 1;
  // libtiff keeps no status of its own: the failed write's error number is the reason.
  const int why = errno;
  TIFFClose(tiff);
  if (!ok) {
    PLAbandonReplacement(&file);
    return PLStatusFromErrno(why);
  }
  return PLCommitReplacement(&file);
}
