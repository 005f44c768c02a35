// Pictures written as PNG files through libpng: 8-bit RGB, no interlacing,
// compressed at zlib's default level, made in memory and put in place of
// the file through a temporary file beside it.
#include <csetjmp>
#include <vector>

#include <png.h>

#include "app/library/image_writers.h"
#include "platform/file_contents.h"

namespace {

// The largest side written; libpng's own limit is far above it.
constexpr int32_t kMaxSide = 1 << 16;

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// Encodes the rows into out; false when libpng reports an error.
bool Encode(const uint8_t* rgb, int32_t width, int32_t height, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, Append, NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

QVStatus WritePNGRGB8(const uint8_t* rgb, int32_t width, int32_t height, const char* path, int32_t) {
  if (!rgb || !path || !*path || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return kQVErrParam;
  std::vector<uint8_t> bytes;
  if (!Encode(rgb, width, height, &bytes)) return kQVErrIO;
  return PLReplaceFileContents(path, bytes.data(), bytes.size());
}
