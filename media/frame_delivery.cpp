// Frame delivery: loading a reference's current frame by kind, converting it
// into a caller's frame buffer or a caller's plain 8-bit pixels.
// Conversion at the buffer's own size goes straight from the decoded pixels;
// at another size the pixels go once through a planar float buffer at the
// decoded size, which is scaled plane by plane. The float buffers are kept
// per thread, so references fetched at once on different threads never share
// one.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/frame_scale.h"
#include "core/pixel_transfer.h"
#include "core/task_pool.h"
#include "media/frame_cache.h"
#include "media/media_internal.h"
#include "media/movie_reader.h"
#include "media/movie_timing.h"
#include "media/picture_raster.h"
#include "platform/file_contents.h"
#include "platform/file_ref.h"

using namespace media;

namespace {

struct FrameDisposer {
  void operator()(FBFrameStruct* f) const { FBDisposeFrameBuffer(f); }
};
using FramePtr = std::unique_ptr<FBFrameStruct, FrameDisposer>;

// The float buffers of one thread: by source kind (movie, DPX and Cineon,
// still), and the scaled buffer used on the way to a non-float buffer.
struct FetchBuffers {
  FramePtr bySource[3];
  FramePtr scaled;
  FBScaleBuffer scale;
};
thread_local FetchBuffers tBuffers;

// A planar float buffer of the size, re-made when the size changed.
FBFrameStruct* FloatBuffer(FramePtr& slot, uint32_t width, uint32_t height) {
  if (slot && slot->width == width && slot->height == height) return slot.get();
  slot.reset();
  FBFrameStruct* f = nullptr;
  if (FBCreateRGBFrameBuffer(width, height, &f, kFBPixFormatPlanarFloat) != kQVNoErr) return nullptr;
  slot.reset(f);
  return f;
}

// The decoded pixels of the current frame.
struct Source {
  const uint8_t* pixels;
  uint32_t rowBytes, width, height, format;
  int kind;  // index into FetchBuffers::bySource
};

Source SourceOf(const QVMediaFileRef* ref) {
  if (ref->flags & kQVMediaMovie)
    return {ref->moviePixels, ref->movieRowBytes, ref->decodeWidth, ref->decodeHeight, kFBPixFormatBGRA, 0};
  if (ref->flags & (kQVMediaDPX | kQVMediaCineon))
    return {ref->pixels, ref->rowBytes, ref->nativeWidth, ref->nativeHeight, kFBPixFormat16ARGB, 1};
  return {ref->stillPixels, ref->rowBytes, ref->nativeWidth, ref->nativeHeight, kFBPixFormatBGRA, 2};
}

FBFrameStruct Band(const FBFrameStruct& frame, uint32_t first, uint32_t rows) {
  FBFrameStruct band = frame;
  band.baseAddr = frame.baseAddr + size_t(first) * frame.rowBytes;
  band.height = rows;
  return band;
}

// Pixels into a frame of the same size, in row bands over the task pool.
struct ToFrameWork {
  const Source* source;
  FBFrameStruct* frame;
};

void ToFramePart(void* context, uint32_t part, uint32_t parts) {
  const ToFrameWork& w = *static_cast<ToFrameWork*>(context);
  const VLMPPartItems rows = VLMPPartOf(int32_t(w.frame->height), part, parts);
  if (rows.end <= rows.first) return;
  FBFrameStruct band = Band(*w.frame, uint32_t(rows.first), uint32_t(rows.end - rows.first));
  FBTransferPixToFBFrameSSE(w.source->pixels + size_t(rows.first) * w.source->rowBytes, w.source->rowBytes, 0,
                            w.source->format, &band);
}

// A float frame into a non-float frame of the same size.
struct FromFloatWork {
  const FBFrameStruct* source;
  FBFrameStruct* frame;
};

void FromFloatPart(void* context, uint32_t part, uint32_t parts) {
  const FromFloatWork& w = *static_cast<FromFloatWork*>(context);
  const VLMPPartItems rows = VLMPPartOf(int32_t(w.frame->height), part, parts);
  if (rows.end <= rows.first) return;
  const QVRect rect{int16_t(rows.first), 0, int16_t(rows.end), int16_t(w.frame->width)};
  FBTransferFBFrameToPixSSE(w.source, &rect, w.frame->baseAddr + size_t(rows.first) * w.frame->rowBytes,
                            w.frame->rowBytes, w.frame->pixelFormat);
}

void PixelsToFrame(const Source& source, FBFrameStruct* frame) {
  ToFrameWork work{&source, frame};
  VLMPRunParts(ToFramePart, &work, gNumProcessors, &gVLMPMaster);
}

bool ScalePlanes(const FBFrameStruct* from, FBFrameStruct* to, FBScaleBuffer& temp) {
  for (uint32_t p = 0; p < 4; ++p)
    if (!FBScalePicture(kFBScalePlanarF, from->baseAddr + size_t(p) * from->planeBytes, from->height, from->width,
                        from->rowBytes, to->baseAddr + size_t(p) * to->planeBytes, to->height, to->width,
                        to->rowBytes, temp))
      return false;
  return true;
}

// Planar float at any size; 8-bit layouts within the 16-bit rectangles the
// transfers take.
bool SupportedTarget(const FBFrameStruct* frame) {
  if (frame->pixelFormat == kFBPixFormatPlanarFloat) return frame->planeCount == 4;
  return (frame->pixelFormat == kFBPixFormatBGRA || frame->pixelFormat == kFBPixFormat32ARGB) &&
         frame->width <= 0x7FFF && frame->height <= 0x7FFF && frame->rowBytes >= frame->width * 4;
}

// The decoded pixels into the caller's buffer at its size and format. 8-bit
// pixels into an 8-bit frame of their size go straight across with their
// alpha when keepAlpha is set (the planar float frames have no plane for it).
QVMediaErr Convert(const Source& source, FBFrameStruct* frame, bool keepAlpha) {
  const bool sameSize = source.width == frame->width && source.height == frame->height;
  const bool planar = frame->pixelFormat == kFBPixFormatPlanarFloat;
  const bool eightBit = frame->pixelFormat == kFBPixFormat32ARGB || frame->pixelFormat == kFBPixFormatBGRA;
  if (sameSize && (planar || (keepAlpha && eightBit && source.format == kFBPixFormatBGRA))) {
    PixelsToFrame(source, frame);
    return QVMediaErr_NoErr;
  }
  FetchBuffers& b = tBuffers;
  FBFrameStruct* full = FloatBuffer(b.bySource[source.kind], source.width, source.height);
  if (!full) return QVMediaErr_InsufficientMemory;
  PixelsToFrame(source, full);
  FBFrameStruct* scaled = frame;
  if (sameSize) {
    scaled = full;
  } else {
    if (!planar) {
      scaled = FloatBuffer(b.scaled, frame->width, frame->height);
      if (!scaled) return QVMediaErr_InsufficientMemory;
    }
    if (!ScalePlanes(full, scaled, b.scale)) return QVMediaErr_InsufficientMemory;
  }
  if (scaled != frame) {
    FromFloatWork work{scaled, frame};
    VLMPRunParts(FromFloatPart, &work, gNumProcessors, &gVLMPMaster);
  }
  return QVMediaErr_NoErr;
}

QVMediaErr LoadMovieFrame(QVMediaFileRef* ref, int64_t frame) {
  if (!ref->movie || !ref->moviePixels) return QVMediaErr_InvalidMediaFileRef;
  if (!QVMovieDecodeFrame(ref->movie, frame, ref->moviePixels, ref->movieRowBytes, ref->decodeWidth,
                          ref->decodeHeight)) {
    std::snprintf(ref->frameFailure, sizeof ref->frameFailure, "%s: frame %lld cannot be decoded", ref->path,
                  static_cast<long long>(frame));
    return QVMediaErr_MediaTooShort;
  }
  if (ref->flags & kQVMediaHasTimecodeTrack) {
    QVMovieTimecodeState& state = ref->perFrame.movie;
    if (state.track < 0) state.track = QVMediaFindTimecodeHandler(ref->movie);
    if (state.track >= 0) {
      const QVMovieInfo* info = QVMovieGetInfo(ref->movie);
      state.flags = info->timecodeDrop ? 1 : 0;
      state.quanta = info->timecodeQuanta;
      state.counter = info->timecodeStart + frame;
    }
  }
  return QVMediaErr_NoErr;
}

// Why a frame's file could not be read, in words, from the status of the
// check that it is a regular file or of the DPX or Cineon reader.
const char* FilmFailureReason(QVStatus status) {
  switch (status) {
    case kDPXErrBadFile: return "the file is damaged or cut short: its header and its length disagree";
    case kDPXErrUnsupported: return "its picture is of a kind not read here";
    case kDPXErrNotThisFormat: return "its magic number does not match: it is no DPX or Cineon file";
    case kQVErrEndOfFile: return "the file is cut short of its header";
    case kQVErrFileNotFound: return "the file is missing";
    case kQVErrNotAFile:
    case kQVErrPermission: return PLReadFailureReason(status);
    default: return "the file cannot be read";
  }
}

// A sequence frame's failure, with its file's path, in the reference.
QVMediaErr SequenceFailure(QVMediaFileRef* ref, const char* path, const char* reason, QVMediaErr err) {
  // A reason past the room left is cut; the path comes first, whole.
  if (std::snprintf(ref->frameFailure, sizeof ref->frameFailure, "%s: %s", path, reason) < 0) ref->frameFailure[0] = 0;
  return err;
}

QVMediaErr LoadSequenceFrame(QVMediaFileRef* ref, int64_t frame) {
  char path[1024];
  SequenceFramePath(ref->path, ref->digitPosition, ref->digitCount, ref->firstSequenceNumber + frame, path,
                    sizeof path);
  const uint32_t w = ref->nativeWidth, h = ref->nativeHeight;
  if (ref->flags & (kQVMediaDPX | kQVMediaCineon)) {
    // Every frame of a sequence must have the first frame's size: the
    // buffer was made for it.
    char reason[256];
    const QVMediaErr err = ReadFilmFrameFile(path, (ref->flags & kQVMediaCineon) != 0, w, h, ref->pixels,
                                             ref->rowBytes, &ref->perFrame.dpx, reason, sizeof reason);
    return err ? SequenceFailure(ref, path, reason, err) : err;
  }
  // A frame of the sequence that is gone, or is no longer a regular file, ends it.
  if (const QVStatus status = PLCheckRegularFile(path); status != kQVNoErr)
    return SequenceFailure(ref, path, FilmFailureReason(status), QVMediaErr_MediaTooShort);
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0, rowBytes = 0;
  const QVMediaErr read = (ref->flags & kQVMediaPictureFile) ? PictureFileRead(path, &pixels, &width, &height, &rowBytes)
                                                             : QVStillImport(path, &pixels, &width, &height, &rowBytes);
  if (read) {
    const char* why = (ref->flags & kQVMediaPictureFile) ? PictureFailureReason(read) : QVStillImportFailureReason();
    return SequenceFailure(ref, path, *why ? why : "it cannot be read as a picture", read);
  }
  if (width != w || height != h || rowBytes != ref->rowBytes) {
    delete[] pixels;
    char reason[256];
    std::snprintf(reason, sizeof reason, "its picture is %u x %u, the sequence's %u x %u", width, height, w, h);
    return SequenceFailure(ref, path, reason, QVMediaErr_FileNotFound);
  }
  delete[] ref->stillPixels;
  ref->stillPixels = ref->pixels = pixels;
  return QVMediaErr_NoErr;
}

}  // namespace

