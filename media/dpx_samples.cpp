// Unpacking DPX and Cineon samples and storing them as 16-bit pixels.
//
// A row of samples lies in whole 32-bit words. 10-bit filled data (the
// common case) holds one pixel per word, R in bits 31-22, G in 21-12, B in
// 11-2, the word in the file's byte order. 8- and 16-bit samples are bytes
// and 16-bit values in file order; 12-bit filled data is one sample per
// 16-bit value, in its top 12 bits. Filled data of other sizes reads from
// the top of each word down. Filled data of method B (packing 2) is the
// same with the unused bits at the top instead of the bottom: 10-bit R in
// bits 29-20, G in 19-10, B in 9-0; 12-bit samples in the low 12 bits of
// each 16-bit value. Packed data of every size runs from the bottom
// of each word up across word boundaries (10-bit R0 in bits 0-9, G0 in
// 10-19, B0 in 20-29, R1 in 30-31 and on in bits 0-7 of the next word), as
// the format lays it out and other tools write and read it.
//
// The kinds of element read (the descriptor at 800 + 72 e), with their
// samples in file order:
//   1, 2, 3, 4  red, green, blue or alpha alone: one sample a pixel
//   6           luma alone: one sample a pixel
//   50          R G B          51  R G B A          52  A B G R
//   100         Cb Y0 Cr Y1        (4:2:2: two pixels share Cb and Cr)
//   101         Cb Y0 A0 Cr Y1 A1  (4:2:2:4)
//   102         Cb Y Cr            (4:4:4)
//   103         Cb Y Cr A          (4:4:4:4)
// A 4:2:2 row holds whole pairs: an odd width ends on a pair's first pixel.
#include "media/dpx_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/dpx_header.h"
#include "platform/file_contents.h"
#include "platform/file_ref.h"

