// The DPX frame writer of output jobs.
#include "media/dpx_frame_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "media/media_internal.h"
#include "media/movie_timing.h"
#include "media/timecode_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when format has exactly one conversion, an integer one (d, i or u
// with flags, width and the l, ll or j length only), and no other '%' but "%%".
bool OneIntegerConversion(const char* format) {
  // Each '%' begins either an escaped "%%", which is skipped in one step, or a conversion. For a
  // conversion, its flags, width and up to two 'l's are passed over before the letter is checked.
  // For example, "f_%05lld.dpx" counts one conversion, and "f_%s" returns false at once.
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p == '0' || *p == '-' || *p == '+' || *p == ' ') ++p;
    while (IsDigit(*p)) ++p;
    int longs = 0;
    while (*p == 'l') {
      ++p;
      ++longs;
    }
    if (longs > 2 || !(*p == 'd' || *p == 'i' || *p == 'u')) return false;
    ++conversions;
  }
  // A format with no conversion or with two is refused, so the single number passed to snprintf
  // always has exactly one place to go.
  return conversions == 1;
}

// Formats the one integer conversion with a long long argument, whatever
// length the format gives it.
bool FormatName(const char* format, int64_t number, char* out, size_t size) {
  if (!OneIntegerConversion(format)) return false;
  char normalized[512];
  size_t o = 0;
  // Copies the format while rewriting each conversion's length as "ll" so that it matches the long
  // long argument. Any 'l's already there are dropped first. For example, "%07d" becomes "%07lld"
  // and "%ld" becomes "%lld".
  for (const char* p = format; *p && o + 4 < sizeof normalized; ++p) {
    normalized[o++] = *p;
    if (*p != '%') continue;
    if (p[1] == '%') {
      normalized[o++] = *++p;
      continue;
    }
    while (p[1] && !(p[1] == 'd' || p[1] == 'i' || p[1] == 'u' || p[1] == 'l')) normalized[o++] = *++p;
    while (p[1] == 'l') ++p;
    normalized[o++] = 'l';
    normalized[o++] = 'l';
  }
  normalized[o] = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(out, size, normalized, static_cast<long long>(number));
#pragma GCC diagnostic pop
  // snprintf returns the length it wanted, so an empty name or one that did not fit in size bytes
  // fails instead of being cut short.
  return n > 0 && size_t(n) < size;
}

// The local date and time into a header field of the record: the field is
// zero when given, and a 24-character text ("...+0530") fills it whole.
void PutDateTime(int64_t unixSeconds, char* field, size_t size) {
  char text[64];
  DPXFormatDateTime(unixSeconds, text, sizeof text);
  // At most size bytes are copied and no terminator is added, because the field is fixed-width
  // text. Shorter text leaves the caller's zeros after it.
  std::memcpy(field, text, strnlen(text, size));
}

}  // namespace

void DPXTimeZoneDesignator(long offsetSeconds, char* out, size_t size) {
  // For example, -12600 seconds gives a magnitude of 12600, so hours 3 and minutes 30 give
  // "-0330". 3600 seconds gives "+01".
  const char sign = offsetSeconds < 0 ? '-' : '+';
  const long magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  const long hours = magnitude / 3600, minutes = magnitude % 3600 / 60;
  if (minutes == 0) std::snprintf(out, size, "%c%.2ld", sign, hours);
  else std::snprintf(out, size, "%c%.2ld%.2ld", sign, hours, minutes);
}

void DPXFormatDateTime(int64_t unixSeconds, char* out, size_t size) {
  const time_t t = time_t(unixSeconds);
  struct tm local;
  // When the time cannot be converted, out is left empty (if it has room) rather than holding
  // stale text.
  if (!localtime_r(&t, &local)) {
    if (size) out[0] = 0;
    return;
  }
  char zone[16];
  DPXTimeZoneDesignator(local.tm_gmtoff, zone, sizeof zone);
  std::snprintf(out, size, "%04ld-%02d-%02dT%02d:%02d:%02ld%s", long(local.tm_year) + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, long(local.tm_sec), zone);
}

namespace {

// These are the digit positions in "hh:mm:ss:ff". Positions 2, 5 and 8 are separators and are
// never checked, so ';' is accepted there too.
constexpr int kTimecodeDigitAt[8] = {0, 1, 3, 4, 6, 7, 9, 10};

}  // namespace

bool DPXIsTimecodeText(const char* text) {
  // Text shorter than 11 characters is refused before any digit is indexed.
  if (!text || std::strlen(text) < 11) return false;
  for (int at : kTimecodeDigitAt)
    if (!IsDigit(text[at])) return false;
  return true;
}