QVMediaErr media::ReadFilmFrameFile(const char* path, bool cineon, uint32_t width, uint32_t height, uint8_t* pixels,
                                    uint32_t rowBytes, DPXHeaderInfo* info, char* reason, size_t reasonSize) {
  auto fail = [&](QVMediaErr err, QVStatus status) {
    if (reason && reasonSize) std::snprintf(reason, reasonSize, "%s", FilmFailureReason(status));
    return err;
  };
  auto wrongSize = [&](uint32_t w, uint32_t h) {
    if (reason && reasonSize)
      std::snprintf(reason, reasonSize, "its picture is %u x %u, the sequence's %u x %u", w, h, width, height);
    return QVMediaErr_FileNotFound;
  };
  // A frame of the sequence that is gone, or is no longer a regular file, ends it.
  if (const QVStatus status = PLCheckRegularFile(path); status != kQVNoErr) return fail(QVMediaErr_MediaTooShort, status);
  if (cineon) {
    CineonHeaderInfo header;
    if (QVStatus status = CineonReadHeaderInfo(path, &header)) return fail(QVMediaErr_FileNotFound, status);
    if (header.width != width || header.height != height) return wrongSize(header.width, header.height);
    const QVStatus status = CineonReadImage(path, pixels, rowBytes, width, height, 16, false);
    return status ? fail(FilmReadError(status), status) : QVMediaErr_NoErr;
  }
  DPXHeaderInfo header;
  if (QVStatus status = DPXReadHeaderInfo(path, &header)) return fail(QVMediaErr_FileNotFound, status);
  if (header.width != width || header.height != height) return wrongSize(header.width, header.height);
  if (QVStatus status = DPXReadImage(path, pixels, rowBytes, width, height, 16, false))
    return fail(FilmReadError(status), status);
  if (info) *info = header;
  return QVMediaErr_NoErr;
}

