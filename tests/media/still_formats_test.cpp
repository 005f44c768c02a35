// Stills no image demuxer knows, read as the media library opens them:
// MacPaint (our own reader), QuickTime Image (our reading of the container,
// libavcodec's of the picture), PDF (poppler's drawing of the first page),
// and TIFF pictures of a palette, of Y'CbCr or of CMYK inks (libtiff's RGBA
// reader). Each file is made at test time, by a peer tool where one writes
// the kind, and its pixels are compared with the peer's reading of it.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/frame_cache.h"
#include "media/media_file.h"
#include "media/media_internal.h"
#include "media/still_formats.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "tests/scratch_folder.h"

namespace {

struct Opened {
  QVMediaErr err = QVMediaErr_NoErr;
  std::string why, kindText;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;  // A, R, G, B bytes here
};

Opened Open(const std::string& path) {
  Opened o;
  QVMediaFileRef* ref = nullptr;
  o.err = QVMediaOpenPath(path.c_str(), &ref, kQVMediaOpenSingleImage);
  o.why = QVMediaOpenFailureReason();
  if (o.err != QVMediaErr_NoErr) {
    EXPECT_EQ(ref, nullptr);
    return o;
  }
  if (ref->flags != (kQVMediaOpened | kQVMediaStill)) {
    ADD_FAILURE() << path << " opened with the kind flags " << ref->flags;
    o.err = QVMediaErr_UnsupportedMediaType;
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    return o;
  }
  EXPECT_EQ(ref->rowBytes, ref->nativeWidth * 4);
  o.kindText = ref->kindText;
  o.width = ref->nativeWidth;
  o.height = ref->nativeHeight;
  o.bgra.assign(ref->stillPixels, ref->stillPixels + size_t(ref->rowBytes) * ref->nativeHeight);
  EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  return o;
}

// A binary PPM (P6, 8-bit) as our 'BGRA' bytes, opaque; empty when it is none.
std::vector<uint8_t> PpmAsBgra(const std::string& ppm, uint32_t* width, uint32_t* height) {
  unsigned w = 0, h = 0, max = 0;
  int used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %u %u %u%n", &w, &h, &max, &used) != 3 || max != 255) return {};
  const size_t start = size_t(used) + 1;
  if (ppm.size() < start + size_t(w) * h * 3) return {};
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    bgra[i * 4] = 255;
    for (int c = 0; c < 3; ++c) bgra[i * 4 + 1 + size_t(c)] = uint8_t(ppm[start + i * 3 + size_t(c)]);
  }
  *width = w;
  *height = h;
  return bgra;
}

// The largest difference of one byte, and where.
int Worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t* at) {
  int worst = 0;
  *at = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > worst) {
      worst = std::abs(int(a[i]) - int(b[i]));
      *at = i;
    }
  return worst;
}

void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v->push_back(uint8_t(x >> s));
}

// ---------------------------------------------------------------- MacPaint

constexpr uint32_t kPaintWidth = 576, kPaintHeight = 720, kPaintRowBytes = 72;

// A picture of squares, a diagonal and stripes: long runs and short ones.
bool PaintBlack(uint32_t x, uint32_t y) {
  return (x < 300 && ((x / 8 + y / 8) % 2 == 0)) || x == y || (y > 600 && x % 3 == 0);
}

std::vector<uint8_t> PaintBits() {
  std::vector<uint8_t> bits(size_t(kPaintRowBytes) * kPaintHeight, 0);
  for (uint32_t y = 0; y < kPaintHeight; ++y)
    for (uint32_t x = 0; x < kPaintWidth; ++x)
      if (PaintBlack(x, y)) bits[size_t(y) * kPaintRowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  return bits;
}

// PackBits of the bytes: runs of three or more repeated, the rest literal.
void PackBits(const uint8_t* in, size_t n, std::vector<uint8_t>* out) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      out->push_back(uint8_t(257 - run));
      out->push_back(in[i]);
      i += run;
      continue;
    }
    size_t literal = 0;
    while (i + literal < n && literal < 128) {
      if (i + literal + 2 < n && in[i + literal] == in[i + literal + 1] && in[i + literal] == in[i + literal + 2])
        break;
      ++literal;
    }
    out->push_back(uint8_t(literal - 1));
    out->insert(out->end(), in + i, in + i + literal);
    i += literal;
  }
}