namespace dpxio {

uint32_t SamplesPerPixel(uint32_t descriptor) {
  switch (descriptor) {
    case 1: case 2: case 3: case 4: return 1;  // one channel alone
    case 6: return 1;  // luma alone
    case 50: return 3;
    case 51: case 52: return 4;
    case 100: return 2;  // Cb, Y, Cr, Y per two pixels
    case 101: return 3;  // Cb, Y, A, Cr, Y, A per two pixels
    case 102: return 3;
    case 103: return 4;
    default: return 0;
  }
}

bool LumaChroma(uint32_t descriptor) { return descriptor >= 100 && descriptor <= 103; }

uint64_t RowSamples(uint32_t descriptor, uint32_t width) {
  const uint64_t perPixel = SamplesPerPixel(descriptor);
  if (descriptor == 100 || descriptor == 101) return (uint64_t(width) + 1) / 2 * 2 * perPixel;
  return uint64_t(width) * perPixel;
}

namespace {

bool FileOrderBits(uint32_t bits, uint32_t packing) { return bits == 8 || bits == 16 || (bits == 12 && packing != 0); }

}  // namespace

uint64_t RowBytes(uint32_t bits, uint32_t packing, uint64_t count) {
  uint64_t words;
  if (FileOrderBits(bits, packing) || packing != 0) {
    const uint64_t perWord = bits == 12 ? 2 : std::max<uint64_t>(1, 32 / bits);
    words = (count + perWord - 1) / perWord;
  } else {
    words = (count * bits + 31) / 32;
  }
  return words * 4;
}

uint64_t TightRowBytes(uint32_t bits, uint32_t packing, uint64_t count) {
  if (!FileOrderBits(bits, packing)) return RowBytes(bits, packing, count);
  return bits == 8 ? count : count * 2;
}

void UnpackRow(const uint8_t* row, bool bigEndian, uint32_t bits, uint32_t packing, uint32_t count,
               uint32_t* samples) {
  if (bits == 8) {
    for (uint32_t i = 0; i < count; ++i) samples[i] = row[i];
    return;
  }
  if (bits == 16) {
    for (uint32_t i = 0; i < count; ++i) samples[i] = Field16(row + 2 * size_t(i), bigEndian);
    return;
  }
  if (bits == 12 && packing != 0) {
    // Method A keeps the top 12 bits of each 16-bit value, method B the low.
    const uint32_t shift = packing == 1 ? 4 : 0;
    for (uint32_t i = 0; i < count; ++i) samples[i] = (Field16(row + 2 * size_t(i), bigEndian) >> shift) & 0xFFF;
    return;
  }
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Filled words: the bits left over lie below the samples (method A) or
  // above them (method B).
  const uint32_t perWord = std::max<uint32_t>(1, 32 / bits);
  const uint32_t spare = packing == 1 ? 32 - perWord * bits : 0;
  if (bits == 10 && packing != 0) {
    uint32_t i = 0;
    for (; i + 3 <= count; i += 3, row += 4) {
      const uint32_t w = Field32(row, bigEndian) >> spare;
      samples[i] = (w >> 20) & 0x3FF;
      samples[i + 1] = (w >> 10) & 0x3FF;
      samples[i + 2] = w & 0x3FF;
    }
    if (i < count) {
      const uint32_t w = Field32(row, bigEndian) >> spare;
      for (uint32_t k = 0; i < count; ++i, ++k) samples[i] = (w >> (20 - 10 * k)) & 0x3FF;
    }
    return;
  }
  if (packing != 0) {
    for (uint32_t i = 0; i < count; row += 4) {
      const uint32_t w = Field32(row, bigEndian);
      for (uint32_t k = 0; k < perWord && i < count; ++k, ++i)
        samples[i] = uint32_t((uint64_t(w) >> (spare + bits * (perWord - 1 - k))) & mask);
    }
    return;
  }
  uint64_t window = 0;
  uint32_t have = 0;
  // Packed samples run from the bottom of each word up into the next.
  for (uint32_t i = 0; i < count; ++i) {
    if (have < bits) {
      window |= uint64_t(Field32(row, bigEndian)) << have;
      row += 4;
      have += 32;
    }
    samples[i] = uint32_t(window) & mask;
    window >>= bits;
    have -= bits;
  }
}

// The block is no larger than the file: a small frame's read clears no more
// memory than it fills.
BlockReader::BlockReader(int fd, uint64_t size)
    : fd_(fd), size_(size), block_(size_t(std::min<uint64_t>(kBlockBytes, size))) {}

bool BlockReader::Fill() {
  blockStart_ = position_;
  const uint64_t want = std::min<uint64_t>(kBlockBytes, size_ - position_);
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd_, block_.data() + got, size_t(want - got), off_t(position_ + got));
    if (n <= 0) break;
    got += size_t(n);
  }
  blockEnd_ = blockStart_ + got;
  return got > 0;
}

bool BlockReader::Read(uint8_t* out, size_t n) {
  if (position_ > size_ || n > size_ - position_) return false;
  if (bytes_) {
    std::memcpy(out, bytes_ + position_, n);
    position_ += n;
    return true;
  }
  while (n > 0) {
    if (position_ < blockStart_ || position_ >= blockEnd_) {
      if (!Fill()) return false;
    }
    const size_t take = size_t(std::min<uint64_t>(n, blockEnd_ - position_));
    std::memcpy(out, block_.data() + (position_ - blockStart_), take);
    out += take;
    n -= take;
    position_ += take;
  }
  return true;
}

void SampleScale::Prepare(uint32_t bits, uint32_t lowCode, uint32_t highCode) {
  const uint64_t full = bits >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bits) - 1;
  low = lowCode == kUndefined32 ? 0 : lowCode;
  high = highCode == kUndefined32 ? uint32_t(full) : highCode;
  // Files that leave both codes 0 (or give them upside down) mean the full range.
  if (high <= low) {
    low = 0;
    high = uint32_t(full);
  }
  table.clear();
  if (bits <= 16) {
    const uint32_t l = low, h = high;
    table.resize(size_t(full) + 1);
    for (uint64_t s = 0; s <= full; ++s)
      table[s] = s <= l ? 0 : s >= h ? 32768 : uint16_t(uint64_t(32768) * (s - l) / (h - l));
  }
}

