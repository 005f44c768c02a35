// Still formats read from the file's bytes in memory, outside FFmpeg's
// image demuxers: MacPaint (our own code), QuickTime Image (our own reading
// of the container, libavcodec's of the picture), PDF (poppler's drawing
// of the first page) and arithmetic-coded JPEG (libjpeg's decoding). Each reader gives a new 'BGRA' buffer (free with
// delete[]), rows width * 4 bytes apart, or a code with *why (a static
// text) saying what is wrong: 1001 a damaged file, 1004 a kind not read
// here, 1005 a picture past maxPixels pixels (refused before its memory is
// taken) or memory run out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/media_errors.h"

namespace media {

struct StillPixels {
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0, rowBytes = 0;
};

using StillBytesReader = QVMediaErr (*)(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                                        const char** why);

// MacPaint: whether the bytes come in a MacBinary wrapper of a MacPaint
// file, and whether they (unwrapped) start with a MacPaint version word;
// the 576 x 720 picture.
bool MacPaintIsWrapped(const uint8_t* bytes, size_t size);
bool MacPaintVersionKnown(const uint8_t* bytes, size_t size);
QVMediaErr ReadMacPaintStill(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                             const char** why);

// QuickTime Image: whether the bytes start with one of its atoms; the
// picture, at the size it decodes to.
bool QuickTimeImageRecognised(const uint8_t* bytes, size_t size);
QVMediaErr ReadQuickTimeImage(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                              const char** why);

// An image description (its 86 bytes and what follows them, as in a
// QuickTime Image's 'idsc' atom) and the codec's bytes it describes,
// decoded: the QuickTime Image reader's way, and a picture's for the images
// it holds compressed.
QVMediaErr DecodeQuickTimeImage(const uint8_t* description, uint64_t descriptionSize, const uint8_t* data,
                                uint64_t dataSize, uint64_t maxPixels, StillPixels* out, const char** why);

// PDF: whether the bytes start as a PDF document does; its first page.
bool PdfRecognised(const uint8_t* bytes, size_t size);
QVMediaErr ReadPdfFirstPage(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                            const char** why);

// JPEG through libjpeg: whether the bytes' first frame is arithmetic-coded
// (FFmpeg's decoder reads only Huffman-coded ones); the picture, from grey,
// Y'CbCr or RGB samples of 8 bits.
bool JpegIsArithmetic(const uint8_t* bytes, size_t size);
QVMediaErr ReadJpegStill(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                         const char** why);

// The reader of the bytes of a file named path (its extension counts for
// MacPaint, which has no magic), or null when none of these takes it.
StillBytesReader FindStillBytesReader(const char* path, const uint8_t* bytes, size_t size);
// The same for the file at path, judged by its first bytes. Such a file is
// never offered to the movie reader, whose demuxers may find a picture
// inside it (a QuickTime Image's JPEG, a PDF document's).
StillBytesReader FindStillBytesReaderOfFile(const char* path);

}  // namespace media
