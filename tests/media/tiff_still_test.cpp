// TIFF pictures made by oiiotool in every layout it writes, read as the
// media library reads them and compared with oiiotool's own conversion of
// the same file to 8-bit samples. Skipped without oiiotool.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/media_file.h"
#include "media/media_internal.h"
#include "media/movie_reader.h"
#include "media/tiff_still.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "tests/scratch_folder.h"

namespace {

// A picture past 0..1 in places (clamped on reading) of 1 to 5 channels,
// 100 x 70 so that 64-wide tiles and strips of 9 rows end part-filled.
std::string PatternArgs(int channels) {
  static const char* const kCorners[] = {
      "topleft=0.1:topright=0.9:bottomleft=-0.3:bottomright=1.4",
      "topleft=0.1,1:topright=0.9,0.5:bottomleft=-0.3,0:bottomright=1.4,0.25",
      "topleft=0.1,-0.2,2:topright=0.9,1,0:bottomleft=0,0.25,1:bottomright=1.3,0.75,0.5",
      "topleft=0.1,-0.2,2,1:topright=0.9,1,0,0.5:bottomleft=0,0.25,1,0:bottomright=1.3,0.75,0.5,0.8",
      "topleft=0.1,-0.2,2,1,0:topright=0.9,1,0,0.5,0:bottomleft=0,0.25,1,0,0:bottomright=1.3,0.75,0.5,0.8,0"};
  return "--pattern fill:" + std::string(kCorners[channels - 1]) + " 100x70 " + std::to_string(channels);
}
std::string Pattern(int channels) { return "oiiotool " + PatternArgs(channels); }

// A still read through the media library, as its 'BGRA' bytes.
QVMediaErr ReadStill(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  QVMediaFileRef* ref = nullptr;
  const QVMediaErr err = QVMediaOpenPath(path.c_str(), &ref, 0);
  if (why) *why = QVMediaOpenFailureReason();
  if (err != QVMediaErr_NoErr) return err;
  EXPECT_EQ(ref->flags, kQVMediaOpened | kQVMediaStill);
  EXPECT_EQ(ref->rowBytes, ref->nativeWidth * 4);
  bytes->assign(ref->stillPixels, ref->stillPixels + size_t(ref->rowBytes) * ref->nativeHeight);
  EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  return err;
}

// oiiotool's reading of a file as 8-bit codes: the uncompressed 8-bit TIFF
// of contiguous samples it converted the file to, laid out as our 'BGRA'
// memory (A, R, G, B bytes here): grey in R, G and B, opaque without alpha.
std::vector<uint8_t> OiiotoolCodes(const std::string& converted, int channels, uint32_t width, uint32_t height) {
  std::vector<uint8_t> bgra;
  TIFF* t = TIFFOpen(converted.c_str(), "r");
  EXPECT_NE(t, nullptr) << converted;
  if (!t) return bgra;
  uint32_t w = 0, h = 0;
  uint16_t samples = 0, bits = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  EXPECT_TRUE(w == width && h == height && samples == channels && bits == 8 && !TIFFIsTiled(t)) << converted;
  if (w == width && h == height && samples == channels && bits == 8 && !TIFFIsTiled(t)) {
    bgra.assign(size_t(width) * height * 4, 0);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)));
    const bool grey = channels <= 2;
    const bool alpha = channels == 2 || channels == 4;
    for (uint32_t y = 0; y < height; ++y) {
      EXPECT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1) << converted;
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* v = row.data() + size_t(x) * channels;
        uint8_t* out = bgra.data() + (size_t(y) * width + x) * 4;
        out[0] = uint8_t(alpha ? v[channels - 1] : 255);
        out[1] = v[0];
        out[2] = grey ? v[0] : v[1];
        out[3] = grey ? v[0] : v[2];
      }
    }
  }
  TIFFClose(t);
  return bgra;
}

class TiffStills : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("tiffstills-" + std::to_string(getpid()));
  }
  std::string folder_;
};

