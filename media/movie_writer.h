// Writing movies through FFmpeg's libraries: a QuickTime movie (or an MP4
// file) with one video track in MJPEG, ProRes 422, H.264, PNG or
// uncompressed RGB, an optional timecode track starting at a given frame
// counter, and optional audio copied from another file and trimmed to the
// video's length, or a silent sound track as long as the video.
//
// The movie is written to a new temporary file beside its final name and
// renamed over it only by QVMovieWriterFinish, once every byte is written
// and synchronised; abandoning a writer (or any failure) removes the
// temporary file, so no half-written movie is ever left under the name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame_buffer.h"
#include "media/media_errors.h"

struct QVMovieWriter;
// One picture in the encoder's own layout, filled on one thread and encoded
// on another.
struct QVMovieWriterPicture;

// Pixel layouts accepted by QVMovieWriterAddFrame.
enum QVMovieWriterPixels : uint32_t {
  kQVMovieWriterBGRA8 = 1,   // bytes B, G, R, A
  kQVMovieWriterRGBA16 = 2,  // u16 R, G, B, A in the machine's order, full scale 65535
};

struct QVMovieWriterSettings {
  uint32_t width, height;
  int32_t rateNumerator, rateDenominator;  // frames per second as a fraction: 30000 / 1001 for 29.97
  uint32_t codec;            // 'jpeg' MJPEG, 'apcn' ProRes 422, 'avc1' H.264, 'png ' PNG, 'raw ' RGB
  uint32_t quality;          // spatial quality 0 to 1,023 (0: the codec's default)
  int64_t averageBitRate;    // bits per second; 0: the codec's default
  int32_t keyFrameInterval;  // 0: the codec's default
  int32_t threads;           // encoder threads; 0: the libraries choose
  bool mp4;                  // an MP4 file (audio as AAC) instead of a QuickTime movie (audio as PCM,
                             // 24 or 32 bits for integer sound that deep, else 16)
  // The timecode track: its first frame's counter at timecodeRate (rate x 100, 2997 for 29.97).
  bool timecode;
  int64_t timecodeStart;
  int32_t timecodeRate;
  bool timecodeDrop;
  // Audio: the file to copy it from (null: none), and where in that file
  // (seconds) the movie's first frame lies.
  const char* audioPath;
  double audioStartSeconds;
  // The finished file's permission bits, less the file-creation mask; 0: 0666.
  uint32_t fileMode;
  // Without an audio file: a silent mono sound track at this rate (hertz),
  // as long as the video; 0 for none.
  int32_t silentSoundRate;
};

// 0, 1008 when the codec is not offered, 1006 for bad settings, 1005, or
// 1029 when the file cannot be made; then *ioStatus, when given, has the
// status of the call that failed to make or write it (-34 for a full disk,
// -43 for a folder that is not there), else 0.
QVMediaErr QVMovieWriterOpen(const char* path, const QVMovieWriterSettings* settings, QVMovieWriter** out,
                             QVStatus* ioStatus = nullptr);
// Whether the codec cannot take pictures of the settings' size (4:2:0
// needs an even width and height, 4:2:2 an even width), for which
// QVMovieWriterOpen gives 1006: then text has the reason in words, naming
// the codec, the size and what can be written instead.
bool QVMovieWriterSizeRefusal(const QVMovieWriterSettings* settings, char* text, size_t size);
// Encodes one frame at the writer's size; 1029 when the write fails.
QVMediaErr QVMovieWriterAddFrame(QVMovieWriter* writer, const void* pixels, uint32_t rowBytes,
                                 QVMovieWriterPixels layout);
// A picture at the writer's size and layout; 1005 when there is no memory.
QVMediaErr QVMovieWriterNewPicture(const QVMovieWriter* writer, QVMovieWriterPicture** out);
// 16-bit R, G, B, A pixels (kQVMovieWriterRGBA16) at the writer's size into
// the picture, in row bands over the task pool: the bytes QVMovieWriterAddFrame
// would encode, except 4:2:0 chroma beside a band's edge. Safe while the writer encodes another picture; one thread
// fills pictures at a time.
QVMediaErr QVMovieWriterFillPicture(QVMovieWriter* writer, QVMovieWriterPicture* picture, const uint16_t* pixels,
                                    uint32_t rowBytes);
// A planar float frame (kFBPixFormatPlanarFloat: R, G, B planes, 0 to 1 in
// range, others clamped, NaN as 0) at the writer's size into the picture,
// in row bands over the task pool, each code the nearest to the standard
// conversion of the floats (yuv_from_planes.cpp). 1006 for a frame of
// another size or layout. Safe while the writer encodes another picture;
// one thread fills pictures at a time.
QVMediaErr QVMovieWriterFillPictureFromPlanes(QVMovieWriter* writer, QVMovieWriterPicture* picture,
                                              const FBFrameStruct* frame);
// The same on the calling thread alone, leaving the task pool to other
// work: the same bytes.
QVMediaErr QVMovieWriterFillPictureFromPlanesOnCaller(QVMovieWriter* writer, QVMovieWriterPicture* picture,
                                                      const FBFrameStruct* frame);
// Runs part(work, k, parts) once for every k below parts, on any threads,
// and returns when all have run.
using QVMovieWriterPart = void (*)(void* work, uint32_t k, uint32_t parts);
using QVMovieWriterRunParts = void (*)(void* runner, QVMovieWriterPart part, void* work, uint32_t parts);
// The same with the bands run by `run` (given `runner`): the same bytes
// whichever threads run them.
QVMediaErr QVMovieWriterFillPictureFromPlanesBy(QVMovieWriter* writer, QVMovieWriterPicture* picture,
                                                const FBFrameStruct* frame, QVMovieWriterRunParts run, void* runner);
// Encodes a filled picture as the next frame; 1029 when the write fails.
QVMediaErr QVMovieWriterAddPicture(QVMovieWriter* writer, QVMovieWriterPicture* picture);
// Null does nothing.
void QVMovieWriterFreePicture(QVMovieWriterPicture* picture);
// Frames added so far.
int64_t QVMovieWriterFrameCount(const QVMovieWriter* writer);
// Flushes the encoder, writes the audio, the index and renames the movie
// into place; frees the writer whatever the result.
QVMediaErr QVMovieWriterFinish(QVMovieWriter* writer, QVStatus* ioStatus = nullptr);
// Removes the temporary file and frees the writer. Null does nothing.
void QVMovieWriterAbandon(QVMovieWriter* writer);
// The status of the first write into the movie's file that failed (-34 for
// a full disk), 0 while none has; QVMovieWriterFinish gives it in *ioStatus
// when it fails.
QVStatus QVMovieWriterIOStatus(const QVMovieWriter* writer);
// The encoder name the codec type is written with ("mjpeg", "prores_ks", "libx264", "png",
// "rawvideo"); empty for a codec type the writer does not offer.
const char* QVMovieWriterEncoderName(uint32_t codec);
