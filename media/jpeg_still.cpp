// JPEG stills through libjpeg(-turbo), for the files FFmpeg's decoder does
// not read: those whose entropy coding is arithmetic (as `jpegtran
// -arithmetic` writes them), sequential or progressive.
//
// A JPEG file is a run of markers, each 0xFF and a code byte; all but SOI
// (D8), EOI (D9), RSTn (D0-D7) and TEM (01) are followed by a big-endian
// 16-bit length that counts itself and the segment's bytes:
//   FF D8                               start of image
//   FF E0 00 10 'J' 'F' 'I' 'F' 00 ...  application segments, tables, ...
//   FF C9 00 11 08 00 2E 00 46 03 ...   start of frame: its code says the
//                                       coding (C0-C3, C5-C7 Huffman, C9-CB,
//                                       CD-CF arithmetic; C4 DHT, C8 JPG and
//                                       CC DAC are not frames)
//   FF DA ...                           start of scan, entropy-coded data
// The coding is known from the first start-of-frame marker.
//
// The picture is decoded with libjpeg's defaults (accurate integer inverse
// DCT, smooth upsampling of the chroma), as its own djpeg decodes it, into
// 'BGRA' memory (A R G B bytes, which libjpeg-turbo writes as JCS_EXT_ARGB)
// from grey, Y'CbCr or RGB samples of 8 bits. A file libjpeg warns about
// (data cut short or damaged, which it would fill with grey) is refused:
// no picture is given that was not decoded.
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

#include "media/picture_budget.h"
#include "media/still_formats.h"

namespace {

constexpr uint32_t kMaxSide = 32768;

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

void Fail(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->back, 1); }
// Warnings are counted, never printed.
void Quiet(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

// The code of the first start-of-frame marker, or 0 when the bytes end or
// go wrong before one.
int FrameMarker(const uint8_t* bytes, size_t size) {
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 0;
  size_t at = 2;
  while (at + 4 <= size) {
    if (bytes[at] != 0xFF) return 0;
    const int code = bytes[at + 1];
    if (code == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return code;
    if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
      at += 2;
      continue;
    }
    if (code == 0xD9 || code == 0xDA) return 0;  // the end, or a scan, before any frame
    at += 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
  }
  return 0;
}

// The decode itself. Nothing here has a destructor: libjpeg's failures
// come back by longjmp. The pixels, once taken, are in *out.
QVMediaErr Decode(jpeg_decompress_struct* info, Failure* failure, const uint8_t* bytes, size_t size,
                  uint64_t maxPixels, media::StillPixels* out, const char** why) {
  if (setjmp(failure->back)) {
    *why = "the JPEG picture is damaged or cut short";
    return QVMediaErr_FileNotFound;
  }
  jpeg_mem_src(info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  if (info->image_width == 0 || info->image_height == 0 || info->image_width > kMaxSide ||
      info->image_height > kMaxSide) {
    *why = "the JPEG picture's size is zero or past 32768 on a side";
    return QVMediaErr_FileNotFound;
  }
  if (const char* refused = media::PictureBudgetRefusal(info->image_width, info->image_height, 4)) {
    *why = refused;
    return QVMediaErr_InsufficientMemory;
  }
  if (uint64_t(info->image_width) * info->image_height > maxPixels) {
    *why = "the JPEG picture has more pixels than this reader takes";
    return QVMediaErr_InsufficientMemory;
  }
  if (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
      info->jpeg_color_space != JCS_RGB) {
    *why = "the JPEG picture's colours (CMYK inks) are of a kind not read here";
    return QVMediaErr_UnsupportedMediaType;
  }
  if (info->data_precision != 8) {
    *why = "the JPEG picture's samples are of a size not read here";
    return QVMediaErr_UnsupportedMediaType;
  }
  info->out_color_space = JCS_EXT_ARGB;
  jpeg_start_decompress(info);
  const uint32_t w = info->output_width, h = info->output_height;
  out->pixels = new (std::nothrow) uint8_t[size_t(w) * 4 * h];
  if (!out->pixels) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  out->width = w;
  out->height = h;
  out->rowBytes = w * 4;
  while (info->output_scanline < h) {
    JSAMPROW row = out->pixels + size_t(info->output_scanline) * out->rowBytes;
    if (jpeg_read_scanlines(info, &row, 1) != 1) break;
  }
  if (info->output_scanline < h) {
    *why = "the JPEG picture is damaged or cut short";
    return QVMediaErr_FileNotFound;
  }
  jpeg_finish_decompress(info);
  if (info->err->num_warnings != 0) {
    *why = "the JPEG picture is damaged or cut short";
    return QVMediaErr_FileNotFound;
  }
  return QVMediaErr_NoErr;
}

}  // namespace

namespace media {

bool JpegIsArithmetic(const uint8_t* bytes, size_t size) {
  const int code = FrameMarker(bytes, size);
  return code >= 0xC9 && code <= 0xCF;
}

QVMediaErr ReadJpegStill(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                         const char** why) {
  *out = StillPixels{};
  *why = "";
  if (FrameMarker(bytes, size) == 0) {
    *why = "the JPEG file has no picture before its first scan";
    return QVMediaErr_FileNotFound;
  }
  jpeg_decompress_struct info{};
  Failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = Fail;
  failure.manager.emit_message = Quiet;
  jpeg_create_decompress(&info);
  const QVMediaErr err = Decode(&info, &failure, bytes, size, maxPixels, out, why);
  jpeg_destroy_decompress(&info);
  if (err != QVMediaErr_NoErr) {
    delete[] out->pixels;
    *out = StillPixels{};
  }
  return err;
}

}  // namespace media
