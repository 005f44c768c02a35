// Movie timing, timecode text and audio of media references.
#include "media/movie_timing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/media_internal.h"
#include "media/movie_reader.h"
#include "media/timecode_text.h"

namespace media {

// Maps frames per second to a whole rate and a drop flag. A non-integer rate within 0.07 of N ×
// 1000/1001 becomes N with drop set: 29.97 gives ceil 30, 30 × 0.999000999 = 29.97003, so rate 30,
// drop 1. Other fractions are rounded without the flag: 25.5 gives 26 × 0.999 ≈ 25.974, off by
// 0.47, so lround gives 26, drop 0.
void ClassifyRate(double f, uint32_t* rate, uint8_t* dropRate) {
  *rate = 0;
  *dropRate = 0;
  // NaN, infinity, zero, negative rates and rates above 1000 all leave rate and drop at 0.
  if (!std::isfinite(f) || f <= 0 || f > 1000) return;
  if (f == std::floor(f)) {
    *rate = uint32_t(f);
    return;
  }
  const double c = std::ceil(f);
  if (std::fabs(c * 0.999000999 - f) < 0.07) {
    *rate = uint32_t(c);
    *dropRate = 1;
  } else {
    *rate = uint32_t(std::lround(f));
  }
}

// The rate is the media time scale over the first sample's duration, so 30000 / 1001 classifies as
// 30 with drop. With no video or a zero field, r stays 1.0 and the result is rate 1, no drop.
void MovieRate(const QVMovie* movie, uint32_t* rate, uint8_t* dropRate) {
  const QVMovieInfo* info = QVMovieGetInfo(movie);
  double r = 1.0;
  if (info->hasVideo && info->firstSampleDuration > 0 && info->mediaTimeScale > 0)
    r = double(info->mediaTimeScale) / double(info->firstSampleDuration);
  ClassifyRate(r, rate, dropRate);
}

// Prefers the movie's sample count. Otherwise it derives the count from the duration: 10 s at rate
// 30 with drop is 10 × 30 × 1000 / 1001 = 299.7, which rounds to 300. It returns 0 when the
// duration is not positive or the rate is 0.
int64_t MovieFrameCount(const QVMovie* movie, uint32_t rate, uint8_t dropRate) {
  const QVMovieInfo* info = QVMovieGetInfo(movie);
  if (info->sampleCount > 0) return info->sampleCount;
  if (!(info->durationSeconds > 0) || rate == 0) return 0;
  // Rounded, so that whole frames of a 1000/1001 rate are not lost to truncation.
  return std::llround(info->durationSeconds * rate * 1000.0 / (dropRate ? 1001.0 : 1000.0));
}

// The video's rate times 100 as timecode text counts it.
int32_t TimecodeRate(const QVMediaFileRef* ref) {
  // Drop rates come out as the true rate: 30 gives 30 / 1.001 × 100 = 2997. Non-drop 25 gives
  // 2500.
  return ref->dropRate ? int32_t(std::lround(ref->rate / 1.001 * 100)) : int32_t(ref->rate * 100);
}

bool HasAudio(const QVMediaFileRef* ref) {
  // An audio ref always has audio. A movie counts only if it is open and has at least one sound
  // track.
  if (ref->flags & kQVMediaAudio) return true;
  return (ref->flags & kQVMediaMovie) && ref->movie && QVMovieGetInfo(ref->movie)->soundTrackCount > 0;
}

void AudioDescription(const QVMediaFileRef* ref, QVMediaAudioInfo* info) {
  *info = {};
  // WAVE refs copy their format fields directly. A format tag of 1 is the WAVE PCM tag.
  if (ref->flags & kQVMediaAudio) {
    info->sampleSize = ref->waveFormat.bitsPerSample;
    info->sampleRate = ref->waveFormat.sampleRate;
    info->channelCount = ref->waveFormat.channelCount;
    info->pcm = ref->waveFormat.formatTag == 1;
    return;
  }
  if (!ref->movie) return;
  const QVMovieInfo* movie = QVMovieGetInfo(ref->movie);
  // Channels are summed over all sound tracks, while sample size and rate come from the last
  // track. With no tracks the channel count stays 0. Movie audio is always reported as PCM.
  for (uint32_t i = 0; i < movie->soundTrackCount; ++i) {
    info->channelCount += movie->soundTracks[i].channelCount;
    info->sampleSize = movie->soundTracks[i].sampleSize;
    info->sampleRate = movie->soundTracks[i].sampleRate;
  }
  info->pcm = 1;
}

namespace {

// Turns every ';' in the text into ':' in place, so drop-frame text looks like non-drop text.
void ColonsOnly(char* text) {
  for (char* c = text; *c; ++c)
    if (*c == ';') *c = ':';
}

// Reads the header of sequence frame firstSequenceNumber + frame. It returns false when that
// file's header cannot be read.
bool DPXSequenceHeader(const QVMediaFileRef* ref, int64_t frame, DPXHeaderInfo* header) {
  char path[1024];
  SequenceFramePath(ref->path, ref->digitPosition, ref->digitCount, ref->firstSequenceNumber + frame, path,
                    sizeof path);
  return DPXReadHeaderInfo(path, header) == kQVNoErr;
}

// The timecode text of the current frame; *dropFrame says whether it counts
// drop-frame (the text shows colons all the same).
void MakeTimecodeText(QVMediaFileRef* ref, char* text, size_t size, uint32_t mode, bool* dropFrame) {
  text[0] = 0;
  *dropFrame = false;
  // A negative current frame is shown as frame 0.
  const int64_t frame = ref->currentFrame < 0 ? 0 : ref->currentFrame;
  if (mode == kQVTimecodeTextFrameCounter) {
    // Frame-counter mode pads both numbers to five digits, for example "00012/00240".
    std::snprintf(text, size, "%05lld/%05lld", static_cast<long long>(frame), static_cast<long long>(ref->lastFrame));
    return;
  }
  if ((ref->flags & kQVMediaMovie) && (ref->flags & kQVMediaHasTimecodeTrack) && ref->movie) {
    const QVMovieInfo* info = QVMovieGetInfo(ref->movie);
    QVMovieTimecodeState& state = ref->perFrame.movie;
    // The handler is looked up again on each call while the cached track is still negative.
    if (state.track < 0) state.track = QVMediaFindTimecodeHandler(ref->movie);
    state.flags = info->timecodeDrop ? 1 : 0;
    state.quanta = info->timecodeQuanta;
    // The counter is the track's start count plus the frame, in the track's own quanta.
    state.counter = info->timecodeStart + frame;
    // The track's own counting gives the digits; they are shown with colons
    // whatever the counting.
    FormatTimecodeText(state.counter, int32_t(state.quanta * 100), kTimecodeModeTimecode,
                       state.flags & 1 ? kTimecodeDropFrame : kTimecodeNonDrop, 0, 0, text, size);
    ColonsOnly(text);
    *dropFrame = (state.flags & 1) != 0;
    return;
  }
  // A DPX sequence shows each frame's own timecode, whatever rate its header
  // gives or leaves out. A frame whose header gives none is counted on from
  // the first frame's timecode at the sequence's rate; without that, from
  // 00:00:00:00, as other sequences are.
  int64_t start = 0;
  int32_t counting = kTimecodeNonDrop;
  DPXHeaderInfo header;
  if ((ref->flags & kQVMediaSequence) && (ref->flags & kQVMediaDPX)) {
    if (DPXSequenceHeader(ref, frame, &header) && header.timecode != kDPXNoTimecode) {
      DPXFormatTimecodeDigits(header.timecode, header.frameRate, text, size);
      *dropFrame = (header.timecode & kDPXTimecodeDropFrame) != 0;
      return;
    }
    // Frame 0 has already been tried above, so the first-frame fallback runs only for later
    // frames. start becomes the first frame's count at the ref's rate and counting.
    if (frame > 0 && DPXSequenceHeader(ref, 0, &header) && header.timecode != kDPXNoTimecode) {
      char first[16];
      DPXFormatTimecodeDigits(header.timecode, header.frameRate, first, sizeof first);
      counting = (header.timecode & kDPXTimecodeDropFrame) ? kTimecodeDropFrame : kTimecodeNonDrop;
      start = ParseTimecodeText(first, TimecodeRate(ref), kTimecodeModeTimecode, counting, 0, 0);
    }
  }
  // Movies without a timecode track, and sequences, count start + frame at the ref's rate.
  if (ref->flags & (kQVMediaMovie | kQVMediaSequence)) {
    FormatTimecodeText(start + frame, TimecodeRate(ref), kTimecodeModeTimecode, counting, 0, 0, text, size);
    ColonsOnly(text);
    *dropFrame = counting == kTimecodeDropFrame && text[0];
    return;
  }
  if ((ref->flags & kQVMediaAudio) && ref->waveFormat.sampleRate > 0) {
    // Samples since midnight as frames at 30 a second.
    const uint64_t sample = QVMediaWaveTimeReference(ref) + uint64_t(frame);
    // Whole seconds and the leftover samples are scaled separately. Example: at 48000 Hz, sample
    // 112000 is 2 × 30 + 16000 × 30 / 48000 = 70 frames, formatted at 3000, that is 30 a second.
    const int64_t video = int64_t(sample / ref->waveFormat.sampleRate * 30 +
                                  sample % ref->waveFormat.sampleRate * 30 / ref->waveFormat.sampleRate);
    FormatTimecodeText(video, 3000, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 0, text, size);
  }
}

}  // namespace

}  // namespace media

