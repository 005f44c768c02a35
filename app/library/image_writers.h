// The image files a picture is saved as, one writer per kind, each taking
// rows of 8-bit R, G, B samples (3 x width bytes a row, top row first) and
// putting the new file in place of the one at path only once it is whole.
// One table lists them: the exporter subtype and codec that name a kind,
// its extension and the name the save panel shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fourcc.h"
#include "platform/status.h"

using ImageWriterProc = QVStatus (*)(const uint8_t* rgb, int32_t width, int32_t height, const char* path,
                                     int32_t quality);

struct ImageFileKind {
  uint32_t subtype;       // the exporter's code: 'JPEG', 'TIFF', 'PNGf', '8BPS'
  uint32_t codec;         // the codec the exporter is asked for
  const char* extension;  // without the dot
  const char* name;       // as the save panel's popup shows it
  ImageWriterProc write;
};

// The kinds, JPEG first; *count receives how many.
const ImageFileKind* ImageFileKinds(size_t* count);
// The kind of a subtype (null: none), and of a file name's extension
// (case-insensitive; null when no kind has it).
const ImageFileKind* ImageFileKindOf(uint32_t subtype);
const ImageFileKind* ImageFileKindOfName(const char* name);

// quality: the exporter's scale, 0 to 1023 (1023 the best); only JPEG uses it.
QVStatus WriteJPEGRGB8(const uint8_t* rgb, int32_t width, int32_t height, const char* path, int32_t quality);
QVStatus WriteTIFFRGB8(const uint8_t* rgb, int32_t width, int32_t height, const char* path, int32_t quality);
QVStatus WritePNGRGB8(const uint8_t* rgb, int32_t width, int32_t height, const char* path, int32_t quality);
QVStatus WritePSDRGB8(const uint8_t* rgb, int32_t width, int32_t height, const char* path, int32_t quality);