// A MacPaint file of the bits: packed row by row as writers do, or as one
// run of bytes whose runs go on across rows; with a filler byte (128) at
// its start, in a MacBinary wrapper, or cut short.
enum class PaintFile { kRows, kAcrossRows, kWrapped, kCutShort };
std::vector<uint8_t> MakePaint(const std::vector<uint8_t>& bits, PaintFile kind) {
  std::vector<uint8_t> file(512, 0);
  file[3] = 2;  // version 2
  for (size_t i = 4; i < 4 + 38 * 8; ++i) file[i] = uint8_t(i * 37);  // patterns: not part of the picture
  if (kind == PaintFile::kAcrossRows) {
    file.push_back(128);
    PackBits(bits.data(), bits.size(), &file);
  } else {
    for (uint32_t y = 0; y < kPaintHeight; ++y) PackBits(bits.data() + size_t(y) * kPaintRowBytes, kPaintRowBytes, &file);
  }
  if (kind == PaintFile::kCutShort) file.erase(file.end() - 40, file.end());
  if (kind != PaintFile::kWrapped) return file;
  std::vector<uint8_t> wrapped(128, 0);
  const char name[] = "Drawing";
  wrapped[1] = uint8_t(sizeof name - 1);
  std::memcpy(wrapped.data() + 2, name, sizeof name - 1);
  std::memcpy(wrapped.data() + 65, "PNTGMPNT", 8);
  for (int b = 0; b < 4; ++b) wrapped[83 + size_t(b)] = uint8_t(file.size() >> (24 - 8 * b));
  wrapped.insert(wrapped.end(), file.begin(), file.end());
  wrapped.resize(128 + (file.size() + 127) / 128 * 128, 0);  // the fork padded to 128
  return wrapped;
}

class StillFormats : public testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("stills-" + std::to_string(getpid()));
  }
  std::string folder_;
};

