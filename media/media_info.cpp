// Reading and setting a reference's position, sizes, format information and
// metadata.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/media_internal.h"
#include "media/movie_poster.h"
#include "media/movie_reader.h"

using namespace media;

namespace {

// The usual start of an accessor: a valid reference, outputs given, lock held.
#define MEDIA_ACCESS(ref, outputsGiven)                                        \
  if (QVMediaErr err_ = CheckRef(ref)) return err_;                            \
  if (!(outputsGiven)) return QVMediaErr_ParameterError;                       \
  RefLock lock_(ref);                                                          \
  if (!lock_.held()) return QVMediaErr_TimedOutWaitingForMedia

// Formats value into a 64-byte buffer, then copies it to the heap with malloc, since metadata text
// is released with free. A whole value is cast to long to match "%ld". Returns null when malloc
// fails.
char* HeapText(const char* format, double value, bool isFloat) {
  char text[64];
  if (isFloat) std::snprintf(text, sizeof text, format, value);
  else std::snprintf(text, sizeof text, format, static_cast<long>(value));
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Shared by both metadata setters. An entry of undefined type takes the type of the first value
// set into it; after that the value is converted to the entry's existing type.
QVMediaErr SetMetadata(QVMediaFileRef* ref, uint32_t index, double value, bool isFloat) {
  if (QVMediaErr err = CheckRef(ref)) return err;
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  // References from QVMediaOpenFile carry kQVMediaMetadataCount entries, so valid indexes there
  // are 0 to 12.
  if (!ref->metadata || index >= ref->metadataCount) return QVMediaErr_InvalidMetadataIndex;
  QVMediaMetadataEntry& entry = ref->metadata[index];
  if (entry.type == kQVMetadataUndefined) entry.type = isFloat ? kQVMetadataFloat : kQVMetadataInteger;
  switch (entry.type) {
    case kQVMetadataInteger:
      // lround rounds halves away from zero, so 2.5 stores 3 and -2.5 stores -3.
      entry.value.integer = isFloat ? int32_t(std::lround(value)) : int32_t(value);
      break;
    case kQVMetadataFloat:
      entry.value.real = float(value);
      break;
    case kQVMetadataText:
      std::free(entry.value.text);
      // The old text is freed first. The entry then holds the new heap copy, or null if the copy
      // could not be made.
      entry.value.text = HeapText(isFloat ? "%f" : "%ld", value, isFloat);
      break;
    // Any other type leaves the value untouched and still reports no error.
    default:
      break;
  }
  return QVMediaErr_NoErr;
}

}  // namespace

QVMediaErr QVMediaSetMetadataFloat(QVMediaFileRef* ref, uint32_t index, float value) {
  return SetMetadata(ref, index, value, true);
}

QVMediaErr QVMediaSetMetadataLong(QVMediaFileRef* ref, uint32_t index, int32_t value) {
  return SetMetadata(ref, index, value, false);
}

QVMediaErr QVMediaGetCurrentFrame(QVMediaFileRef* ref, int64_t* frame) {
  // The macro returns early for an invalid reference, a null output, or a lock not obtained within
  // RefLock's 500 ms default.
  MEDIA_ACCESS(ref, frame);
  *frame = ref->currentFrame;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaSetCurrentFrame(QVMediaFileRef* ref, int64_t frame) {
  MEDIA_ACCESS(ref, true);
  // A negative frame clamps to 0 when the reference has a frame 0. A frame past the end clamps to
  // the last frame and reports MediaTooShort: with lastFrame 99, frame 150 leaves currentFrame at
  // 99.
  if (frame < 0 && ref->lastFrame >= 0) {
    ref->currentFrame = 0;
    return QVMediaErr_NoErr;
  }
  if (frame > ref->lastFrame) {
    ref->currentFrame = ref->lastFrame;
    return QVMediaErr_MediaTooShort;
  }
  ref->currentFrame = frame;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetImageSize(QVMediaFileRef* ref, uint32_t* width, uint32_t* height) {
  MEDIA_ACCESS(ref, width && height);
  *width = ref->nativeWidth;
  *height = ref->nativeHeight;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetFrameCount(QVMediaFileRef* ref, int64_t* count) {
  MEDIA_ACCESS(ref, count);
  *count = ref->lastFrame + 1;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetDisplaySize(QVMediaFileRef* ref, uint32_t* width, uint32_t* height) {
  MEDIA_ACCESS(ref, width && height);
  // A movie reports its box size, which is its native size; other kinds report their decode size.
  if ((ref->flags & kQVMediaMovie) && ref->movie) {
    *width = QVMovieGetInfo(ref->movie)->boxWidth;
    *height = QVMovieGetInfo(ref->movie)->boxHeight;
  } else {
    *width = ref->decodeWidth;
    *height = ref->decodeHeight;
  }
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetPosterFrame(QVMediaFileRef* ref, int64_t* frame) {
  MEDIA_ACCESS(ref, frame);
  *frame = 0;
  // Non-movies always have frame 0 as their poster.
  if (!(ref->flags & kQVMediaMovie)) return QVMediaErr_NoErr;
  // The poster time is in the movie's own header; a movie without one (or
  // a file that is not a QuickTime movie) has its first frame as poster.
  const int fd = ::open(ref->path, O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened still succeeds, with frame 0.
  if (fd < 0) return QVMediaErr_NoErr;
  struct stat st;
  int64_t posterTime = 0, timeScale = 0;
  const bool found =
      ::fstat(fd, &st) == 0 && MovieReadPosterTime(fd, uint64_t(st.st_size), &posterTime, &timeScale);
  ::close(fd);
  // The poster frame is capped at the last frame: lastFrame 99 and a poster at frame 240 give 99.
  if (found)
    *frame = std::min(MoviePosterFrame(ref->rate, ref->dropRate != 0, posterTime, timeScale),
                      std::max<int64_t>(ref->lastFrame, 0));
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetFileName(QVMediaFileRef* ref, char* buffer, size_t length) {
  MEDIA_ACCESS(ref, buffer);
  // The copy needs room for the terminator: a 20-character path needs a length of at least 21.
  const size_t n = strnlen(ref->path, sizeof ref->path);
  if (n + 1 > length) return QVMediaErr_BufferTooSmall;
  std::memcpy(buffer, ref->path, n + 1);
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetFileDates(QVMediaFileRef* ref, double* created) {
  MEDIA_ACCESS(ref, created);
  struct statx sx;
  // Seconds from the Unix epoch to 1 January 2001, so Unix time 978307260 becomes 60.
  constexpr double kUnixTo2001 = 978307200.0;
  if (::statx(AT_FDCWD, ref->path, 0, STATX_BTIME | STATX_CTIME, &sx) != 0) return QVMediaErr_FileNotFound;
  // stx_mask tells whether the file system supplied a birth time.
  const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  *created = double(t.tv_sec) + t.tv_nsec * 1e-9 - kUnixTo2001;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaChooseDecodeSize(QVMediaFileRef* ref, uint32_t maximum, uint32_t* width, uint32_t* height,
                                   uint32_t flags) {
  // Takes no lock, because it reads and writes only its arguments.
  if (QVMediaErr err = CheckRef(ref)) return err;
  if (!width || !height) return QVMediaErr_ParameterError;
  if (!(flags & 1) || maximum == 0) return QVMediaErr_NoErr;
  uint32_t w = *width, h = *height;
  uint32_t* governing;
  uint32_t* other;
  // The width governs when it exceeds maximum. Otherwise the height governs when it reaches
  // maximum. Sizes already under maximum stay as they are.
  if (w > maximum) {
    governing = &w;
    other = &h;
  } else if (h >= maximum) {
    governing = &h;
    other = &w;
  } else {
    return QVMediaErr_NoErr;
  }
  // Other widths scale in proportion: 4096x2160 with maximum 2048 gives 2048x1080.
  if (*width != 1920 && *width != 1280) {
    *other = uint32_t(uint64_t(*other) * maximum / *governing);
    *governing = maximum;
  } else {
    // Widths of 1920 and 1280 are halved by a power of two. The shift is the largest from 3 down
    // whose shifted governing side, times 1.07, still reaches maximum. For 1920x1080 with maximum
    // 1000, shift 1 gives 960 x 1.07 = 1027.2, so the result is 960x540. When no shift qualifies,
    // the size stays unchanged.
    int shift = 0;
    for (int s = 3; s >= 1 && shift == 0; --s)
      if (double(*governing >> s) * 1.07 >= maximum) shift = s;
    w >>= shift;
    h >>= shift;
  }
  *width = w;
  *height = h;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaSetDecodeSize(QVMediaFileRef* ref, uint32_t width, uint32_t height) {
  MEDIA_ACCESS(ref, true);
  if (ref->flags & kQVMediaMovie) {
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return QVMediaErr_ParameterError;
    if (width == ref->decodeWidth && height == ref->decodeHeight) return QVMediaErr_NoErr;
    // The new zeroed BGRA buffer is allocated before the old one is freed, so a failure leaves the
    // reference as it was.
    uint8_t* pixels = new (std::nothrow) uint8_t[size_t(width) * 4 * height]();
    if (!pixels) return QVMediaErr_InsufficientMemory;
    delete[] ref->moviePixels;
    ref->moviePixels = ref->pixels = pixels;
    ref->movieRowBytes = ref->rowBytes = width * 4;
    ref->decodeWidth = width;
    ref->decodeHeight = height;
    // currentFrame stays -1 until a frame has been set; once set, that frame is decoded again into
    // the new buffer.
    if (ref->currentFrame >= 0)
      QVMovieDecodeFrame(ref->movie, ref->currentFrame, pixels, ref->movieRowBytes, width, height);
  } else if (ref->flags & kQVMediaStill) {
    // A still only records the size; its pixels are not rescaled here.
    ref->decodeWidth = width;
    ref->decodeHeight = height;
  } else {
    // Every other kind decodes at its native size, whatever was asked.
    ref->decodeWidth = ref->nativeWidth;
    ref->decodeHeight = ref->nativeHeight;
  }
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaGetFormatInfo(QVMediaFileRef* ref, QVMediaFormatInfo* info) {
  if (info) {
    // The record is cleared before the checks, so a caller sees zeros, with extraFlag 0x80, even
    // when the reference is rejected.
    std::memset(info, 0, sizeof *info);
    info->extraFlag = 0x80;  // left set for an invalid reference
  }
  MEDIA_ACCESS(ref, info);
  const uint32_t f = ref->flags;
  info->width = ref->nativeWidth;
  info->height = ref->nativeHeight;
  // A drop rate divides by 1.001, so 30 becomes 29.97.
  info->rate = ref->dropRate ? float(ref->rate / 1.001) : float(ref->rate);
  info->frameCount = ref->lastFrame + 1;
  const bool timeBased = (f & kQVMediaTimeBasedMask) != 0;
  // A sequence suffix wins over audio, and audio wins over still.
  const char* suffix = (f & kQVMediaSequence) ? " Image Sequence"
                       : (f & kQVMediaAudio)  ? " Audio File"
                       : !timeBased           ? " Still Image"
                                              : "";
  std::snprintf(info->kindText, sizeof info->kindText, "%s%s", ref->kindText, suffix);
  if (ref->movie) {
    const char* codec = QVMovieGetInfo(ref->movie)->codecName;
    // The codec name is copied only when it fits, terminator included, in 32 bytes; otherwise it
    // stays empty.
    if (std::strlen(codec) < sizeof info->codecName) std::memcpy(info->codecName, codec, std::strlen(codec) + 1);
  }
  // Drop-rate 24 reads "23.976", drop-rate 30 reads "29.97", and a whole 25 reads "25.0".
  if (ref->dropRate && ref->rate == 24) std::snprintf(info->rateText, sizeof info->rateText, "23.976");
  else if (ref->dropRate) std::snprintf(info->rateText, sizeof info->rateText, "%1.2f", ref->rate / 1.001);
  else std::snprintf(info->rateText, sizeof info->rateText, "%1.1f", double(ref->rate));
  info->isMovie = (f & kQVMediaMovie) != 0;
  info->isSequence = (f & kQVMediaSequence) != 0;
  info->isTimeBased = timeBased;
  info->hasVideo = (f & kQVMediaAudio) == 0;
  info->extraFlag = (f & kQVMediaExtra) != 0;
  // HasAudio and AudioDescription require the lock, which MEDIA_ACCESS holds here.
  info->hasAudio = HasAudio(ref);
  if (info->hasAudio) AudioDescription(ref, &info->audio);
  return QVMediaErr_NoErr;
}