// Every case's file, and oiiotool's conversion of it to 8-bit samples, are
// made by one oiiotool command line: the program takes seconds to start.
TEST_F(TiffStills, EveryLayoutReadsAsOiiotoolConvertsIt) {
  struct Case {
    const char* name;
    int channels;
    const char* options;
    int tolerance;  // codes; float rounding at exact halves may differ by one
    bool fromPattern = false;  // oiiotool reads this file wrong: convert the pattern instead
  } cases[] = {
      {"float_tiled_zip", 3, "-d float --tile 64 64 --compression zip", 1},
      {"float_tiled_none", 3, "-d float --tile 64 64 --compression none", 1},
      {"float_strips", 3, "-d float", 1},
      {"float_strips_of_9", 3, "-d float --attrib tiff:RowsPerStrip 9", 1},
      {"float_rgba_tiled_separate", 4, "-d float --tile 16 32 --planarconfig separate", 1},
      {"float_grey_tiled", 1, "-d float --tile 64 64", 1},
      {"float_lzw_strips_separate", 3, "-d float --planarconfig separate --compression lzw", 1},
      {"half_tiled", 3, "-d half --tile 64 64", 1},
      {"half_rgba_strips_separate", 4, "-d half --planarconfig separate", 1},
      {"half_grey_alpha", 2, "-d half", 1},
      {"half_grey_tiled_separate", 2, "-d half --tile 32 32 --planarconfig separate", 1},
      {"double_tiled", 3, "-d double --tile 64 64", 1, true},
      {"uint8_tiled", 3, "-d uint8 --tile 64 64", 0},
      {"uint8_rgba_tiled_separate", 4, "-d uint8 --tile 64 64 --planarconfig separate", 0},
      {"uint8_grey_alpha_tiled", 2, "-d uint8 --tile 16 16", 0},
      {"uint16_tiled", 3, "-d uint16 --tile 64 64 --compression lzw", 0},
      {"uint16_rgba_tiled_separate", 4, "-d uint16 --tile 64 64 --planarconfig separate", 0},
      {"uint16_grey_tiled", 1, "-d uint16 --tile 32 32 --compression none", 0},
      // Strips of grey and RGB integers, read by the image decoders.
      {"uint16_grey_strips", 1, "-d uint16 --compression none", 0},
      {"uint16_grey_strips_lzw_of_9", 1, "-d uint16 --compression lzw --attrib tiff:RowsPerStrip 9", 0},
      {"uint16_grey_alpha_strips", 2, "-d uint16", 0},
      {"uint8_grey_strips", 1, "-d uint8", 0},
      {"uint16_rgb_strips", 3, "-d uint16 --compression lzw", 0},
      // oiiotool takes 32-bit integers through 32-bit floats: one code off
      // where rounding falls near a half.
      {"uint32_rgb_strips", 3, "-d uint32", 1},
      // Signed samples: negatives black, the largest positive white.
      {"int8_rgb_strips", 3, "-d int8", 0},
      {"int16_tiled", 3, "-d int16 --tile 64 64", 0},
      {"int16_grey_alpha_separate", 2, "-d int16 --planarconfig separate", 0},
      {"int32_rgba_strips", 4, "-d int32 --compression lzw", 1},
  };
  // oiiotool keeps the output options of one file for the next: each case
  // starts from its defaults (strips, zip, the usual plane layout).
  const std::string defaults = " --scanline --compression zip --planarconfig default ";
  const std::string eightBit = " --scanline --compression none --planarconfig contig -d uint8 ";
  std::string command = "oiiotool";
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.name + ".tif";
    const std::string pattern = folder_ + "/" + c.name + "_pattern.tif";
    const std::string converted = folder_ + "/" + c.name + "_8bit.tif";
    command += " " + PatternArgs(c.channels) + defaults + c.options + " -o '" +
               path + "'";
    if (c.fromPattern)
      command += " " + PatternArgs(c.channels) + defaults + "-d float -o '" +
                 pattern + "'";
    command += " -i '" + (c.fromPattern ? pattern : path) + "'" + eightBit + "-o '" + converted + "'";
  }
  ASSERT_EQ(RunTool(command), 0) << command;
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.name + ".tif";
    std::vector<uint8_t> ours;
    std::string why;
    ASSERT_EQ(ReadStill(path, &ours, &why), QVMediaErr_NoErr) << c.name << ": " << why;
    const std::vector<uint8_t> theirs = OiiotoolCodes(folder_ + "/" + c.name + "_8bit.tif", c.channels, 100, 70);
    ASSERT_EQ(ours.size(), theirs.size()) << c.name;
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      if (std::abs(int(ours[i]) - int(theirs[i])) > worst) {
        worst = std::abs(int(ours[i]) - int(theirs[i]));
        at = i;
      }
    EXPECT_LE(worst, c.tolerance) << c.name << ": byte " << at << " ours " << int(ours[at]) << " theirs "
                                  << int(theirs[at]);
  }
}