// A PBM (P4) picture as our 'BGRA' bytes; empty when it is none.
std::vector<uint8_t> PbmAsBgra(const std::string& pbm, uint32_t* width, uint32_t* height) {
  unsigned w = 0, h = 0;
  int used = 0;
  if (std::sscanf(pbm.c_str(), "P4 %u %u%n", &w, &h, &used) != 2) return {};
  const size_t start = size_t(used) + 1, rowBytes = (w + 7) / 8;
  if (pbm.size() < start + rowBytes * h) return {};
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const bool black = (uint8_t(pbm[start + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
      uint8_t* p = bgra.data() + (y * w + x) * 4;
      p[0] = 255;
      p[1] = p[2] = p[3] = black ? 0 : 255;
    }
  *width = w;
  *height = h;
  return bgra;
}

// Files packed here (row by row, across rows, wrapped) and by netpbm's
// pbmtomacp, compared with the picture packed and with netpbm's
// macptopbm's reading of each file it reads.
TEST_F(StillFormats, MacPaintPicturesReadAsTheyWerePackedAndAsNetpbmReadsThem) {
  const std::vector<uint8_t> bits = PaintBits();
  std::vector<uint8_t> expected(size_t(kPaintWidth) * kPaintHeight * 4);
  for (uint32_t y = 0; y < kPaintHeight; ++y)
    for (uint32_t x = 0; x < kPaintWidth; ++x) {
      const uint8_t v = PaintBlack(x, y) ? 0 : 255;
      uint8_t* p = expected.data() + (size_t(y) * kPaintWidth + x) * 4;
      p[0] = 255;
      p[1] = p[2] = p[3] = v;
    }
  const bool haveNetpbm = HaveTool("macptopbm") && HaveTool("pbmtomacp");
  if (haveNetpbm) {
    std::string pbm = "P4\n576 720\n";
    pbm.append(bits.begin(), bits.end());
    WriteBytes(folder_ + "/picture.pbm", std::vector<uint8_t>(pbm.begin(), pbm.end()));
    ASSERT_EQ(RunTool("(pbmtomacp '" + folder_ + "/picture.pbm' > '" + folder_ + "/by_netpbm.pnt')"), 0);
  }
  struct Case {
    const char* name;
    PaintFile kind;
    bool peerReads;  // netpbm takes a run across rows for damage
  } cases[] = {{"rows.pnt", PaintFile::kRows, true},
               {"rows.mac", PaintFile::kRows, true},
               {"runs_across_rows.pnt", PaintFile::kAcrossRows, false},
               {"wrapped.pnt", PaintFile::kWrapped, true},
               {"wrapped_without_extension", PaintFile::kWrapped, true},
               {"by_netpbm.pnt", PaintFile::kRows, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/" + c.name;
    const bool peerMade = std::strcmp(c.name, "by_netpbm.pnt") == 0;
    if (peerMade && !haveNetpbm) continue;
    if (!peerMade) WriteBytes(path, MakePaint(bits, c.kind));
    const Opened o = Open(path);
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    EXPECT_EQ(o.width, kPaintWidth);
    EXPECT_EQ(o.height, kPaintHeight);
    if (media::ExtensionIs(path.c_str(), "pnt") || media::ExtensionIs(path.c_str(), "mac")) {
      EXPECT_EQ(o.kindText, "MacPaint");
    }
    size_t at = 0;
    EXPECT_EQ(Worst(o.bgra, expected, &at), 0) << "byte " << at;
    if (!c.peerReads || !haveNetpbm) continue;
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> theirs = PbmAsBgra(RunCapture("macptopbm '" + path + "' 2>/dev/null"), &w, &h);
    ASSERT_EQ(w, kPaintWidth);
    ASSERT_EQ(h, kPaintHeight);
    EXPECT_EQ(Worst(o.bgra, theirs, &at), 0) << "byte " << at;
  }

  // A picture cut short is damage, said so; a .pnt file of another kind
  // goes to the other readers.
  WriteBytes(folder_ + "/cut.pnt", MakePaint(bits, PaintFile::kCutShort));
  Opened cut = Open(folder_ + "/cut.pnt");
  EXPECT_EQ(cut.err, QVMediaErr_FileNotFound);
  EXPECT_EQ(cut.why, "the MacPaint picture is cut short");
  std::vector<uint8_t> header(512, 0);
  WriteBytes(folder_ + "/header_only.pnt", header);
  EXPECT_EQ(Open(folder_ + "/header_only.pnt").why, "the MacPaint picture is cut short");
  header[0] = 0x47;  // no version word of MacPaint's
  WriteBytes(folder_ + "/not_paint.pnt", header);
  EXPECT_EQ(Open(folder_ + "/not_paint.pnt").err, QVMediaErr_UnsupportedMediaType);
}

// The reader of bytes alone: a run at the picture's end reaching past it
// is cut at the end, and a picture past the caller's pixel count is refused
// before its memory is taken.
TEST(MacPaintBytes, RunsEndAtThePictureAndThePixelCountIsKept) {
  std::vector<uint8_t> file(512, 0);
  for (int i = 0; i < 405; ++i) file.insert(file.end(), {0x81, 0xFF});  // 405 x 128 = 51,840 bytes of black
  file.insert(file.end(), {0x81, 0x00});                               // past the end
  media::StillPixels still;
  const char* why = nullptr;
  ASSERT_EQ(media::ReadMacPaintStill(file.data(), file.size(), UINT64_MAX, &still, &why), QVMediaErr_NoErr) << why;
  std::unique_ptr<uint8_t[]> owned(still.pixels);
  const uint8_t* last = still.pixels + size_t(still.rowBytes) * still.height - 4;
  EXPECT_TRUE(last[0] == 255 && last[1] == 0 && last[2] == 0 && last[3] == 0);
  EXPECT_EQ(media::ReadMacPaintStill(file.data(), file.size(), 576 * 720 - 1, &still, &why),
            QVMediaErr_InsufficientMemory);
  EXPECT_EQ(still.pixels, nullptr);
}

// ---------------------------------------------------------- QuickTime Image

// The first sample description of the movie's first track (an image
// description, as a QuickTime Image file holds it), or empty.
std::vector<uint8_t> FirstSampleDescription(const std::vector<uint8_t>& movie) {
  for (size_t i = 4; i + 16 <= movie.size(); ++i) {
    if (std::memcmp(movie.data() + i, "stsd", 4) != 0) continue;
    const size_t entry = i + 12;
    const uint32_t size = uint32_t(movie[entry]) << 24 | uint32_t(movie[entry + 1]) << 16 |
                          uint32_t(movie[entry + 2]) << 8 | movie[entry + 3];
    if (size < 86 || entry + size > movie.size()) return {};
    return std::vector<uint8_t>(movie.begin() + long(entry), movie.begin() + long(entry + size));
  }
  return {};
}

std::vector<uint8_t> Atom(const char* type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> atom(8 + body.size());
  const uint32_t size = uint32_t(atom.size());
  for (size_t b = 0; b < 4; ++b) atom[b] = uint8_t(size >> (24 - 8 * b));
  std::memcpy(atom.data() + 4, type, 4);
  std::copy(body.begin(), body.end(), atom.begin() + 8);
  return atom;
}

std::vector<uint8_t> QuickTimeImage(const std::vector<uint8_t>& description, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> file = Atom("idsc", description);
  const std::vector<uint8_t> idat = Atom("idat", data);
  file.insert(file.end(), idat.begin(), idat.end());
  return file;
}

// An image description of the codec, size and depth, with a colour table
// of `colours` 0xRRGGBB values when there are any (colour table id 0), else
// naming the colour table `tableId`.
std::vector<uint8_t> Description(const char* codec, uint16_t width, uint16_t height, uint16_t depth,
                                 const std::vector<uint32_t>& colours, int16_t tableId = -1) {
  std::vector<uint8_t> d(86, 0);
  std::memcpy(d.data() + 4, codec, 4);
  d[15] = 1;
  d[32] = uint8_t(width >> 8), d[33] = uint8_t(width);
  d[34] = uint8_t(height >> 8), d[35] = uint8_t(height);
  d[37] = d[41] = 72;
  d[49] = 1;
  d[82] = uint8_t(depth >> 8), d[83] = uint8_t(depth);
  const uint16_t id = colours.empty() ? uint16_t(tableId) : 0;
  d[84] = uint8_t(id >> 8), d[85] = uint8_t(id);
  if (!colours.empty()) {
    Put32(&d, 0);
    d.insert(d.end(), {0x80, 0x00, 0, uint8_t(colours.size() - 1)});
    for (size_t i = 0; i < colours.size(); ++i) {
      d.insert(d.end(), {0, uint8_t(i)});
      for (int s = 16; s >= 0; s -= 8) d.insert(d.end(), {uint8_t(colours[i] >> s), uint8_t(colours[i] >> s)});
    }
  }
  const uint32_t size = uint32_t(d.size());
  for (int b = 0; b < 4; ++b) d[size_t(b)] = uint8_t(size >> (24 - 8 * b));
  return d;
}

TEST_F(StillFormats, QuickTimeImagesDecodeAsFfmpegDecodesTheirPicture) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char* name;
    const char* encode;  // ffmpeg's options for the one-frame movie
    int tolerance;       // Y'CbCr pictures are converted by our own tables
  } cases[] = {
      {"jpeg", "-c:v mjpeg -pix_fmt yuvj420p -q:v 2", 2},
      {"png", "-c:v png -pix_fmt rgb24", 0},
      {"png_alpha", "-c:v png -pix_fmt rgba", 0},
      {"animation", "-c:v qtrle -pix_fmt rgb24", 0},
      {"raw", "-c:v rawvideo -pix_fmt rgb24", 0},
  };
  // Three ffmpeg runs in all: the movies, their pictures' bytes, and
  // ffmpeg's decoding of each.
  std::string encode = "ffmpeg -nostdin -y -f lavfi -i 'testsrc2=s=70x46:d=1,format=rgba'";
  std::string copy = "ffmpeg -nostdin -y", decode = "ffmpeg -nostdin -y", outputs;
  int input = 0;
  for (const Case& c : cases) {
    const std::string base = folder_ + "/" + c.name;
    encode += " -frames:v 1 " + std::string(c.encode) + " '" + base + ".mov'";
    copy += " -i '" + base + ".mov'";
    decode += " -i '" + base + ".mov'";
    outputs += " -map " + std::to_string(input) + ":v -c copy -f data '" + base + ".data'";
    ++input;
  }
  std::string decoded;
  input = 0;
  for (const Case& c : cases)
    decoded += " -map " + std::to_string(input++) + ":v -frames:v 1 -f rawvideo -pix_fmt argb '" + folder_ + "/" +
               c.name + ".argb'";
  ASSERT_EQ(RunTool(encode), 0) << encode;
  ASSERT_EQ(RunTool(copy + outputs), 0) << copy + outputs;
  ASSERT_EQ(RunTool(decode + decoded), 0) << decode + decoded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = folder_ + "/" + c.name;
    const std::vector<uint8_t> description = FirstSampleDescription(ReadBytes(base + ".mov"));
    ASSERT_FALSE(description.empty());
    WriteBytes(base + ".qt", QuickTimeImage(description, ReadBytes(base + ".data")));
    const Opened o = Open(base + ".qt");
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    EXPECT_EQ(o.kindText, "QuickTime Image");
    ASSERT_EQ(o.width, 70u);
    ASSERT_EQ(o.height, 46u);
    const std::vector<uint8_t> theirs = ReadBytes(base + ".argb");
    ASSERT_EQ(theirs.size(), o.bgra.size());
    size_t at = 0;
    EXPECT_LE(Worst(o.bgra, theirs, &at), c.tolerance) << "byte " << at;
  }
}