uint32_t DPXTimecodeToBCD(const char* text, double frameRate) {
  if (!DPXIsTimecodeText(text)) return 0;
  uint32_t bcd = 0;
  // Hours, minutes and seconds each become two BCD nibbles. The frame byte is then shifted in
  // below them, leaving the hour tens in bits 28-31.
  for (int i = 0; i < 6; ++i) bcd = bcd << 4 | uint32_t(text[kTimecodeDigitAt[i]] - '0');
  const uint32_t frame = uint32_t(text[9] - '0') * 10 + uint32_t(text[10] - '0');
  const uint32_t pairFlag = DPXTimecodePairFlag(frameRate);
  // At 59.94 frames a second, frame 59 is stored as pair 29 (0x29) with the pair flag set because
  // 59 is odd. At 25 frames a second, frame 24 stays 0x24.
  const uint32_t digits = pairFlag ? frame / 2 : frame;
  bcd = bcd << 8 | (digits / 10) << 4 | digits % 10;
  if (pairFlag && frame % 2) bcd |= pairFlag;
  return bcd;
}

QVStatus QVMediaWriteDPXFrame(int64_t frameNumber, QVMediaFileRef* source, const FBFrameStruct* frame,
                              const char* folder, const char* nameFormat, const QVDPXWriteSettings* settings,
                              int folderFd) {
  if (!frame || !folder || !nameFormat || !settings) return kQVErrParam;
  char name[256];
  // The frame number fills the name. A format OneIntegerConversion refuses, or a name that does
  // not fit in 256 bytes, stops here before any allocation.
  if (!FormatName(nameFormat, frameNumber, name, sizeof name)) return kQVErrParam;
  DPXHeaderInfo* info = static_cast<DPXHeaderInfo*>(std::calloc(1, sizeof(DPXHeaderInfo)));
  if (!info) return kQVNoErr;
  info->width = frame->width;
  info->height = frame->height;
  info->elementCount = 1;
  std::snprintf(info->creator, sizeof info->creator, "Quorvane Velmora");
  std::snprintf(info->projectName, sizeof info->projectName, "%s", settings->projectName);
  std::snprintf(info->rights, sizeof info->rights, "%s", settings->rights);
  // The creation time is the current time, written whether or not a source is given.
  PutDateTime(int64_t(std::time(nullptr)), info->creationTime, sizeof info->creationTime);
  if (QVMediaIsValidRef(source)) {
    double created = 0;
    if (QVMediaGetFileDates(source, &created) == QVMediaErr_NoErr)
      PutDateTime(int64_t(created + 978307200.0), info->sourceDate, sizeof info->sourceDate);
    uint32_t rate = 0;
    uint8_t drop = 0;
    if (QVMediaGetFrameRate(source, &rate, &drop) == QVMediaErr_NoErr)
      info->frameRate = drop ? float(rate / 1.001) : float(rate);
    char timecode[32];
    if (QVMediaGetTimecodeText(source, timecode, sizeof timecode, 0) == QVMediaErr_NoErr &&
        DPXIsTimecodeText(timecode)) {
      // frameRate is filled in before this call because DPXTimecodeToBCD chooses the pair flag
      // from it.
      info->timecode = DPXTimecodeToBCD(timecode, info->frameRate);
      if (media::TimecodeCountsDropFrame(source)) info->timecode |= kDPXTimecodeDropFrame;
    } else {
      // A source without a timecode of its own: the frames count from
      // 00:00:00:00 at its rate, so each file still carries its own.
      FormatTimecodeText(frameNumber, int32_t(rate > 0 ? rate : 24) * 100, kTimecodeModeTimecode, kTimecodeNonDrop,
                         0, 0, timecode, sizeof timecode);
      info->timecode = DPXTimecodeToBCD(timecode, info->frameRate);
    }
  } else if (settings->clipTimecodeRate100 > 0) {
    // Without a source, the clip timing from the settings applies only when a timecode rate is
    // given.
    info->frameRate = settings->clipRate;
    char timecode[32];
    // The clip's frame 0 is clipTimecodeStart, so frame n is counted as start + n.
    FormatTimecodeText(settings->clipTimecodeStart + frameNumber, settings->clipTimecodeRate100, kTimecodeModeTimecode,
                       settings->clipTimecodeDrop ? kTimecodeDropFrame : kTimecodeNonDrop, 0, 0, timecode,
                       sizeof timecode);
    info->timecode = DPXTimecodeToBCD(timecode, info->frameRate);
    // Drop-frame counting (its text written with ';') is flagged in the
    // word, where the peers read it.
    if (timecode[2] == ';') info->timecode |= kDPXTimecodeDropFrame;
  }
  // Frame numbers outside 0 to 0xFFFFFFFE are written as all ones, since the field holds only 32
  // bits.
  info->framePosition = frameNumber >= 0 && frameNumber <= 0xFFFFFFFE ? uint32_t(frameNumber) : 0xFFFFFFFFu;
  const QVStatus err = DPXCreateFile(folder, name, info, frame, &settings->pixels, folderFd);
  // info is freed whatever DPXCreateFile returns, and its status is passed on unchanged.
  std::free(info);
  return err;
}