namespace {

uint16_t Clamp16(double v) {
  if (!(v > 0)) return 0;
  if (v >= 32768) return 32768;
  return uint16_t(std::lround(v));
}

// Where a luma and chroma element keeps its samples: a group of one pixel
// (4:4:4) or two (4:2:2) of `size` samples, Cb and Cr at their places, each
// pixel's Y and A (-1: no alpha, opaque).
struct ChromaGroup {
  uint32_t pixels, size, cb, cr;
  int y[2], a[2];
};
constexpr ChromaGroup kChromaGroups[4] = {
    {2, 4, 0, 2, {1, 3}, {-1, -1}},  // 100 Cb Y0 Cr Y1
    {2, 6, 0, 3, {1, 4}, {2, 5}},    // 101 Cb Y0 A0 Cr Y1 A1
    {1, 3, 0, 2, {1, 0}, {-1, -1}},  // 102 Cb Y Cr
    {1, 4, 0, 2, {1, 0}, {3, 0}},    // 103 Cb Y Cr A
};

// Video-range luma and chroma (ITU-R BT.601) as R, G and B; alpha at full
// range of the element's size (the reference codes are the luma's).
void StoreLumaChroma(uint32_t descriptor, uint32_t bits, const uint32_t* s, uint32_t width, uint16_t* out) {
  const ChromaGroup& g = kChromaGroups[descriptor - 100];
  const double black = double(16u << (bits - 8));
  const double mid = double(128u << (bits - 8));
  const uint64_t full = bits >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bits) - 1;
  // Exact for 10-bit codes; other sizes are brought to the 10-bit scale.
  const double depthScale = std::ldexp(1.0, 10 - int(bits));
  const double kS = 8192.0;
  for (uint32_t x = 0; x < width; x += g.pixels, s += g.size) {
    const double cb = (double(s[g.cb]) - mid) * depthScale, cr = (double(s[g.cr]) - mid) * depthScale;
    for (uint32_t k = 0; k < g.pixels && x + k < width; ++k) {
      const double y = (double(s[g.y[k]]) - black) * depthScale * 0.00456621;
      uint16_t* p = out + 4 * size_t(x + k);
      p[0] = g.a[k] < 0 ? 32768 : uint16_t(uint64_t(32768) * std::min<uint64_t>(s[g.a[k]], full) / full);
      p[1] = Clamp16((y + 0.00625893 * cr) * kS);
      p[2] = Clamp16((y - 0.00153396 * cb - 0.00318811 * cr) * kS);
      p[3] = Clamp16((y + 0.00791071 * cb) * kS);
    }
  }
}

// One row of filled 10-bit RGB words straight into pixels: the same values
// as UnpackRow and StoreRow give.
void StoreTenBitRGBRow(const uint8_t* row, bool bigEndian, const SampleScale& scale, uint32_t width, uint16_t* out) {
  const uint16_t* table = scale.table.data();
  for (uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
    const uint32_t w = Field32(row, bigEndian);
    out[0] = 32768;
    out[1] = table[w >> 22];
    out[2] = table[(w >> 12) & 0x3FF];
    out[3] = table[(w >> 2) & 0x3FF];
  }
}

}  // namespace

