// TIFF pictures through libtiff: every TIFF file the still reader opens,
// whatever its compression, so that a compression FFmpeg's decoder does not
// undo (JPEG of RGB samples, among others) is never shown as a picture it
// did not decode.
//
// The picture is read block by block: a block is a tile (tiled files) or a
// strip of whole rows. With contiguous samples a block holds every sample
// of its pixels (R G B A R G B A ...); with one plane per sample
// (planar configuration 2) each sample has blocks of its own, every block
// of sample 0 first: the block of each plane at the same place is read,
// and the pixels made from them together. libtiff undoes the compression and the predictor and
// gives samples in the machine's byte order; half floats come as their raw
// 16 bits.
//
// Every sample becomes 8 bits:
//   8-bit  as it is;
//   16-bit (v * 255 + 32767) / 65535, the nearest code;
//   32-bit (v * 255 + 2^31) / (2^32 - 1), the nearest code;
//   signed 0 and below black, else (v * 255 + m / 2) / m with m the
//          largest positive value (127, 32767, 2^31 - 1): the code nearest
//          v / m, as other programs show signed samples;
//   float  clamped to 0..1 (NaN as 0), then v * 255 + 0.5 truncated.
// Grey goes to R, G and B; a second grey sample and a fourth RGB one are
// alpha; pictures without alpha are opaque. 'MinIsWhite' grey is inverted.
//
// CMYK inks of 16 bits, contiguous or one plane each (C M Y K, and a fifth
// sample of alpha), become R = (1 - c)(1 - k), G = (1 - m)(1 - k), B = (1 - y)(1 - k), each ink
// as a fraction of 65535, rounded to the nearest 8-bit code: the plain
// conversion libtiff's RGBA reader makes of 8-bit inks.
//
// Pictures of other colour kinds or sample sizes (a palette, Y'CbCr, CMYK
// inks of 8 bits, bilevel and grey of 2 or 4 bits, ...) are read through
// libtiff's RGBA reader, a block at a time, as 8-bit red, green, blue and
// alpha; it gives each block's rows bottom up.
//
// Sizes come from the file's tags and are checked before any memory is
// taken: sides at most 32768, the picture within the picture budget; a
// tile within the picture padded to 16 on each side, or else of at most
// 1024 x 1024 pixels (writers keep one tile size for pictures of every
// size); and the block size libtiff computes must be
// the one the tags give. The picture's memory is taken once its first block
// has been read, and each pixel is written once, by the block that holds it.
#include "media/tiff_still.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

#include "media/picture_budget.h"