// Pictures of indexes take their colours from the file's table, from a
// grey ramp from white, or from the system's standard table that the
// description names (-1: the one of its depth); damaged files, unknown
// codecs and tables are refused, saying why.
TEST_F(StillFormats, QuickTimeImageColoursAndRefusals) {
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  const std::vector<uint8_t> indexes = {0, 1, 2, 3, 4, 5, 0, 0, 5, 4, 3, 2, 1, 0, 0, 0};
  struct Colours {
    const char* name;
    uint16_t depth;
    std::vector<uint32_t> table;
    int16_t tableId;
    std::vector<uint8_t> data;       // 8 x 2 pixels
    std::vector<uint32_t> expected;  // 0xRRGGBB of the first six pixels
  } tables[] = {
      {"own_table", 8, colours, 0, indexes, colours},
      {"grey", 40, {}, -1, indexes, {0xFFFFFF, 0xFEFEFE, 0xFDFDFD, 0xFCFCFC, 0xFBFBFB, 0xFAFAFA}},
      {"grey_4_bits", 36, {}, -1, {0x01, 0x2F, 0, 0, 0, 0, 0, 0},
       {0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0x000000, 0xFFFFFF, 0xFFFFFF}},
      // The cube from white, red, then the ramps of red, green and grey, and black.
      {"standard_8_bits", 8, {}, -1, {0, 35, 215, 225, 245, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0xFFFFFF, 0xFF0000, 0xEE0000, 0x00EE00, 0xEEEEEE, 0x000000}},
      {"standard_8_bits_by_number", 8, {}, 8, {214, 1, 6, 36, 244, 254, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x000033, 0xFFFFCC, 0xFFCCFF, 0xCCFFFF, 0x000011, 0x111111}},
      {"standard_4_bits", 4, {}, 4, {0x01, 0x23, 0x45, 0xEF, 0, 0, 0, 0},
       {0xFFFFFF, 0xFCF305, 0xFF6402, 0xDD0806, 0xF20884, 0x4600A5}},
      {"standard_2_bits", 2, {}, -1, {0x1B, 0xE4, 0, 0}, {0xFFFFFF, 0xACACAC, 0x555555, 0x000000, 0x000000, 0x555555}},
  };
  for (const Colours& t : tables) {
    SCOPED_TRACE(t.name);
    const std::string path = folder_ + "/" + t.name + ".qt";
    WriteBytes(path, QuickTimeImage(Description("raw ", 8, 2, t.depth, t.table, t.tableId), t.data));
    const Opened o = Open(path);
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    ASSERT_EQ(o.width, 8u);
    for (size_t i = 0; i < 6; ++i) {
      const uint8_t* p = o.bgra.data() + i * 4;
      EXPECT_EQ(uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3], t.expected[i]) << i;
      EXPECT_EQ(p[0], 255);
    }
  }

  const std::vector<uint8_t> good = QuickTimeImage(Description("raw ", 8, 2, 8, colours), indexes);
  std::vector<uint8_t> pastEnd = good;
  pastEnd[3] = 0xF0;  // the description's atom runs past the file
  std::vector<uint8_t> noData = good;
  noData.erase(noData.end() - long(indexes.size() + 8), noData.end());
  std::vector<uint8_t> shortDescription = QuickTimeImage(std::vector<uint8_t>(40, 0), indexes);
  struct Refusal {
    const char* name;
    std::vector<uint8_t> bytes;
    QVMediaErr err;
    const char* why;
  } refusals[] = {
      {"past_end", pastEnd, QVMediaErr_FileNotFound, "an atom of the QuickTime image runs past the file's end"},
      {"no_data", noData, QVMediaErr_FileNotFound, "the QuickTime image has no image description or no image data"},
      {"short_description", shortDescription, QVMediaErr_FileNotFound,
       "the QuickTime image's description is cut short"},
      {"unknown_codec", QuickTimeImage(Description("zzzz", 8, 2, 24, {}), indexes), QVMediaErr_UnsupportedMediaType,
       "the QuickTime image's codec is not read here"},
      {"unknown_table", QuickTimeImage(Description("raw ", 8, 2, 8, {}, 77), indexes), QVMediaErr_UnsupportedMediaType,
       "the QuickTime image names a colour table that is not one of the system's standard tables"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    WriteBytes(folder_ + "/" + r.name + ".qt", r.bytes);
    const Opened o = Open(folder_ + "/" + r.name + ".qt");
    EXPECT_EQ(o.err, r.err);
    EXPECT_EQ(o.why, r.why);
  }
}

