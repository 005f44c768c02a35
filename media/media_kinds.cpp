// The file-kind table: type code and extension to the kind text shown to
// the user, and whether the kind is a movie. A file's type code is the
// first four bytes (big-endian) of the Finder information in its extended
// attribute (platform/file_attributes.h); files without one have type 0,
// which no row carries, and the rows without a type carry a placeholder
// that no file's type equals.
#include <strings.h>

#include <cstring>

#include "media/media_internal.h"
#include "platform/file_attributes.h"
#include "platform/fourcc.h"

namespace media {

namespace {

constexpr uint32_t kNoType = QVFourCC("xx?x");

const KindRow kKinds[] = {
    {QVFourCC("MooV"), "mov", "QuickTime Movie", true},
    {QVFourCC("AVIC"), "avi", "AVI Movie", true},
    {kNoType, "mp4", "MPEG-4 Movie", true},
    {kNoType, "m4v", "MPEG-4 Movie", true},
    {kNoType, "mxf", "MXF Movie", true},
    {kNoType, "mkv", "Matroska Movie", true},
    {kNoType, "webm", "WebM Movie", true},
    {kNoType, "mpg", "MPEG Movie", true},
    {kNoType, "mpeg", "MPEG Movie", true},
    {kNoType, "cine", "Phantom Cine", true},
    {kNoType, "ari", "ARRIRAW Footage", true},
    {kNoType, "zrx", "Zrn", false},
    {kNoType, "zrn", "Zrn", false},
    {QVFourCC("PICT"), "pct", "PICT", false},
    {QVFourCC("PICT"), "pict", "PICT", false},
    {QVFourCC("TIFF"), "tif", "TIFF", false},
    {QVFourCC("TIFF"), "tiff", "TIFF", false},
    {QVFourCC("PNTG"), "pnt", "MacPaint", false},
    {QVFourCC("PNTG"), "pntg", "MacPaint", false},
    {QVFourCC("PNTG"), "mac", "MacPaint", false},
    {QVFourCC("QTIF"), "qt", "QuickTime Image", false},
    {QVFourCC("TPIC"), "tga", "Targa", false},
    {QVFourCC("BMPf"), "bmp", "BMP", false},
    {QVFourCC("PNGf"), "png", "PNG", false},
    {QVFourCC("8BPS"), "psd", "Photoshop", false},
    {QVFourCC(".SGI"), "sgi", "SGI", false},
    {QVFourCC("JPEG"), "jpg", "JPEG", false},
    {QVFourCC("JFIF"), "jpeg", "JPEG", false},
    {QVFourCC("jp2 "), "jp2", "JPEG 2000", false},
    {QVFourCC("PDF "), "pdf", "Portable Document Format", false},
    {kNoType, "cin", "Cineon", false},
    {kNoType, "dpx", "DPX", false},
    {kNoType, "exr", "OpenEXR", false},
    {QVFourCC("WAVE"), "wav", "Broadcast Wave Format", false},
    {QVFourCC("WAVE"), "bwf", "Broadcast Wave Format", false},
};

}  // namespace

const KindRow* FindKind(uint32_t type, const char* extension) {
  for (const KindRow& row : kKinds)
    if ((type != 0 && row.type == type) || strcasecmp(row.extension, extension) == 0) return &row;
  return nullptr;
}

uint32_t FileTypeCode(const char* path) {
  uint8_t info[kPLFinderInfoBytes];
  if (PLGetFinderInfo(path, info) != kQVNoErr) return 0;
  return uint32_t(info[0]) << 24 | uint32_t(info[1]) << 16 | uint32_t(info[2]) << 8 | info[3];
}

const KindRow* FileKind(const char* path) { return FindKind(FileTypeCode(path), PathExtension(path)); }

bool FileKindIs(const char* path, const char* kindText) {
  const KindRow* kind = FileKind(path);
  return kind && std::strcmp(kind->kindText, kindText) == 0;
}

const char* PathExtension(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  const char* dot = std::strrchr(name, '.');
  return dot ? dot + 1 : name + std::strlen(name);
}

bool ExtensionIs(const char* path, const char* extension) {
  return strcasecmp(PathExtension(path), extension) == 0;
}

}  // namespace media