void StoreRow(uint32_t descriptor, uint32_t bits, const uint32_t* s, const SampleScale& scale, uint32_t width,
              uint16_t* out) {
  switch (descriptor) {
    // A red, green, blue or alpha element shown by itself is a picture of
    // that one channel (a separation, a matte): shown as grey, as luma is
    // and as other programs show such a file, rather than tinted, so that
    // its detail reads as well as any grey picture's; alpha white where
    // opaque.
    case 1: case 2: case 3: case 4:
    case 6:
      for (uint32_t x = 0; x < width; ++x, ++s, out += 4) {
        out[0] = 32768;
        out[1] = out[2] = out[3] = scale(s[0]);
      }
      return;
    case 50:
      for (uint32_t x = 0; x < width; ++x, s += 3, out += 4) {
        out[0] = 32768;
        out[1] = scale(s[0]);
        out[2] = scale(s[1]);
        out[3] = scale(s[2]);
      }
      return;
    case 51:
      for (uint32_t x = 0; x < width; ++x, s += 4, out += 4) {
        out[0] = scale(s[3]);
        out[1] = scale(s[0]);
        out[2] = scale(s[1]);
        out[3] = scale(s[2]);
      }
      return;
    case 52:
      for (uint32_t x = 0; x < width; ++x, s += 4, out += 4) {
        out[0] = scale(s[0]);
        out[1] = scale(s[3]);
        out[2] = scale(s[2]);
        out[3] = scale(s[1]);
      }
      return;
    case 100: case 101: case 102: case 103:
      StoreLumaChroma(descriptor, bits, s, width, out);
      return;
    default:
      return;
  }
}

QVStatus ReadFileHead(const char* path, uint8_t* head, HeadSize want, QVStatus shortStatus, int* openFd,
                      uint64_t* size) {
  int local = -1;
  int* fd = openFd ? openFd : &local;
  QVStatus opened = kQVNoErr;
  *fd = PLOpenRegularFile(path, &opened);
  if (*fd < 0) return opened;
  struct stat st;
  size_t got = 0;
  if (::fstat(*fd, &st) == 0) {
    *size = uint64_t(st.st_size);
    while (got < want.bytes) {
      const ssize_t r = ::pread(*fd, head + got, want.bytes - got, off_t(got));
      if (r <= 0) break;
      got += size_t(r);
    }
  }
  if (got < want.least) {
    ::close(*fd);
    *fd = -1;
    return shortStatus;
  }
  std::memset(head + got, 0, want.bytes - got);
  if (!openFd) ::close(local);
  return kQVNoErr;
}

bool CopyHead(const uint8_t* bytes, size_t size, HeadSize head, std::vector<uint8_t>* out) {
  if (size < head.least) return false;
  out->assign(head.bytes, 0);
  std::memcpy(out->data(), bytes, std::min(size, head.bytes));
  return true;
}

namespace {

// An element shown, and where: its own kind's way (channel -1), or into one
// channel of the A, R, G, B pixels (0 alpha, 1 red, 2 green, 3 blue).
struct Shown {
  uint32_t element;
  int channel;
};

// The elements a picture shows: the first one read here, by itself. But
// when that first one is a red, green, blue or alpha element and the file
// has an element of each of red, green and blue (colour laid out one
// channel an element), those three are shown together, each in its
// channel, with the first alpha element as alpha (else opaque). The number
// chosen; 0 when no element is read here.
uint32_t ChooseShown(const Layout& layout, Shown shown[4]) {
  int first = -1;
  int ofChannel[5] = {-1, -1, -1, -1, -1};  // by descriptor: 1 red, 2 green, 3 blue, 4 alpha
  for (uint32_t e = 0; e < layout.elementCount; ++e) {
    const Element& el = layout.elements[e];
    if (el.samplesPerPixel == 0) continue;
    if (first < 0) first = int(e);
    if (el.descriptor >= 1 && el.descriptor <= 4 && ofChannel[el.descriptor] < 0) ofChannel[el.descriptor] = int(e);
  }
  if (first < 0) return 0;
  const uint32_t kind = layout.elements[first].descriptor;
  if (kind < 1 || kind > 4 || ofChannel[1] < 0 || ofChannel[2] < 0 || ofChannel[3] < 0) {
    shown[0] = {uint32_t(first), -1};
    return 1;
  }
  uint32_t n = 0;
  for (int c = 1; c <= 3; ++c) shown[n++] = {uint32_t(ofChannel[c]), c};
  if (ofChannel[4] >= 0) shown[n++] = {uint32_t(ofChannel[4]), 0};
  return n;
}

// One row of a one-channel element into its channel of the pixels; the
// red element makes them opaque when the file has no alpha element.
void StoreChannelRow(int channel, bool opaque, const uint32_t* s, const SampleScale& scale, uint32_t width,
                     uint16_t* out) {
  for (uint32_t x = 0; x < width; ++x, out += 4) {
    out[channel] = scale(s[x]);
    if (opaque) out[0] = 32768;
  }
}

}  // namespace