namespace {

constexpr uint32_t kMaxSide = 32768;
// A tile reaching past the picture padded to 16 may hold this many pixels.
constexpr uint64_t kMaxLooseTilePixels = uint64_t(1024) * 1024;

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Closer {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, Closer>;

TIFFOpenOptions* QuietOptions() {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  return options;
}

TIFF* OpenPath(const char* path) {
  TIFFOpenOptions* options = QuietOptions();
  if (!options) return nullptr;
  TIFF* tiff = TIFFOpenExt(path, "r", options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// Bytes in memory as a read-only file for libtiff.
struct Memory {
  const uint8_t* bytes;
  uint64_t size;
  uint64_t at;
};

tmsize_t MemoryRead(thandle_t h, void* out, tmsize_t n) {
  Memory* m = static_cast<Memory*>(h);
  if (n < 0) return -1;
  const uint64_t left = m->at < m->size ? m->size - m->at : 0;
  const uint64_t count = uint64_t(n) < left ? uint64_t(n) : left;
  if (count) std::memcpy(out, m->bytes + m->at, size_t(count));
  m->at += count;
  return tmsize_t(count);
}
tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
  Memory* m = static_cast<Memory*>(h);
  const uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
  if (offset > UINT64_MAX - base) return toff_t(-1);
  m->at = base + offset;
  return m->at;
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<Memory*>(h)->size; }
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// One sample at `at` as an 8-bit code.
using SampleTo8 = uint8_t (*)(const uint8_t* at, bool invert);

uint8_t FloatTo8(float v) {
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v >= 1.0f) return 255;
  return uint8_t(v * 255.0f + 0.5f);
}

float HalfToFloat(uint16_t h) {
  const int exponent = (h >> 10) & 31;
  const int mantissa = h & 1023;
  float v;
  if (exponent == 0)
    v = std::ldexp(float(mantissa), -24);
  else if (exponent == 31)
    v = mantissa ? NAN : INFINITY;
  else
    v = std::ldexp(float(mantissa + 1024), exponent - 25);
  return (h & 0x8000) ? -v : v;
}

uint8_t Uint8To8(const uint8_t* at, bool invert) { return invert ? uint8_t(255 - *at) : *at; }
uint8_t Uint16To8(const uint8_t* at, bool invert) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  if (invert) v = uint16_t(65535 - v);
  return uint8_t((uint32_t(v) * 255 + 32767) / 65535);
}
uint8_t Uint32To8(const uint8_t* at, bool invert) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  if (invert) v = UINT32_MAX - v;
  return uint8_t((uint64_t(v) * 255 + (uint64_t(1) << 31)) / UINT32_MAX);
}
// A signed sample of largest positive value `most` as a code, negatives black.
uint8_t SignedTo8(int64_t v, int64_t most, bool invert) {
  const uint8_t code = v <= 0 ? 0 : uint8_t((v * 255 + most / 2) / most);
  return invert ? uint8_t(255 - code) : code;
}
uint8_t Int8To8(const uint8_t* at, bool invert) { return SignedTo8(int8_t(*at), INT8_MAX, invert); }
uint8_t Int16To8(const uint8_t* at, bool invert) {
  int16_t v;
  std::memcpy(&v, at, 2);
  return SignedTo8(v, INT16_MAX, invert);
}
uint8_t Int32To8(const uint8_t* at, bool invert) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return SignedTo8(v, INT32_MAX, invert);
}
uint8_t HalfTo8(const uint8_t* at, bool invert) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  const float f = HalfToFloat(v);
  return FloatTo8(invert ? 1.0f - f : f);
}
uint8_t Float32To8(const uint8_t* at, bool invert) {
  float v;
  std::memcpy(&v, at, 4);
  return FloatTo8(invert ? 1.0f - v : v);
}
uint8_t Float64To8(const uint8_t* at, bool invert) {
  double v;
  std::memcpy(&v, at, 8);
  return FloatTo8(float(invert ? 1.0 - v : v));
}

struct SampleKind {
  uint16_t format;
  uint16_t bits;
  SampleTo8 to8;
};
constexpr SampleKind kSampleKinds[] = {
    {SAMPLEFORMAT_UINT, 8, Uint8To8},      {SAMPLEFORMAT_UINT, 16, Uint16To8},
    {SAMPLEFORMAT_UINT, 32, Uint32To8},    {SAMPLEFORMAT_INT, 8, Int8To8},
    {SAMPLEFORMAT_INT, 16, Int16To8},      {SAMPLEFORMAT_INT, 32, Int32To8},
    {SAMPLEFORMAT_IEEEFP, 16, HalfTo8},    {SAMPLEFORMAT_IEEEFP, 32, Float32To8},
    {SAMPLEFORMAT_IEEEFP, 64, Float64To8},
};

// The 'BGRA' bits (B << 24 | G << 16 | R << 8 | A) sample s of a pixel of
// n samples goes to: row n - 1, column s.
constexpr uint32_t kR = 0x0000FF00u, kG = 0x00FF0000u, kB = 0xFF000000u, kA = 0x000000FFu;
constexpr uint32_t kSampleBits[4][4] = {
    {kR | kG | kB, 0, 0, 0}, {kR | kG | kB, kA, 0, 0}, {kR, kG, kB, 0}, {kR, kG, kB, kA}};

struct Layout {
  uint32_t width, height, samples;
  bool tiled, separate, invert;
  bool rgba;  // through libtiff's RGBA reader
  bool inks;  // 16-bit CMYK
  uint32_t blockWidth, blockHeight;
  uint32_t sampleBytes;
  SampleTo8 to8;
};