// Damaged files are refused with a reason; kinds not read here are refused
// as unsupported.
TEST_F(TiffStills, DamagedAndUnreadFilesAreRefused) {
  const std::string whole = folder_ + "/whole.tif";
  ASSERT_EQ(RunTool(Pattern(3) + " -d float --tile 64 64 --compression none -o '" + whole + "'"), 0);
  const std::vector<uint8_t> bytes = ReadBytes(whole);
  ASSERT_GT(bytes.size(), 60000u);
  // The first tile pointed at the file's last bytes, so that it is cut short.
  std::vector<uint8_t> pointed = bytes;
  auto u16 = [&](size_t at) { return uint32_t(pointed[at] | pointed[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_EQ(u16(0), 0x4949u);  // little-endian, as oiiotool writes here
  const size_t directory = u32(4);
  bool found = false;
  for (uint32_t i = 0; i < u16(directory); ++i) {
    const size_t entry = directory + 2 + size_t(i) * 12;
    if (u16(entry) != 324 || u16(entry + 2) != 4) continue;  // TileOffsets, LONG
    const size_t first = u32(entry + 4) > 1 ? u32(entry + 8) : entry + 8;
    const uint32_t end = uint32_t(bytes.size() - 16);
    for (int b = 0; b < 4; ++b) pointed[first + size_t(b)] = uint8_t(end >> (8 * b));
    found = true;
  }
  ASSERT_TRUE(found);
  WriteBytes(folder_ + "/tile_cut_short.tif", pointed);
  std::vector<uint8_t> pixels;
  std::string why;
  EXPECT_EQ(ReadStill(folder_ + "/tile_cut_short.tif", &pixels, &why), QVMediaErr_FileNotFound);
  EXPECT_NE(why.find("tile or strip"), std::string::npos) << why;

  // Files cut anywhere are refused, never read.
  struct Damage {
    const char* name;
    size_t keep;
    QVMediaErr expected;
  } damages[] = {{"cut_in_half", bytes.size() / 2, QVMediaErr_FileNotFound},
                 {"header_only", 8, QVMediaErr_FileNotFound}};
  for (const Damage& d : damages) {
    const std::string path = folder_ + "/" + d.name + ".tif";
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(d.keep)));
    EXPECT_EQ(ReadStill(path, &pixels, &why), d.expected) << d.name;
    EXPECT_FALSE(why.empty()) << d.name;
  }

  struct Unread {
    const char* name;
    std::string make;
  } unread[] = {{"five_channels", Pattern(5) + " -d float --tile 64 64"},
                {"five_signed_channels", Pattern(5) + " -d int16 --tile 64 64"}};
  for (const Unread& u : unread) {
    const std::string path = folder_ + "/" + u.name + ".tif";
    ASSERT_EQ(RunTool(u.make + " -o '" + path + "'"), 0) << u.name;
    EXPECT_EQ(ReadStill(path, &pixels, &why), QVMediaErr_UnsupportedMediaType) << u.name;
    EXPECT_NE(why.find("TIFF"), std::string::npos) << u.name << ": " << why;
  }
}

// 16-bit CMYK inks one plane each, with and without a plane of alpha,
// written by libtiff with a different value in every plane, so that a plane
// read into another's place shows: cyan a quarter (red 191), no magenta
// (green 255), full yellow (blue 0), no black; alpha a half (128).
TEST(TiffInks, SixteenBitInksInSeparatePlanesReadEachInkInItsPlace) {
  const std::string folder = MakeScratchFolder("inks");
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
    const std::string path = folder + (alpha ? "/cmyka16_separate.tif" : "/cmyk16_separate.tif");
    const uint16_t samples = alpha ? 5 : 4;
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);  // a full strip and one of a row
    if (alpha) {
      const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const uint16_t inks[5] = {0x4000, 0, 0xFFFF, 0, 0x8000};
    for (uint16_t s = 0; s < samples; ++s)
      for (uint32_t strip = 0; strip < 2; ++strip) {
        std::vector<uint16_t> plane(8 * (strip ? 1 : 3), inks[s]);
        ASSERT_GT(TIFFWriteEncodedStrip(t, s * 2u + strip, plane.data(), tmsize_t(plane.size() * 2)), 0);
      }
    ASSERT_EQ(TIFFWriteDirectory(t), 1);
    TIFFClose(t);
    uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0, rowBytes = 0;
    const char* why = nullptr;
    ASSERT_EQ(media::ReadTiffStill(path.c_str(), &pixels, &width, &height, &rowBytes, &why), QVMediaErr_NoErr)
        << why;
    ASSERT_TRUE(width == 8 && height == 4 && rowBytes == 32);
    const std::vector<uint8_t> bgra(pixels, pixels + 32 * 4);
    delete[] pixels;
    for (size_t i = 0; i < bgra.size(); i += 4)  // A, R, G, B bytes in memory
      ASSERT_EQ(std::vector<uint8_t>(bgra.begin() + long(i), bgra.begin() + long(i) + 4),
                (std::vector<uint8_t>{uint8_t(alpha ? 128 : 255), 191, 255, 0}))
          << "pixel " << i / 4;
  }
}