// -------------------------------------------------------------------- PDF

// A document of two pages, the first 100 x 70 points with three squares on
// white, the second larger and black.
void WritePdf(const std::string& path, double width, double height) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), width, height);
  cairo_t* cr = cairo_create(surface);
  struct Square {
    double x, y, w, h, r, g, b;
  } squares[] = {{10, 10, 30, 20, 1, 0, 0}, {50, 30, 40, 30, 0, 0, 1}, {0, 50, 20, 20, 0, 1, 0}};
  for (const Square& s : squares) {
    cairo_set_source_rgb(cr, s.r, s.g, s.b);
    cairo_rectangle(cr, s.x, s.y, s.w, s.h);
    cairo_fill(cr);
  }
  cairo_show_page(cr);
  cairo_pdf_surface_set_size(surface, 300, 200);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(StillFormats, PdfFirstPageDrawsOnWhiteAsPopplersOwnToolDrawsIt) {
  struct Case {
    const char* name;
    double width, height;
    uint32_t pixelsWide, pixelsHigh;  // points rounded up; a page past 8192 points drawn within 8192
  } cases[] = {{"letter_like.pdf", 100, 70, 100, 70},
               {"part_points.pdf", 100.5, 70.25, 101, 71},
               {"banner.pdf", 20000, 100, 8192, 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/" + c.name;
    WritePdf(path, c.width, c.height);
    const Opened o = Open(path);
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    EXPECT_EQ(o.kindText, "Portable Document Format");
    ASSERT_EQ(o.width, c.pixelsWide);
    ASSERT_EQ(o.height, c.pixelsHigh);
    if (c.width > 8192) {
      const uint8_t* red = o.bgra.data() + (size_t(8) * o.width + 10) * 4;  // the square at 10..40, 10..30 points
      EXPECT_TRUE(red[1] == 255 && red[2] == 0 && red[3] == 0);
      continue;
    }
    struct Probe {
      uint32_t x, y, rgb;
    } probes[] = {{25, 20, 0xFF0000}, {70, 45, 0x0000FF}, {10, 60, 0x00FF00}, {45, 5, 0xFFFFFF}, {95, 5, 0xFFFFFF}};
    for (const Probe& p : probes) {
      const uint8_t* px = o.bgra.data() + (size_t(p.y) * o.width + p.x) * 4;
      EXPECT_EQ(px[0], 255);
      EXPECT_EQ(uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3], p.rgb) << p.x << "," << p.y;
    }
    if (!HaveTool("pdftoppm")) continue;
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> theirs =
        PpmAsBgra(RunCapture("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' 2>/dev/null"), &w, &h);
    ASSERT_EQ(w, o.width);
    ASSERT_EQ(h, o.height);
    size_t at = 0;
    // Edges on whole points are drawn alike; those on part points are
    // shaded by each drawing engine its own way.
    const int tolerance = c.width == double(c.pixelsWide) ? 0 : 255;
    EXPECT_LE(Worst(o.bgra, theirs, &at), tolerance) << "byte " << at;
  }

  struct Refusal {
    const char* name;
    std::string bytes;
  } refusals[] = {{"damaged.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> nothing more\n"},
                  {"empty.pdf", "%PDF-"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    WriteBytes(folder_ + "/" + r.name, std::vector<uint8_t>(r.bytes.begin(), r.bytes.end()));
    const Opened o = Open(folder_ + "/" + r.name);
    EXPECT_EQ(o.err, QVMediaErr_FileNotFound);
    EXPECT_NE(o.why.find("PDF document"), std::string::npos) << o.why;
  }
}

// ------------------------------------------------------ TIFF colour kinds

// TIFF pictures of a palette, of CMYK inks (8 and 16 bits, 16 also in
// separate planes), of Y'CbCr (JPEG-compressed, and as uncompressed
// subsampled samples), of RGB compressed as JPEG, bilevel and of 4-bit
// grey, in strips and tiles, made by ImageMagick and libtiff's tiffcp and
// tiffcrop from one picture and compared with ImageMagick's reading of each
// file.
TEST_F(StillFormats, TiffColourKindsReadAsImageMagickReadsThem) {
  if (!HaveTool("convert") || !HaveTool("tiffcp")) GTEST_SKIP() << "ImageMagick or tiffcp is not installed";
  const std::string source = folder_ + "/source.tif";
  ASSERT_EQ(RunTool("convert -size 100x70 gradient:red-blue \\( -size 100x70 gradient:yellow-black -rotate 90 "
                    "-resize 100x70! \\) -compose multiply -composite -depth 8 -compress none '" +
                    source + "'"),
            0);
  struct Case {
    const char* name;
    std::string make;  // from source to the file
    int tolerance;
  } cases[] = {
      {"palette", "convert '{in}' -type Palette '{out}'", 0},
      {"palette_tiled_lzw", "convert '{in}' -type Palette {tmp} && tiffcp -c lzw -t -w 32 -l 32 {tmp} '{out}'", 0},
      {"cmyk", "convert '{in}' -colorspace CMYK '{out}'", 1},
      {"cmyk_tiled", "convert '{in}' -colorspace CMYK {tmp} && tiffcp -t -w 16 -l 16 {tmp} '{out}'", 1},
      {"ycbcr_jpeg_strips", "tiffcp -c jpeg -r 16 '{in}' '{out}'", 1},
      {"ycbcr_jpeg_tiles", "tiffcp -c jpeg -t -w 32 -l 32 '{in}' '{out}'", 1},
      {"ycbcr_subsampled", "tiffcp -c jpeg -r 16 '{in}' {tmp} && tiffcp -c none {tmp} '{out}'", 1},
      // JPEG of RGB samples, which FFmpeg's decoder gives as black.
      {"rgb_jpeg_strips", "tiffcp -c jpeg:r -r 16 '{in}' '{out}'", 0},
      {"rgb_jpeg_tiles", "tiffcp -c jpeg:r -t -w 32 -l 32 '{in}' '{out}'", 0},
      {"rgb_jpeg_by_imagemagick", "convert '{in}' -compress jpeg '{out}'", 0},
      {"cmyk_16", "convert '{in}' -depth 16 -colorspace CMYK '{out}'", 1},
      {"cmyk_16_tiled_lzw", "convert '{in}' -depth 16 -colorspace CMYK {tmp} && tiffcp -c lzw -t -w 16 -l 16 {tmp} '{out}'", 1},
      // libtiff's tiffcrop rewrites the inks one plane each.
      {"cmyk_16_separate_tiled", "convert '{in}' -depth 16 -colorspace CMYK {tmp} && tiffcrop -p separate -t -w 16 -l 16 {tmp} '{out}'", 1},
      {"rgb_lzw_predictor", "tiffcp -c lzw:2 -r 9 '{in}' '{out}'", 0},
      {"bilevel_group4", "convert '{in}' -monochrome -compress Group4 '{out}'", 0},
      {"grey_4_bits", "convert '{in}' -colorspace gray -depth 4 '{out}'", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder_ + "/" + c.name + ".tif";
    std::string make = c.make;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{in}", source}, {"{out}", out},
          {"{tmp}", "'" + folder_ + "/" + c.name + "_step.tif'"}})
      for (size_t at = make.find(key); at != std::string::npos; at = make.find(key))
        make.replace(at, key.size(), value);
    ASSERT_EQ(RunTool("(" + make + ")"), 0) << make;
    const Opened o = Open(out);
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    EXPECT_EQ(o.kindText, "TIFF");
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> theirs = PpmAsBgra(RunCapture("convert '" + out + "' -depth 8 ppm:- 2>/dev/null"), &w, &h);
    ASSERT_EQ(w, o.width);
    ASSERT_EQ(h, o.height);
    size_t at = 0;
    EXPECT_LE(Worst(o.bgra, theirs, &at), c.tolerance) << "byte " << at;
  }

}

