// DPX and Cineon files: the header information that travels with a frame,
// the readers of both formats into 16-bit pixels, and the DPX writer.
// The readers and the writer return the platform's status codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/frame_buffer.h"
#include "platform/status.h"

// The header information of one DPX frame, kept in a media reference's
// per-frame block and filled by the writer's caller. 576 bytes.
struct DPXHeaderInfo {
  uint32_t width;
  uint32_t height;
  uint32_t elementCount;
  char projectName[200];
  char creator[100];
  char rights[200];
  char creationTime[24];  // text fields as in the file: zero-padded, full
  char sourceDate[24];    // ones (a 24-character date) without a terminator
  uint32_t timecode;   // BCD hh:mm:ss:ff, hour tens in the top nibble; kDPXNoTimecode: none
  uint32_t userBits;
  float frameRate;
  uint32_t framePosition;  // written: the frame's number in its sequence
};
static_assert(sizeof(DPXHeaderInfo) == 576);
static_assert(offsetof(DPXHeaderInfo, projectName) == 12);
static_assert(offsetof(DPXHeaderInfo, creationTime) == 512);
static_assert(offsetof(DPXHeaderInfo, timecode) == 560);
static_assert(offsetof(DPXHeaderInfo, frameRate) == 568);
static_assert(offsetof(DPXHeaderInfo, framePosition) == 572);

// The timecode of a frame that has none, as DPX files write it.
constexpr uint32_t kDPXNoTimecode = 0xFFFFFFFFu;
// The timecode word is laid out as the SMPTE time code's: beside the eight
// BCD digits (hour tens in the top nibble) it keeps that code's flags, the
// drop-frame flag among them (bit 6, above the frame tens, where ffmpeg and
// OpenImageIO look for it).
constexpr uint32_t kDPXTimecodeDropFrame = 0x40u;
// The digits of a timecode word without the flags beside them.
constexpr uint32_t kDPXTimecodeDigits = 0x3F7F7F3Fu;
// Above 30 frames a second the frame digits count pairs of frames (their two
// BCD digits cannot hold 59: the tens share a bit with the drop-frame flag),
// and a flag marks the second frame of its pair: the seconds' spare top bit
// at 60 and 59.94 frames a second, the hours' at 50, where ffmpeg reads it.
constexpr uint32_t kDPXTimecodePairFlag50 = 0x80000000u;
constexpr uint32_t kDPXTimecodePairFlag60 = 0x00008000u;
// The pair flag of a frame rate above 30 frames a second; 0 at or below.
uint32_t DPXTimecodePairFlag(double frameRate);
// "hh:mm:ss:ff" of a timecode word's digits (12 bytes with the terminator);
// above 30 frames a second (the header's rate) the frame is read from its
// pair.
void DPXFormatTimecodeDigits(uint32_t timecode, double frameRate, char* text, size_t size);

struct CineonHeaderInfo {
  uint32_t width;
  uint32_t height;
  uint32_t channelCount;
};

enum : int32_t {
  kDPXErrBadFile = -2114,  // too short for its header, or fields the file cannot hold
  kDPXErrUnsupported = -2115,  // a well-formed file none of whose image elements is of a kind read here
  kDPXErrNotThisFormat = -2116,  // its magic number is neither byte order's: not a file of the format
};

// The largest width or height either reader accepts.
constexpr uint32_t kDPXMaxDimension = 65536;

// 0, kQVErrFileNotFound (or the open error), kDPXErrBadFile,
// kDPXErrNotThisFormat. The readers show nothing: their callers say why.
QVStatus DPXReadHeaderInfo(const char* path, DPXHeaderInfo* info);
// 0, the open error, kQVErrEndOfFile when the header is short, kDPXErrBadFile.
QVStatus CineonReadHeaderInfo(const char* path, CineonHeaderInfo* info);

// Reads the whole image into buffer as 16-bit A, R, G, B per pixel (full
// scale 32768), rows rowBytes apart; width and height must be the header's.
// Only depth 16, interleaved, is offered. Pixel data the file does not hold
// leaves the rest of the buffer as it was. Of a file of several elements
// the first read here is shown; but one whose first element read is of
// red, green, blue or alpha alone and that has an element of each of red,
// green and blue shows those together, each in its channel (with its first
// alpha element, if any).
// kDPXErrUnsupported, the buffer untouched, when no element is of a
// descriptor, size and packing read here.
QVStatus DPXReadImage(const char* path, void* buffer, uint32_t rowBytes, uint32_t width, uint32_t height,
                      uint32_t depth, bool planar);
QVStatus CineonReadImage(const char* path, void* buffer, uint32_t rowBytes, uint32_t width, uint32_t height,
                         uint32_t depth, bool planar);