using namespace media;

// Only movie, sequence, DPX and Cineon refs report their rate. Any other valid ref gets 0 and 0
// with no error.
QVMediaErr QVMediaGetFrameRate(QVMediaFileRef* ref, uint32_t* rate, uint8_t* dropRate) {
  if (QVMediaErr err = CheckRef(ref)) return err;
  if (!rate || !dropRate) return QVMediaErr_ParameterError;
  // The ref's fields are read only while its lock is held. If the lock cannot be taken, the call
  // times out.
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  if (ref->flags & (kQVMediaMovie | kQVMediaSequence | kQVMediaDPX | kQVMediaCineon)) {
    *rate = ref->rate;
    *dropRate = ref->dropRate;
  } else {
    *rate = 0;
    *dropRate = 0;
  }
  return QVMediaErr_NoErr;
}

int32_t QVMediaFindTimecodeHandler(const QVMovie* movie) {
  if (!movie) return -1;
  // The handler is 0 when the movie has a timecode track, else -1, and -1 for a null movie.
  return QVMovieGetInfo(movie)->hasTimecodeTrack ? 0 : -1;
}

QVMediaErr QVMediaGetTimecodeText(QVMediaFileRef* ref, char* buffer, size_t length, uint32_t mode) {
  if (QVMediaErr err = CheckRef(ref)) return err;
  if (!buffer || length == 0) return QVMediaErr_ParameterError;
  // Cleared before locking, so a timeout or a ref that is not time-based returns empty text.
  buffer[0] = 0;
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  if (!(ref->flags & kQVMediaTimeBasedMask)) return QVMediaErr_NoErr;
  char text[64];
  bool dropFrame = false;
  // The text is built in a 64-byte local buffer first. It is then copied into the caller's buffer,
  // dropping leading spaces and tabs and truncating to length.
  MakeTimecodeText(ref, text, sizeof text, mode, &dropFrame);
  const char* start = text;
  while (*start == ' ' || *start == '\t') ++start;
  std::snprintf(buffer, length, "%s", start);
  return QVMediaErr_NoErr;
}