namespace {

// The load itself, with the reference's lock held.
QVMediaErr LoadLocked(QVMediaFileRef* ref) {
  const int64_t frame = ref->currentFrame < 0 ? 0 : ref->currentFrame;
  ref->frameFailure[0] = 0;
  if (ref->flags & kQVMediaMovie) return LoadMovieFrame(ref, frame);
  if (ref->flags & kQVMediaSequence) return LoadSequenceFrame(ref, frame);
  return QVMediaErr_NoErr;
}

QVMediaErr CheckVideoRef(const QVMediaFileRef* ref) {
  if (QVMediaErr err = CheckRef(ref)) return err;
  if (ref->flags & kQVMediaAudio) return QVMediaErr_InvalidMediaFileRef;
  return QVMediaErr_NoErr;
}

}  // namespace

namespace {

// A DPX sequence's frame of filled 10-bit RGB read straight into a planar
// float frame of its own size, with the frame's header: the same floats as
// the read into the reference's 16-bit pixels and the transfer from them,
// in one pass, and the last load's failure cleared. False, the reference as
// it was, for any frame this does not read (the caller reads it the
// two-step way and reports what went wrong).
// The reference's pixels keep the frame read before: every use of them
// loads the current frame first.
bool ReadFilmFrameStraight(QVMediaFileRef* ref, FBFrameStruct* frame, DPXTenBitWords* words) {
  if (!(ref->flags & kQVMediaSequence) || !(ref->flags & kQVMediaDPX) || (ref->flags & kQVMediaCineon)) return false;
  if (frame->pixelFormat != kFBPixFormatPlanarFloat || frame->width != ref->nativeWidth ||
      frame->height != ref->nativeHeight)
    return false;
  const int64_t index = ref->currentFrame < 0 ? 0 : ref->currentFrame;
  char path[1024];
  SequenceFramePath(ref->path, ref->digitPosition, ref->digitCount, ref->firstSequenceNumber + index, path,
                    sizeof path);
  if (!PLPathExists(path) || PLPathIsFolder(path)) return false;
  // The pixels first: a file that is no DPX is refused there without an
  // alert, leaving the alert to the two-step read.
  DPXHeaderInfo header;
  if (DPXReadImagePlanarFloat(path, frame, words) != kQVNoErr || DPXReadHeaderInfo(path, &header) != kQVNoErr)
    return false;
  ref->perFrame.dpx = header;
  ref->frameFailure[0] = 0;  // a frame read: an earlier failure no longer stands
  return true;
}

}  // namespace