// The 16-bit CMYK pictures ImageMagick writes (contiguous, with and without
// alpha), rewritten by libtiff's tiffcrop one plane per ink, in strips and
// in tiles, compressed or not: each reads to the same pixels as the file it
// was made from.
TEST(TiffInks, InksInSeparatePlanesReadAsTheirContiguousFile) {
  if (!HaveTool("convert") || !HaveTool("tiffcrop")) GTEST_SKIP() << "ImageMagick or tiffcrop is not installed";
  const std::string folder = MakeScratchFolder("inkplanes");
  struct Source {
    const char* name;
    const char* make;  // ImageMagick's options after the picture
  } sources[] = {
      {"cmyk16", "-depth 16 -colorspace CMYK"},
      {"cmyka16", "\\( -size 100x70 gradient:white-black \\) -alpha off -compose copy_opacity -composite "
                  "-depth 16 -colorspace CMYK"},
  };
  const char* const rewrites[] = {"-p separate", "-p separate -c lzw", "-p separate -t -w 16 -l 16",
                                  "-p separate -c zip -t -w 32 -l 16"};
  for (const Source& source : sources) {
    const std::string contiguous = folder + "/" + source.name + ".tif";
    ASSERT_EQ(RunTool("convert -size 100x70 gradient:red-blue " + std::string(source.make) + " '" + contiguous + "'"),
              0)
        << source.name;
    uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0, rowBytes = 0;
    const char* why = nullptr;
    ASSERT_EQ(media::ReadTiffStill(contiguous.c_str(), &pixels, &width, &height, &rowBytes, &why),
              QVMediaErr_NoErr)
        << source.name << ": " << why;
    const std::vector<uint8_t> expected(pixels, pixels + size_t(rowBytes) * height);
    delete[] pixels;
    for (size_t r = 0; r < std::size(rewrites); ++r) {
      SCOPED_TRACE(std::string(source.name) + " " + rewrites[r]);
      const std::string path = folder + "/" + source.name + "_" + std::to_string(r) + ".tif";
      ASSERT_EQ(RunTool("tiffcrop " + std::string(rewrites[r]) + " '" + contiguous + "' '" + path + "'"), 0);
      TIFF* t = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(t, nullptr);
      uint16_t planar = 0;
      TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar);
      TIFFClose(t);
      ASSERT_EQ(planar, PLANARCONFIG_SEPARATE);
      ASSERT_EQ(media::ReadTiffStill(path.c_str(), &pixels, &width, &height, &rowBytes, &why), QVMediaErr_NoErr)
          << why;
      const std::vector<uint8_t> got(pixels, pixels + size_t(rowBytes) * height);
      delete[] pixels;
      EXPECT_TRUE(width == 100 && height == 70);
      EXPECT_EQ(got, expected);
    }
  }
}