// Runs the same text building only for its drop-frame answer. It returns false for a bad ref, a
// lock timeout or a ref that is not time-based.
bool media::TimecodeCountsDropFrame(QVMediaFileRef* ref) {
  if (CheckRef(ref)) return false;
  RefLock lock(ref);
  if (!lock.held() || !(ref->flags & kQVMediaTimeBasedMask)) return false;
  char text[64];
  bool dropFrame = false;
  MakeTimecodeText(ref, text, sizeof text, 0, &dropFrame);
  return dropFrame;
}

bool QVMediaHasAudio(QVMediaFileRef* ref) {
  if (CheckRef(ref)) return false;
  RefLock lock(ref);
  return lock.held() && HasAudio(ref);
}

QVMediaErr QVMediaGetAudioInfo(QVMediaFileRef* ref, QVMediaAudioInfo* info) {
  if (QVMediaErr err = CheckRef(ref)) return err;
  if (!info) return QVMediaErr_ParameterError;
  RefLock lock(ref);
  if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
  if (!HasAudio(ref)) return QVMediaErr_MediaHasNoAudio;
  AudioDescription(ref, info);
  return QVMediaErr_NoErr;
}

// Reads eight bytes at offset 338 of the broadcast extension, least significant first. For
// example, bytes 00 77 01 00 00 00 00 00 give 96000.
uint64_t QVMediaWaveTimeReference(const QVMediaFileRef* ref) {
  const uint8_t* p = ref->broadcastExtension + 338;
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

QVMediaErr QVMediaAlignAudioByTimecode(QVMediaFileRef* video, QVMediaFileRef* audio, int64_t offset,
                                       int64_t* startSample) {
  // Both refs are checked before any lock is taken. Each call below takes and releases its own
  // lock.
  if (CheckRef(video) || CheckRef(audio)) return QVMediaErr_InvalidMediaFileRef;
  if (!QVMediaHasAudio(audio)) return QVMediaErr_MediaHasNoAudio;
  if (!startSample) return QVMediaErr_ParameterError;
  QVMediaAudioInfo sound;
  if (QVMediaErr err = QVMediaGetAudioInfo(audio, &sound)) return err;
  int64_t saved = 0;
  // The video's current frame is saved because frame 0 is selected to read its timecode.
  if (QVMediaErr err = QVMediaGetCurrentFrame(video, &saved)) return err;
  char text[32] = {};
  // An error from selecting frame 0 or from reading the text is kept in read. It is returned only
  // after the current frame is restored.
  QVMediaErr read = QVMediaSetCurrentFrame(video, 0);
  if (!read) read = QVMediaGetTimecodeText(video, text, sizeof text, kTimecodeModeTimecode);
  // The first frame's digits count as the clip counts them: drop-frame
  // digits read as non-drop would place the sound 3.6 s late an hour in.
  const bool dropFrame = !read && TimecodeCountsDropFrame(video);
  {
    RefLock lock(video);
    if (!lock.held()) return QVMediaErr_TimedOutWaitingForMedia;
    // Restored even when the read failed, so the caller's position never changes.
    video->currentFrame = saved;
  }
  if (read) return read;
  const int32_t rate = TimecodeRate(video);
  const int64_t first =
      ParseTimecodeText(text, rate, kTimecodeModeTimecode, dropFrame ? kTimecodeDropFrame : kTimecodeNonDrop, 0, 0);
  const double r = sound.sampleRate, v = video->rate, f = video->dropRate ? 1.001 : 1.0;
  const uint64_t reference = (audio->flags & kQVMediaAudio) ? QVMediaWaveTimeReference(audio) : 0;
  // Each unit of offset adds a quarter second of samples. The audio's own time reference is
  // subtracted.
  double start = r * 0.25 * double(offset) - double(reference);
  // First-frame count to seconds at the nominal rate, stretched by 1.001 for drop rates. For
  // example, 108000 frames at 30 with drop and 48000 Hz give 3600 × 48000 × 1.001 = 172,972,800
  // samples. With a zero video rate, the timecode is ignored.
  if (v > 0) start += double(first) / v * r * f;
  *startSample = int64_t(std::llround(start));
  return QVMediaErr_NoErr;
}
