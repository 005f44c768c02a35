// Movies through FFmpeg's libraries: open, the movie box, time scales, the
// first video track and its codec, the timecode track's start, the sound
// tracks, and frames decoded to 'BGRA' pixels at a chosen size.
#pragma once

#include <cstdint>

#include "media/media_errors.h"

struct QVMovie;

enum QVMovieOpenResult {
  kQVMovieOpened = 0,
  kQVMovieNotAMovie = 1,   // the file holds no movie the libraries know: try the next kinds
  kQVMovieOpenFailed = 2,  // a movie that cannot be read, or no file
};

constexpr uint32_t kQVMovieMaxSoundTracks = 16;

struct QVMovieSoundTrack {
  uint32_t channelCount;
  uint32_t sampleRate;
  uint32_t sampleSize;  // bits per sample, 16 when the codec does not say
};

struct QVMovieInfo {
  uint32_t boxWidth, boxHeight;  // the picture's size, square pixels
  bool hasVideo;
  // The video track's frame rate as units per second over units per sample
  // (30000 / 1001 for 29.97); 0 / 0 when the file does not say.
  int64_t mediaTimeScale;
  int64_t firstSampleDuration;
  double durationSeconds;       // of the video track
  int64_t sampleCount;          // video samples, 0 when the file does not say
  char codecName[64];
  bool hasTimecodeTrack;
  int64_t timecodeStart;   // frame counter of the first frame
  uint32_t timecodeQuanta; // whole frames per second the timecode counts
  bool timecodeDrop;
  uint32_t soundTrackCount;
  QVMovieSoundTrack soundTracks[kQVMovieMaxSoundTracks];
};

// A movie whose picture is past the picture budget (picture_budget.h) is
// refused (kQVMovieOpenFailed) before any of its frames is decoded.
QVMovieOpenResult QVMovieOpen(const char* path, QVMovie** out);
// Why the last QVMovieOpen of this thread failed, in words, when it knows
// more than its result says ("the picture is 16000 x 16000 pixels, past the
// limit ..."); else empty.
const char* QVMovieOpenFailureReason();
void QVMovieClose(QVMovie* movie);
const QVMovieInfo* QVMovieGetInfo(const QVMovie* movie);
// Decodes video frame `frame` (0 the first) and scales it into pixels
// ('BGRA', width x height, rows rowBytes apart). Seeks only when the frame
// is not the one after the last decoded. False when the frame cannot be had.
bool QVMovieDecodeFrame(QVMovie* movie, int64_t frame, uint8_t* pixels, uint32_t rowBytes, uint32_t width,
                        uint32_t height);

// Still images (PNG, JPEG, TIFF, BMP, Targa, OpenEXR, SGI, ... as the
// libraries offer): 0 with a new 'BGRA' buffer (free with delete[]),
// 1001 when the file cannot be read, 1004 when no library knows its format.
QVMediaErr QVStillImport(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* rowBytes);
// Why the last QVStillImport of this thread failed, in words ("a tile or
// strip of the TIFF file is damaged or cut short"); empty when its code says
// all that is known.
const char* QVStillImportFailureReason();