// ------------------------------------------------------ Arithmetic JPEG

// JPEG pictures recoded by jpegtran with arithmetic coding (sequential and
// progressive; 4:2:0, 4:4:4 and grey) read as libjpeg's djpeg decodes them;
// one cut short is refused, saying so.
TEST_F(StillFormats, ArithmeticCodedJpegReadsAsDjpegDecodesIt) {
  if (!HaveTool("ffmpeg") || !HaveTool("jpegtran") || !HaveTool("djpeg"))
    GTEST_SKIP() << "ffmpeg or libjpeg's jpegtran and djpeg are not installed";
  struct Case {
    const char* name;
    const char* pixelFormat;  // ffmpeg's, for the Huffman-coded original
    const char* recode;       // jpegtran's options
  } cases[] = {
      {"yuv420", "yuvj420p", "-arithmetic"},
      {"yuv420_progressive", "yuvj420p", "-arithmetic -progressive"},
      {"yuv444", "yuvj444p", "-arithmetic"},
      {"grey_restarts", "gray", "-arithmetic -restart 2"},
  };
  std::string encode = "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=70x46:d=1";
  for (const Case& c : cases)
    encode += " -frames:v 1 -q:v 3 -pix_fmt " + std::string(c.pixelFormat) + " '" + folder_ + "/" + c.name +
              "_huffman.jpg'";
  ASSERT_EQ(RunTool(encode), 0) << encode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = folder_ + "/" + c.name;
    ASSERT_EQ(RunTool("jpegtran " + std::string(c.recode) + " -outfile '" + base + ".jpg' '" + base + "_huffman.jpg'"),
              0);
    const Opened o = Open(base + ".jpg");
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    EXPECT_EQ(o.kindText, "JPEG");
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> theirs =
        PpmAsBgra(RunCapture("djpeg -pnm '" + base + ".jpg' | convert - ppm:- 2>/dev/null"), &w, &h);
    ASSERT_EQ(w, o.width);
    ASSERT_EQ(h, o.height);
    size_t at = 0;
    EXPECT_EQ(Worst(o.bgra, theirs, &at), 0) << "byte " << at;
  }
  std::vector<uint8_t> cut = ReadBytes(folder_ + "/yuv420.jpg");
  cut.erase(cut.end() - long(cut.size() / 3), cut.end());
  WriteBytes(folder_ + "/cut.jpg", cut);
  const Opened o = Open(folder_ + "/cut.jpg");
  EXPECT_EQ(o.err, QVMediaErr_FileNotFound);
  EXPECT_EQ(o.why, "the JPEG picture is damaged or cut short");
}