// Reads a picture of one element of filled 10-bit RGB words (the common
// DPX) straight into a planar float frame of the header's size, in row bands
// over the task pool: the same floats, bit for bit, as DPXReadImage followed
// by the frame transfer from 16-bit A, R, G, B. kDPXErrUnsupported (the
// frame untouched) for any other kind of picture, kDPXErrBadFile for a file
// not a DPX or whose rows cannot all be read, kQVErrParam for a frame of
// another size or format; the caller then reads it the two-step way.
// The file's 10-bit words, kept to decode again; *words is left as it was
// unless the frame was read.
struct DPXTenBitWords;
QVStatus DPXReadImagePlanarFloat(const char* path, FBFrameStruct* frame, DPXTenBitWords* words = nullptr);

// A frame's 10-bit words as its file holds them: a quarter of the frame's
// floats, from which DPXDecodeTenBitWords makes them again bit for bit.
// The block a frame's words are in: a large one mapped on its own, asking
// for huge pages, so that reading a frame into fresh memory takes a few page
// faults instead of one for every 4 KiB (the last two mapped blocks given
// back are kept for the next frames); a small one from malloc.
struct DPXWordBlockUnmap {
  size_t mapped = 0;  // 0: the block came from malloc
  void operator()(uint8_t* block) const;
};
using DPXWordBlock = std::unique_ptr<uint8_t[], DPXWordBlockUnmap>;
struct DPXTenBitWords {
  DPXWordBlock bytes;  // height rows, `stride` bytes apart
  size_t size = 0;
  uint32_t width = 0, height = 0;
  uint64_t stride = 0, rowBytes = 0;
  uint32_t lowCode = 0, highCode = 0;  // the reference codes the table is made from
  bool bigEndian = false;
};
// A block of `size` bytes for words, null when the memory cannot be had.
DPXWordBlock DPXNewWordBlock(size_t size);
// How many blocks for words have been made so far (tests read it).
uint64_t DPXWordBlocksMade();
// The bytes the words' block holds: the pages mapped for it, else its size.
inline size_t DPXWordBytesHeld(const DPXTenBitWords& words) {
  if (!words.bytes) return 0;
  return words.bytes.get_deleter().mapped ? words.bytes.get_deleter().mapped : words.size;
}
// Decodes kept words into a planar float frame of their size, in row bands
// over the task pool: the same bits as reading the file, columns past the
// width left as they were. kQVErrParam for a frame of another size or
// format, or words that do not hold every row.
QVStatus DPXDecodeTenBitWords(const DPXTenBitWords& words, FBFrameStruct* frame);

// The same readers over bytes already in memory (the fuzz targets use them).
QVStatus DPXParseHeaderInfo(const uint8_t* bytes, size_t size, DPXHeaderInfo* info);
QVStatus DPXDecodeImagePlanarFloat(const uint8_t* bytes, size_t size, FBFrameStruct* frame);
QVStatus DPXDecodeImage(const uint8_t* bytes, size_t size, void* buffer, uint32_t rowBytes, uint32_t width,
                        uint32_t height);
QVStatus CineonParseHeaderInfo(const uint8_t* bytes, size_t size, CineonHeaderInfo* info);
QVStatus CineonDecodeImage(const uint8_t* bytes, size_t size, void* buffer, uint32_t rowBytes, uint32_t width,
                           uint32_t height);

// Writing. The file is written beside its final name and renamed over it
// only once every byte is on disk; a failure leaves no partial file.
struct DPXWriteParams {
  uint32_t bits;        // 10: the only packing written
  uint32_t descriptor;  // 50: RGB
  float offset;         // log: the offset k
  float gamma;          // linear: the exponent; log: the gamma multiplier
  bool logarithmic;
  uint32_t whiteCode;
  uint32_t blackCode;
};

// kQVErrParam for a bad record or settings, kQVErrIO (or the system's
// status) when the file cannot be made or written. With `folderFd` (a
// descriptor of `folder`) the file is made by name within that folder.
QVStatus DPXCreateFile(const char* folder, const char* name, const DPXHeaderInfo* info, const FBFrameStruct* frame,
                       const DPXWriteParams* params, int folderFd = -1);
// The 2,048-byte header into out.
void DPXFillHeader(uint8_t out[2048], const DPXHeaderInfo* info, const char* fileName, uint32_t bits,
                   bool logarithmic);
// The pixel rows, width big-endian words per row, into out (width x height x 4
// bytes); false when the frame's format or the descriptor is not written.
bool DPXWritePixels(const FBFrameStruct* frame, uint8_t* out, const DPXWriteParams* params);