// The picture's layout from its tags: 0, or the refusal's code and reason.
QVMediaErr ReadLayout(TIFF* t, Layout* l, const char** why) {
  uint32_t w = 0, h = 0;
  uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0;
  uint16_t compression = COMPRESSION_NONE;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) != 1) {
    *why = "the TIFF file gives no picture size";
    return QVMediaErr_FileNotFound;
  }
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    *why = "the TIFF picture's size is zero or past 32768 on a side";
    return QVMediaErr_FileNotFound;
  }
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
    *why = "the TIFF file does not say how its samples make colours";
    return QVMediaErr_FileNotFound;
  }
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool rgb = photometric == PHOTOMETRIC_RGB;
  uint16_t inkset = INKSET_CMYK;
  TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkset);
  const SampleKind* kind = nullptr;
  for (const SampleKind& k : kSampleKinds)
    if (k.format == format && k.bits == bits) kind = &k;
  l->inks = photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && format == SAMPLEFORMAT_UINT && bits == 16;
  l->rgba = false;
  if (l->inks) {
    if (samples < 4 || samples > 5) {
      *why = "the TIFF picture's inks are not CMYK, with or without alpha";
      return QVMediaErr_UnsupportedMediaType;
    }
  } else if ((grey || rgb) && kind) {
    if (!((grey && samples >= 1 && samples <= 2) || (rgb && samples >= 3 && samples <= 4))) {
      *why = "the TIFF picture is neither grey nor RGB, with or without alpha";
      return QVMediaErr_UnsupportedMediaType;
    }
  } else {
    // libtiff's RGBA reader takes unsigned samples of 1 to 16 bits, those
    // past 8 bits for grey and RGB alone.
    l->rgba = true;
    const bool sizeRead = format == SAMPLEFORMAT_UINT && (bits == 1 || bits == 2 || bits == 4 || bits == 8 ||
                                                           (bits == 16 && (grey || rgb)));
    if (!sizeRead) {
      *why = "the TIFF picture's samples are of a size or kind not read here";
      return QVMediaErr_UnsupportedMediaType;
    }
    char message[1024];
    if (!TIFFRGBAImageOK(t, message)) {
      *why = "the TIFF picture's colours are of a kind not read here";
      return QVMediaErr_UnsupportedMediaType;
    }
  }
  if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) {
    *why = "the TIFF file's planar configuration is damaged";
    return QVMediaErr_FileNotFound;
  }
  if (!TIFFIsCODECConfigured(compression)) {
    *why = "the TIFF picture's compression is not read here";
    return QVMediaErr_UnsupportedMediaType;
  }
  l->width = w;
  l->height = h;
  l->samples = samples;
  l->separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
  l->invert = photometric == PHOTOMETRIC_MINISWHITE;
  l->sampleBytes = bits / 8u;
  l->to8 = l->inks ? Uint16To8 : kind ? kind->to8 : nullptr;
  l->tiled = TIFFIsTiled(t) != 0;
  const uint64_t perPixel = l->separate ? 1 : samples;
  uint64_t libtiffBlock = 0;
  if (l->tiled) {
    uint32_t tw = 0, th = 0;
    if (TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) != 1 || TIFFGetField(t, TIFFTAG_TILELENGTH, &th) != 1 || tw == 0 ||
        th == 0 || tw > kMaxSide || th > kMaxSide) {
      *why = "the TIFF file's tile size is missing, zero or past 32768 on a side";
      return QVMediaErr_FileNotFound;
    }
    if ((tw > ((w + 15) & ~15u) || th > ((h + 15) & ~15u)) && uint64_t(tw) * th > kMaxLooseTilePixels) {
      *why = "the TIFF file's tile is far larger than its picture";
      return QVMediaErr_FileNotFound;
    }
    l->blockWidth = tw;
    l->blockHeight = th;
    libtiffBlock = TIFFTileSize64(t);
  } else {
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0) {
      *why = "the TIFF file's strips hold no rows";
      return QVMediaErr_FileNotFound;
    }
    l->blockWidth = w;
    l->blockHeight = rows < h ? rows : h;
    libtiffBlock = TIFFStripSize64(t);
  }
  if (!l->rgba && libtiffBlock != uint64_t(l->blockWidth) * l->blockHeight * perPixel * l->sampleBytes) {
    *why = "the TIFF file's tile or strip size disagrees with its picture's";
    return QVMediaErr_FileNotFound;
  }
  return QVMediaErr_NoErr;
}

// Where a block's samples lie: sample s of the pixel in row r, column c is
// at r * row + c * pixel + s * sample bytes. Contiguous samples follow each
// other within a pixel; with one plane per sample the block holds every
// plane's block of the same pixels, one after the other.
struct Strides {
  size_t row, pixel, sample;
};
Strides BlockStrides(const Layout& l) {
  const size_t sb = l.sampleBytes;
  if (l.separate) return {size_t(l.blockWidth) * sb, sb, size_t(l.blockWidth) * l.blockHeight * sb};
  return {size_t(l.blockWidth) * l.samples * sb, size_t(l.samples) * sb, sb};
}