// ------------------------------------------------------- Numbered stills

// A frame of another size in a numbered sequence is refused naming its
// file and both sizes, whatever the frames' kind.
TEST_F(StillFormats, AFrameOfAnotherSizeInASequenceSaysSo) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  for (const char* extension : {"png", "tif", "dpx"}) {
    SCOPED_TRACE(extension);
    const std::string base = folder_ + "/" + extension + "_shot.";
    std::string make = "ffmpeg -nostdin -y -f lavfi -i testsrc2=s=16x8:d=1";
    for (int n = 1; n <= 3; ++n)
      make += std::string(" -frames:v 1 ") + (n == 2 ? "-s 24x16 " : "") + "-pix_fmt rgb24 '" + base + "000" +
              std::to_string(n) + "." + extension + "'";
    ASSERT_EQ(RunTool(make), 0) << make;
    QVMediaFileRef* ref = nullptr;
    ASSERT_EQ(QVMediaOpenPath((base + "0001." + extension).c_str(), &ref, 0), QVMediaErr_NoErr)
        << QVMediaOpenFailureReason();
    ASSERT_EQ(ref->lastFrame, 2);
    ASSERT_EQ(QVMediaSetCurrentFrame(ref, 1), QVMediaErr_NoErr);
    EXPECT_EQ(QVMediaLoadFrame(ref), QVMediaErr_FileNotFound);
    char failure[1280] = {};
    ASSERT_EQ(QVMediaGetFrameFailure(ref, failure, sizeof failure), QVMediaErr_NoErr);
    EXPECT_EQ(std::string(failure),
              base + "0002." + extension + ": its picture is 24 x 16, the sequence's 16 x 8");
    EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  }
}