// A TIFF of 8-bit grey or 64-bit float RGBA samples, written by libtiff in
// tw x th tiles, or with tw 0 in strips of th rows. With `fill` every tile
// is written with sample value x + 10 y (8-bit tiles only); without, each
// tile or strip is 16 bytes whatever its tags say.
void WriteTiledTiff(const std::string& path, uint32_t w, uint32_t h, uint32_t tw, uint32_t th, bool rgbaDouble,
                    bool fill) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr) << path;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, rgbaDouble ? 4 : 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, rgbaDouble ? 64 : 8);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, rgbaDouble ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, rgbaDouble ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  if (rgbaDouble) {
    const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (tw) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(t, TIFFTAG_TILELENGTH, th);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, th);
  }
  if (fill) {
    std::vector<uint8_t> tile(size_t(tw) * th);
    for (uint32_t y0 = 0; y0 < h; y0 += th)
      for (uint32_t x0 = 0; x0 < w; x0 += tw) {
        for (uint32_t y = 0; y < th; ++y)
          for (uint32_t x = 0; x < tw; ++x) tile[size_t(y) * tw + x] = uint8_t(x0 + x + 10 * (y0 + y));
        EXPECT_GT(TIFFWriteTile(t, tile.data(), x0, y0, 0, 0), 0) << path;
      }
  } else if (tw) {
    uint8_t few[16] = {};
    for (uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i) EXPECT_EQ(TIFFWriteRawTile(t, i, few, 16), 16) << path;
  } else {
    uint8_t few[16] = {};
    for (uint32_t i = 0; i < TIFFNumberOfStrips(t); ++i) EXPECT_EQ(TIFFWriteRawStrip(t, i, few, 16), 16) << path;
  }
  EXPECT_EQ(TIFFWriteDirectory(t), 1) << path;
  TIFFClose(t);
}

// A tile far larger than its picture is damage, refused from the tags
// before any memory is taken (a 1 x 1 picture's 32768 x 32768 tile of RGBA
// doubles is 32 GiB); a tile past a small picture of a size writers use for
// every picture is read.
TEST(TiffTiles, OnlyATileFarLargerThanItsPictureIsRefused) {
  const std::string folder = MakeScratchFolder("tiles");
  const char* const kFar = "the TIFF file's tile is far larger than its picture";
  struct Case {
    const char* name;
    uint32_t w, h, tw, th;
    bool rgbaDouble;
    const char* refusal;  // null: read
  } cases[] = {
      {"huge_tile_of_one_pixel", 1, 1, 32768, 32768, true, kFar},
      {"wide_tile", 100, 70, 2048, 1024, false, kFar},
      {"tall_tile", 100, 70, 1024, 2048, true, kFar},
      {"tile_of_256_over_10x10", 10, 10, 256, 256, false, nullptr},
      {"tile_of_1024_over_3x5", 3, 5, 1024, 1024, false, nullptr},
      {"tile_of_padded_picture", 1000, 20, 1008, 32, false, nullptr},
      {"tile_within_a_wide_picture", 4000, 3, 2048, 16, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name + ".tif";
    WriteTiledTiff(path, c.w, c.h, c.tw, c.th, c.rgbaDouble, c.refusal == nullptr);
    uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0, rowBytes = 0;
    const char* why = nullptr;
    const QVMediaErr err = media::ReadTiffStill(path.c_str(), &pixels, &width, &height, &rowBytes, &why);
    std::unique_ptr<uint8_t[]> owned(pixels);
    if (c.refusal) {
      EXPECT_EQ(err, QVMediaErr_FileNotFound);
      EXPECT_STREQ(why, c.refusal);
      EXPECT_EQ(pixels, nullptr);
      continue;
    }
    ASSERT_EQ(err, QVMediaErr_NoErr) << why;
    ASSERT_EQ(width, c.w);
    ASSERT_EQ(height, c.h);
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x) {
        const uint8_t v = uint8_t(x + 10 * y);
        const uint8_t* p = pixels + size_t(y) * rowBytes + size_t(x) * 4;  // A, R, G, B bytes here
        ASSERT_TRUE(p[0] == 255 && p[1] == v && p[2] == v && p[3] == v) << x << "," << y;
      }
  }
}