// Puts the block at (x0, y0), cols x rows of its pixels, into the 'BGRA'
// pixels.
void StoreBlock(const Layout& l, const uint8_t* block, uint32_t x0, uint32_t y0, uint32_t cols, uint32_t rows,
                uint8_t* pixels) {
  const Strides at = BlockStrides(l);
  const uint32_t* sampleBits = kSampleBits[l.samples - 1];
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = block + r * at.row;
    uint8_t* out = pixels + (size_t(y0 + r) * l.width + x0) * 4;
    for (uint32_t c = 0; c < cols; ++c, out += 4, in += at.pixel) {
      uint32_t value = kA;
      for (uint32_t s = 0; s < l.samples; ++s) {
        const bool isAlpha = sampleBits[s] == kA;
        value = (value & ~sampleBits[s]) |
                (uint32_t(l.to8(in + s * at.sample, l.invert && !isAlpha)) * 0x01010101u & sampleBits[s]);
      }
      std::memcpy(out, &value, 4);
    }
  }
}

// Puts the block of 16-bit CMYK inks (and alpha) at (x0, y0) into the
// 'BGRA' pixels, as StoreBlock does.
void StoreInks(const Layout& l, const uint8_t* block, uint32_t x0, uint32_t y0, uint32_t cols, uint32_t rows,
               uint8_t* pixels) {
  constexpr uint64_t kFull = uint64_t(65535) * 65535;
  const Strides at = BlockStrides(l);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = block + r * at.row;
    uint8_t* out = pixels + (size_t(y0 + r) * l.width + x0) * 4;
    for (uint32_t c = 0; c < cols; ++c, out += 4, in += at.pixel) {
      uint16_t ink[4];
      for (size_t s = 0; s < 4; ++s) std::memcpy(&ink[s], in + s * at.sample, 2);
      const uint64_t paper = 65535u - ink[3];
      uint8_t code[3];
      for (int i = 0; i < 3; ++i) code[i] = uint8_t(((65535u - ink[i]) * paper * 255 + kFull / 2) / kFull);
      out[0] = l.samples == 5 ? l.to8(in + 4 * at.sample, false) : 255;
      out[1] = code[0];
      out[2] = code[1];
      out[3] = code[2];
    }
  }
}

// The picture through libtiff's RGBA reader, block by block. A block's
// raster holds its rows bottom up, blockWidth pixels apart, each pixel the
// value A << 24 | B << 16 | G << 8 | R.
QVMediaErr ReadRGBABlocks(TIFF* t, const Layout& l, std::unique_ptr<uint8_t[]>* out, const char** why) {
  std::unique_ptr<uint32_t[]> block(new (std::nothrow) uint32_t[size_t(l.blockWidth) * l.blockHeight]);
  if (!block) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  for (uint32_t y0 = 0; y0 < l.height; y0 += l.blockHeight)
    for (uint32_t x0 = 0; x0 < l.width; x0 += l.blockWidth) {
      const uint32_t rows = l.height - y0 < l.blockHeight ? l.height - y0 : l.blockHeight;
      const uint32_t cols = l.width - x0 < l.blockWidth ? l.width - x0 : l.blockWidth;
      // Tiles come at the foot of a whole tile's raster, strips in the
      // strip's own rows.
      const uint32_t rasterRows = l.tiled ? l.blockHeight : rows;
      const int read = l.tiled ? TIFFReadRGBATileExt(t, x0, y0, block.get(), 1)
                               : TIFFReadRGBAStripExt(t, y0, block.get(), 1);
      if (!read) {
        *why = "a tile or strip of the TIFF file is damaged or cut short";
        return QVMediaErr_FileNotFound;
      }
      if (!*out) {
        out->reset(new (std::nothrow) uint8_t[size_t(l.width) * 4 * l.height]);
        if (!*out) {
          *why = "not enough memory for the picture";
          return QVMediaErr_InsufficientMemory;
        }
      }
      for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t* in = block.get() + size_t(rasterRows - 1 - r) * l.blockWidth;
        uint8_t* to = out->get() + (size_t(y0 + r) * l.width + x0) * 4;
        for (uint32_t c = 0; c < cols; ++c, to += 4) {
          const uint32_t v = in[c];
          const uint32_t value = (v & 0xFFu) << 8 | ((v >> 8) & 0xFFu) << 16 | ((v >> 16) & 0xFFu) << 24 | v >> 24;
          std::memcpy(to, &value, 4);
        }
      }
    }
  return QVMediaErr_NoErr;
}