QVStatus DecodeElements(BlockReader& reader, const Layout& layout, void* out, uint32_t rowBytes, uint32_t width,
                        uint32_t height) {
  if (width != layout.width || height != layout.height || uint64_t(rowBytes) < uint64_t(width) * 8)
    return kQVErrParam;
  Shown shown[4];
  const uint32_t shownCount = ChooseShown(layout, shown);
  // A picture none of whose elements is read would pass for a black frame.
  if (shownCount == 0) return kDPXErrUnsupported;
  uint8_t* buffer = static_cast<uint8_t*>(out);
  std::vector<uint8_t> row;
  std::vector<uint32_t> samples;
  SampleScale scale;
  for (uint32_t i = 0; i < shownCount; ++i) {
    const Element& el = layout.elements[shown[i].element];
    const int channel = shown[i].channel;
    const bool opaque = channel == 1 && shownCount == 3;
    const uint64_t count = RowSamples(el.descriptor, layout.width);
    const uint64_t fileRow = el.rowBytes;
    row.resize(size_t(fileRow) + 4);
    samples.resize(size_t(count));
    scale.Prepare(el.bits, el.low, el.high);
    // The common case, one filled 10-bit RGB word a pixel, in one pass.
    const bool tenBitRGB = el.descriptor == 50 && el.bits == 10 && el.packing == 1;
    reader.Seek(el.dataOffset);
    for (uint32_t y = 0; y < layout.height; ++y) {
      if (!reader.Read(row.data(), size_t(fileRow))) break;  // short data: the rest stays as it was
      uint16_t* pixels = reinterpret_cast<uint16_t*>(buffer + size_t(y) * rowBytes);
      if (tenBitRGB) {
        StoreTenBitRGBRow(row.data(), layout.bigEndian, scale, layout.width, pixels);
      } else {
        UnpackRow(row.data(), layout.bigEndian, el.bits, el.packing, uint32_t(count), samples.data());
        if (channel < 0)
          StoreRow(el.descriptor, el.bits, samples.data(), scale, layout.width, pixels);
        else
          StoreChannelRow(channel, opaque, samples.data(), scale, layout.width, pixels);
      }
      if (el.eolPadding) reader.Seek(el.dataOffset + (y + 1) * (fileRow + el.eolPadding));
    }
  }
  return kQVNoErr;
}

QVStatus ReadImageFile(const char* path, HeadSize headSize, QVStatus shortStatus, LayoutParser parse, void* buffer,
                       uint32_t rowBytes, uint32_t width, uint32_t height) {
  if (!path || !buffer) return kQVErrParam;
  std::vector<uint8_t> head(headSize.bytes);
  uint64_t fileSize = 0;
  int fd = -1;
  if (QVStatus err = ReadFileHead(path, head.data(), headSize, shortStatus, &fd, &fileSize)) return err;
  Layout layout;
  QVStatus err = parse(head.data(), fileSize, &layout);
  if (err == kQVNoErr) {
    BlockReader reader(fd, fileSize);
    err = DecodeElements(reader, layout, buffer, rowBytes, width, height);
  }
  ::close(fd);
  return err;
}

QVStatus DecodeImageBytes(const uint8_t* bytes, size_t size, HeadSize headSize, QVStatus shortStatus,
                          LayoutParser parse, void* buffer, uint32_t rowBytes, uint32_t width, uint32_t height) {
  if (!bytes || !buffer) return kQVErrParam;
  std::vector<uint8_t> head;
  if (!CopyHead(bytes, size, headSize, &head)) return shortStatus;
  Layout layout;
  if (QVStatus err = parse(head.data(), size, &layout)) return err;
  BlockReader reader(bytes, size);
  return DecodeElements(reader, layout, buffer, rowBytes, width, height);
}

}  // namespace dpxio
