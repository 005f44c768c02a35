// DPX reading.
//
// The 2,048-byte header's fields in the file's byte order: "SDPX" at 0 for a
// big-endian file, "XPDS" for a little-endian one.
//   0 magic, 4 offset to image data, 16 total file size,
//   28 industry header size,
//   136 creation time (24), 260 project name (200),
//   770 element count (u16), 772 pixels per line, 776 lines per element,
//   780 + 72 e: element e: data sign, low code (784), low quantity,
//       high code (792), high quantity, descriptor (800), transfer,
//       colorimetric, bit size (803), packing (804, u16), encoding (806,
//       u16: 0 none, 1 run-length), offset to data (808), end-of-line
//       padding (812), ...
//   1724 film frame rate (float), 1920 television timecode (BCD),
//   1940 television frame rate (float).
// An industry header size of 256 takes the film rate and no timecode, 128
// or more than 256 the television timecode and rate, anything else neither.
// A timecode of all ones is the format's "none", and stays so. The word is
// kept whole, flags and all: its digits are read through kDPXTimecodeDigits.
// When the chosen rate is 0 or undefined the other header's rate is used.
#include "media/dpx_header.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "media/dpx_internal.h"
#include "platform/file_ref.h"

using namespace dpxio;

namespace {

constexpr size_t kHeaderBytes = 2048;
// The file, image and orientation headers: some writers start the pixels
// right after them, leaving out the industry headers (and saying so in the
// industry header size), so a small picture's file may be shorter than 2,048 bytes.
constexpr HeadSize kHead = kDPXHead;

float FieldFloat(const uint8_t* p, bool bigEndian) {
  const uint32_t bits = Field32(p, bigEndian);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool UsableRate(float f) { return std::isfinite(f) && f > 0; }

void CopyText(char* to, const uint8_t* from, size_t size) {
  std::memcpy(to, from, size);
  to[size - 1] = 0;
}

// The bytes of one of the element's rows, 0 when its rows do not lie within
// the bytes from its data offset to the end of the file. Rows end on whole
// 32-bit words; rows of byte-sized samples whose words would not fit are
// taken to end on their last sample, as some writers store them, when the
// file is as long as its header says (a file cut short is not read so).
uint64_t ChooseRowBytes(const Element& el, uint64_t count, uint32_t height, uint64_t available, bool whole) {
  const uint64_t padded = RowBytes(el.bits, el.packing, count);
  if ((padded + el.eolPadding) * height <= available) return padded;
  const uint64_t tight = TightRowBytes(el.bits, el.packing, count);
  if (whole && tight != padded && (tight + el.eolPadding) * height <= available) return tight;
  return 0;
}

// Checks the header against the file's size and fills the layout. The magic
// has been checked by the caller.
QVStatus ParseLayout(const uint8_t* h, uint64_t fileSize, Layout* layout) {
  const bool be = h[0] == 'S';
  // The total file size the header gives; undefined or 0 says nothing.
  uint64_t declaredSize = Field32(h + 16, be);
  if (declaredSize == kUndefined32) declaredSize = 0;
  layout->bigEndian = be;
  layout->elementCount = Field16(h + 770, be);
  layout->width = Field32(h + 772, be);
  layout->height = Field32(h + 776, be);
  if (layout->elementCount < 1 || layout->elementCount > kMaxElements) return kDPXErrBadFile;
  if (layout->width < 1 || layout->height < 1 || layout->width > kDPXMaxDimension ||
      layout->height > kDPXMaxDimension || uint64_t(layout->width) * layout->height > kMaxPixels)
    return kDPXErrBadFile;
  // Every picture stores at least one bit a pixel, whatever its elements.
  if (uint64_t(layout->width) * layout->height > fileSize * 8) return kDPXErrBadFile;
  const uint32_t imageOffset = Field32(h + 4, be);
  // Only a file whose pixels start before 2,048 bytes may be shorter.
  if (fileSize < kHeaderBytes && (imageOffset < kHead.least || imageOffset > fileSize)) return kDPXErrBadFile;
  for (uint32_t e = 0; e < layout->elementCount; ++e) {
    const uint8_t* p = h + 780 + 72 * e;
    Element& el = layout->elements[e];
    el.low = Field32(p + 4, be);
    el.high = Field32(p + 12, be);
    el.descriptor = p[20];
    el.bits = p[23];
    el.packing = Field16(p + 24, be);
    el.dataOffset = Field32(p + 28, be);
    el.eolPadding = Field32(p + 32, be);
    if (el.dataOffset == 0 || el.dataOffset == kUndefined32) el.dataOffset = imageOffset;
    if (el.eolPadding == kUndefined32) el.eolPadding = 0;
    el.samplesPerPixel = SamplesPerPixel(el.descriptor);
    // Run-length encoded samples are not unpacked here: such an element is
    // left unread rather than shown as the garbled picture its codes would
    // make read as plain samples (all ones, undefined, says none).
    const uint16_t encoding = Field16(p + 26, be);
    if (el.bits < 1 || el.bits > 32 || el.packing > 2 || (LumaChroma(el.descriptor) && el.bits < 8) ||
        (encoding != 0 && encoding != 0xFFFF))
      el.samplesPerPixel = 0;
    if (el.samplesPerPixel == 0) continue;
    // The element's rows must lie within the file.
    const uint64_t count = RowSamples(el.descriptor, layout->width);
    if (el.dataOffset > fileSize) return kDPXErrBadFile;
    el.rowBytes = ChooseRowBytes(el, count, layout->height, fileSize - el.dataOffset, declaredSize <= fileSize);
    if (el.rowBytes == 0) return kDPXErrBadFile;
  }
  return kQVNoErr;
}

QVStatus ParseInfo(const uint8_t* h, uint64_t fileSize, DPXHeaderInfo* info, Layout* layout) {
  if (fileSize < kHead.least) return kDPXErrBadFile;
  if (std::memcmp(h, "SDPX", 4) != 0 && std::memcmp(h, "XPDS", 4) != 0) return kDPXErrNotThisFormat;
  if (QVStatus err = ParseLayout(h, fileSize, layout)) return err;
  const bool be = layout->bigEndian;
  std::memset(info, 0, sizeof *info);
  info->timecode = kDPXNoTimecode;
  info->width = layout->width;
  info->height = layout->height;
  info->elementCount = layout->elementCount;
  CopyText(info->creationTime, h + 136, sizeof info->creationTime);
  CopyText(info->projectName, h + 260, sizeof info->projectName);
  const uint32_t industry = Field32(h + 28, be);
  const float film = FieldFloat(h + 1724, be), television = FieldFloat(h + 1940, be);
  const uint32_t timecode = Field32(h + 1920, be);
  float chosen = 0, other = 0;
  if (industry == 256) {
    chosen = film;
    other = television;
  } else if (industry == 128 || industry > 256) {
    info->timecode = timecode;  // kDPXNoTimecode (all ones) when the file gives none
    chosen = television;
    other = film;
  }
  if (industry == 128 || industry >= 256) info->frameRate = UsableRate(chosen) ? chosen : UsableRate(other) ? other : 0;
  return kQVNoErr;
}

QVStatus ParseImageLayout(const uint8_t* h, uint64_t fileSize, Layout* layout) {
  DPXHeaderInfo info;
  return ParseInfo(h, fileSize, &info, layout);
}

}  // namespace

QVStatus dpxio::ParseDPXLayout(const uint8_t* head, uint64_t fileSize, Layout* layout) {
  if (fileSize < kHead.least || (std::memcmp(head, "SDPX", 4) != 0 && std::memcmp(head, "XPDS", 4) != 0))
    return kDPXErrBadFile;
  return ParseImageLayout(head, fileSize, layout);
}

QVStatus DPXParseHeaderInfo(const uint8_t* bytes, size_t size, DPXHeaderInfo* info) {
  if (!bytes || !info) return kQVErrParam;
  std::vector<uint8_t> head;
  if (!CopyHead(bytes, size, kHead, &head)) return kDPXErrBadFile;
  Layout layout;
  return ParseInfo(head.data(), size, info, &layout);
}

QVStatus DPXDecodeImage(const uint8_t* bytes, size_t size, void* buffer, uint32_t rowBytes, uint32_t width,
                        uint32_t height) {
  return DecodeImageBytes(bytes, size, kHead, kDPXErrBadFile, ParseImageLayout, buffer, rowBytes, width,
                          height);
}

QVStatus DPXReadHeaderInfo(const char* path, DPXHeaderInfo* info) {
  if (!path || !info) return kQVErrParam;
  uint8_t h[kHeaderBytes];
  uint64_t fileSize = 0;
  Layout layout;
  QVStatus err = ReadFileHead(path, h, kHead, kDPXErrBadFile, nullptr, &fileSize);
  return err ? err : ParseInfo(h, fileSize, info, &layout);
}

uint32_t DPXTimecodePairFlag(double frameRate) {
  if (!(frameRate > 30.5)) return 0;
  return std::fabs(frameRate - 50.0) < 0.5 ? kDPXTimecodePairFlag50 : kDPXTimecodePairFlag60;
}

void DPXFormatTimecodeDigits(uint32_t timecode, double frameRate, char* text, size_t size) {
  const uint32_t digits = timecode & kDPXTimecodeDigits;
  char d[8];
  for (int i = 0; i < 8; ++i) d[i] = char('0' + ((digits >> (28 - 4 * i)) & 0xF));
  const uint32_t pairFlag = DPXTimecodePairFlag(frameRate);
  if (pairFlag) {
    // A pair's number: digits within 0-9 give frames 0-199, so two plain digits.
    const int frame = ((d[6] - '0') * 10 + (d[7] - '0')) * 2 + ((timecode & pairFlag) ? 1 : 0);
    d[6] = char('0' + frame / 10 % 10);
    d[7] = char('0' + frame % 10);
  }
  std::snprintf(text, size, "%c%c:%c%c:%c%c:%c%c", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

QVStatus DPXReadImage(const char* path, void* buffer, uint32_t rowBytes, uint32_t width, uint32_t height,
                      uint32_t depth, bool planar) {
  if (depth != 16 || planar) return kQVErrParam;
  return ReadImageFile(path, kHead, kDPXErrBadFile, ParseImageLayout, buffer, rowBytes, width, height);
}