QVMediaErr ReadOpened(TIFF* t, uint64_t maxPixels, uint8_t** pixels, uint32_t* width, uint32_t* height,
                      uint32_t* rowBytes, const char** why) {
  Layout l{};
  if (QVMediaErr err = ReadLayout(t, &l, why)) return err;
  if (const char* refused = media::PictureBudgetRefusal(l.width, l.height, 4)) {
    *why = refused;
    return QVMediaErr_InsufficientMemory;
  }
  if (uint64_t(l.width) * l.height > maxPixels) {
    *why = "the TIFF picture has more pixels than this reader takes";
    return QVMediaErr_InsufficientMemory;
  }
  if (l.rgba) {
    std::unique_ptr<uint8_t[]> out;
    if (QVMediaErr err = ReadRGBABlocks(t, l, &out, why)) return err;
    *pixels = out.release();
    *width = l.width;
    *height = l.height;
    *rowBytes = l.width * 4;
    return QVMediaErr_NoErr;
  }
  // One block of every plane, the planes one after the other.
  const uint32_t planes = l.separate ? l.samples : 1;
  const size_t planeBytes =
      size_t(l.blockWidth) * l.blockHeight * (l.separate ? 1 : l.samples) * l.sampleBytes;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[planeBytes * planes]);
  std::unique_ptr<uint8_t[]> out;
  if (!block) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  const auto store = l.inks ? StoreInks : StoreBlock;
  const size_t rowBlockBytes = size_t(l.blockWidth) * (l.separate ? 1 : l.samples) * l.sampleBytes;
  for (uint32_t y0 = 0; y0 < l.height; y0 += l.blockHeight)
    for (uint32_t x0 = 0; x0 < l.width; x0 += l.blockWidth) {
      const uint32_t rows = l.height - y0 < l.blockHeight ? l.height - y0 : l.blockHeight;
      const uint32_t cols = l.width - x0 < l.blockWidth ? l.width - x0 : l.blockWidth;
      for (uint32_t p = 0; p < planes; ++p) {
        uint8_t* into = block.get() + p * planeBytes;
        const tmsize_t got =
            l.tiled ? TIFFReadEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, uint16_t(p)), into, tmsize_t(planeBytes))
                    : TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y0, uint16_t(p)), into, tmsize_t(planeBytes));
        // A tile is always whole; the last strip may hold only the rows left.
        const size_t need = l.tiled ? planeBytes : rows * rowBlockBytes;
        if (got < 0 || size_t(got) < need) {
          *why = "a tile or strip of the TIFF file is damaged or cut short";
          return QVMediaErr_FileNotFound;
        }
      }
      if (!out) {
        out.reset(new (std::nothrow) uint8_t[size_t(l.width) * 4 * l.height]);
        if (!out) {
          *why = "not enough memory for the picture";
          return QVMediaErr_InsufficientMemory;
        }
      }
      store(l, block.get(), x0, y0, cols, rows, out.get());
    }
  *pixels = out.release();
  *width = l.width;
  *height = l.height;
  *rowBytes = l.width * 4;
  return QVMediaErr_NoErr;
}

}  // namespace

namespace media {

bool TiffPictureSize(const char* path, uint32_t* width, uint32_t* height) {
  TiffHandle tiff(OpenPath(path));
  return tiff && TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width) == 1 &&
         TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, height) == 1;
}

QVMediaErr ReadTiffStill(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* rowBytes,
                         const char** why) {
  *pixels = nullptr;
  *why = "";
  TiffHandle tiff(OpenPath(path));
  if (!tiff) {
    *why = "the TIFF file's header or first directory is damaged";
    return QVMediaErr_FileNotFound;
  }
  return ReadOpened(tiff.get(), UINT64_MAX, pixels, width, height, rowBytes, why);
}

QVMediaErr ReadTiffStillBytes(const uint8_t* bytes, size_t size, uint64_t maxPixels, uint8_t** pixels,
                              uint32_t* width, uint32_t* height, uint32_t* rowBytes, const char** why) {
  *pixels = nullptr;
  *why = "";
  Memory memory{bytes, size, 0};
  TIFFOpenOptions* options = QuietOptions();
  if (!options) return QVMediaErr_InsufficientMemory;
  TiffHandle tiff(TIFFClientOpenExt("memory", "rm", &memory, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                    MemorySize, NoMap, NoUnmap, options));
  TIFFOpenOptionsFree(options);
  if (!tiff) {
    *why = "the TIFF file's header or first directory is damaged";
    return QVMediaErr_FileNotFound;
  }
  return ReadOpened(tiff.get(), maxPixels, pixels, width, height, rowBytes, why);
}

}  // namespace media