// Bytes in memory are read as a file is, and a picture past the caller's
// pixel count is refused, with its reason, before its memory is taken.
TEST(TiffTiles, BytesPastThePixelCountAreRefused) {
  const std::string folder = MakeScratchFolder("count");
  const std::string path = folder + "/ten.tif";
  WriteTiledTiff(path, 10, 10, 16, 16, false, true);
  const std::vector<uint8_t> bytes = ReadBytes(path);
  for (const uint64_t maxPixels : {uint64_t(99), uint64_t(100)}) {
    SCOPED_TRACE(maxPixels);
    uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0, rowBytes = 0;
    const char* why = nullptr;
    const QVMediaErr err =
        media::ReadTiffStillBytes(bytes.data(), bytes.size(), maxPixels, &pixels, &width, &height, &rowBytes, &why);
    std::unique_ptr<uint8_t[]> owned(pixels);
    if (maxPixels < 100) {
      EXPECT_EQ(err, QVMediaErr_InsufficientMemory);
      EXPECT_STREQ(why, "the TIFF picture has more pixels than this reader takes");
      EXPECT_EQ(pixels, nullptr);
    } else {
      ASSERT_EQ(err, QVMediaErr_NoErr) << why;
      EXPECT_EQ(width, 10u);
      EXPECT_EQ(pixels[(9 * 10 + 3) * 4 + 1], 93);
    }
  }
}

// The picture's memory is taken once its first block is read: a small file
// declaring an 8192 x 8192 picture (256 MiB of pixels, the most a picture
// may have) in strips cut short is refused as damaged with next to no
// memory touched.
TEST(TiffTiles, APictureCutShortIsRefusedBeforeItsMemoryIsTaken) {
  const std::string path = MakeScratchFolder("huge") + "/huge_picture.tif";
  WriteTiledTiff(path, 8192, 8192, 0, 16, false, false);
  rusage before{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0, rowBytes = 0;
  const char* why = nullptr;
  EXPECT_EQ(media::ReadTiffStill(path.c_str(), &pixels, &width, &height, &rowBytes, &why), QVMediaErr_FileNotFound);
  EXPECT_STREQ(why, "a tile or strip of the TIFF file is damaged or cut short");
  EXPECT_EQ(pixels, nullptr);
  rusage after{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB at the most resident";
}

// One past the picture budget is refused from its tags, with its size and
// the limit, before a block is read.
TEST(TiffTiles, APicturePastTheBudgetIsRefusedFromItsTags) {
  const std::string path = MakeScratchFolder("past") + "/past_budget.tif";
  WriteTiledTiff(path, 32768, 32768, 0, 16, false, false);
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0, rowBytes = 0;
  const char* why = nullptr;
  EXPECT_EQ(media::ReadTiffStill(path.c_str(), &pixels, &width, &height, &rowBytes, &why),
            QVMediaErr_InsufficientMemory);
  EXPECT_STREQ(why, "the picture is 32768 x 32768 pixels, past the limit of 67108864 pixels (8192 x 8192)");
  EXPECT_EQ(pixels, nullptr);
}

}  // namespace