// A grey picture of 16-bit samples, a TIFF in strips or a PNG as ffmpeg
// writes them, is full range: a sample of 0.1 (6554) is the code 26, not
// video range's 11.
TEST_F(StillFormats, SixteenBitGreyStripsAreFullRange) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  std::vector<uint8_t> raw;
  std::vector<uint16_t> samples;
  for (uint32_t i = 0; i < 64 * 8; ++i) {
    const uint16_t v = i < 64 ? 6554 : uint16_t(i * 128 + 3);
    samples.push_back(v);
    raw.push_back(uint8_t(v));
    raw.push_back(uint8_t(v >> 8));
  }
  WriteBytes(folder_ + "/grey.raw", raw);
  for (const char* kind : {"raw.tif", "lzw.tif", "deflate.tif", "packbits.tif", "picture.png"}) {
    SCOPED_TRACE(kind);
    const std::string path = folder_ + "/grey16_" + kind;
    const std::string compression = media::ExtensionIs(kind, "tif")
                                        ? " -compression_algo " + std::string(kind, std::strchr(kind, '.') - kind)
                                        : "";
    ASSERT_EQ(RunTool("ffmpeg -nostdin -y -f rawvideo -pix_fmt gray16le -s 64x8 -i '" + folder_ +
                      "/grey.raw' -frames:v 1 -pix_fmt gray16" + (media::ExtensionIs(kind, "png") ? "be" : "le") +
                      compression + " '" + path + "'"),
              0);
    const Opened o = Open(path);
    ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
    ASSERT_EQ(o.bgra.size(), samples.size() * 4);
    for (size_t i = 0; i < samples.size(); ++i) {
      const int expected = int((uint32_t(samples[i]) * 255 + 32767) / 65535);
      ASSERT_LE(std::abs(int(o.bgra[i * 4 + 1]) - expected), 1) << i << ": " << samples[i];
      ASSERT_TRUE(o.bgra[i * 4 + 1] == o.bgra[i * 4 + 2] && o.bgra[i * 4 + 2] == o.bgra[i * 4 + 3]);
    }
    EXPECT_EQ(o.bgra[1], 26);
  }
}

}  // namespace

namespace {

// Phantom Cine and ARRIRAW files are not opened, whatever they hold: not as
// movies, and not as a still of their first frame through the image
// decoders (FFmpeg knows a movie by its bytes, so a movie named so would
// otherwise open as one).
TEST_F(StillFormats, CineAndArrirawFilesAreRefusedWhateverTheyHold) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string movie = folder_ + "/movie.mov";
  ASSERT_EQ(RunTool("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=32x24:d=0.2 -c:v mjpeg '" + movie + "'"), 0);
  QVMediaFileRef* opened = nullptr;
  ASSERT_EQ(QVMediaOpenPath(movie.c_str(), &opened, 0), QVMediaErr_NoErr) << "a movie named as one opens";
  EXPECT_EQ(QVMediaCloseFile(&opened), QVMediaErr_NoErr);
  for (const char* name : {"take.cine", "take.CINE", "take.ari"}) {
    SCOPED_TRACE(name);
    const std::string path = folder_ + "/" + name;
    WriteBytes(path, ReadBytes(movie));
    QVMediaFileRef* ref = nullptr;
    EXPECT_EQ(QVMediaOpenPath(path.c_str(), &ref, 0), QVMediaErr_UnsupportedMediaType);
    EXPECT_EQ(ref, nullptr);
    if (ref) {
      EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    }
    EXPECT_NE(std::string(QVMediaOpenFailureReason()).find("not opened here"), std::string::npos)
        << QVMediaOpenFailureReason();
  }
}

}  // namespace