QVMediaErr QVMediaLoadFrame(QVMediaFileRef* ref) {
  if (QVMediaErr err = CheckVideoRef(ref)) return err;
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  return LoadLocked(ref);
}

QVMediaErr QVMediaFetchFrame(QVMediaFileRef* ref, FBFrameStruct* frame) {
  if (QVMediaErr err = CheckVideoRef(ref)) return err;
  if (!frame || !frame->baseAddr || frame->width == 0 || frame->height == 0) return QVMediaErr_ParameterError;
  if (!SupportedTarget(frame)) return QVMediaErr_ParameterError;
  if (QVFrameCacheFetch(ref, frame)) {
    // This frame was had: an earlier failure no longer stands. Only when the
    // lock is free at once; a cached frame never waits on a load.
    RefLock lock(ref, 0);
    if (lock.held()) ref->frameFailure[0] = 0;
    return QVMediaErr_NoErr;
  }
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  // The cache keeps the file's words, which the next fetch decodes again;
  // for a reference it never keeps, the file reads straight into the frame.
  DPXTenBitWords words;
  const bool cacheable = !(ref->flags & kQVMediaNotCacheable);
  if (ReadFilmFrameStraight(ref, frame, cacheable ? &words : nullptr))
    return cacheable ? QVFrameCacheAddWords(ref, frame, std::move(words)) : QVMediaErr_NoErr;
  if (QVMediaErr err = LoadLocked(ref)) return err;
  const Source source = SourceOf(ref);
  if (!source.pixels) return QVMediaErr_InvalidMediaFileRef;
  if (QVMediaErr err = Convert(source, frame, true)) return err;
  return QVFrameCacheAddFrame(ref, frame);
}

QVMediaErr QVMediaGetFrameFailure(QVMediaFileRef* ref, char* buffer, size_t length) {
  if (QVMediaErr err = CheckRef(ref)) return err;
  if (!buffer || length == 0) return QVMediaErr_ParameterError;
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  std::snprintf(buffer, length, "%s", ref->frameFailure);
  return QVMediaErr_NoErr;
}

QVMediaErr QVMediaDrawFrameToPixels(QVMediaFileRef* ref, uint8_t* pixels, int32_t width, int32_t height,
                                    int32_t rowBytes) {
  if (QVMediaErr err = CheckVideoRef(ref)) return err;
  if (!pixels || width <= 0 || height <= 0 || rowBytes < width * 4) return QVMediaErr_ParameterError;
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  if (QVMediaErr err = LoadLocked(ref)) return err;
  const Source source = SourceOf(ref);
  if (!source.pixels) return QVMediaErr_InvalidMediaFileRef;
  FBFrameStruct target{};
  target.width = uint32_t(width);
  target.height = uint32_t(height);
  target.rowBytes = uint32_t(rowBytes);
  target.pixelFormat = kFBPixFormat32ARGB;
  target.baseAddr = pixels;
  target.planeCount = 1;
  target.planeBytes = target.rowBytes * target.height;
  target.flags = kFBFlagNotOwned;
  // Drawn opaque: a picture holds premultiplied colour, these pixels straight.
  return Convert(source, &target, false);
}
