// Timecode text. A timecode is 11 characters "hh:mm:ss:ff" (';' in every
// separator place for drop-frame counting) plus its terminator.
//
// Non-drop counting divides the frame by the frames of ten hours, an hour,
// ten minutes, a minute, ten seconds and a second in turn. The families of
// 29.97, 23.976 and 59.94 (with their whole twins 30, 24 and 60; 23.976 also
// as 2397) count at their whole rate; any other rate r (times 100) uses
// r x 360, r x 36, r x 6, r x 60 / 100, r / 10 and r / 100 frames for those
// digits.
//
// Drop-frame counting skips frame numbers at the start of every minute
// except each tenth: two at 29.97 and 23.976, four at 59.94. The frame is
// first turned into the count of frame numbers that would have been used at
// the whole rate, then written as non-drop at that rate; frame 1,798 at 29.97
// is "00;00;59;28" and frame 1,800 is "00;01;00;02".
//
// Reading is the same rule run backwards, for every rate and counting: the
// digits times the weights the writing divided by, less the numbers a
// drop-frame count skipped, so that every text made reads back as the frame
// it was made from.
#include "media/timecode_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

struct RateFamily {
  int32_t rates[3];      // the fractional rate (as it is rounded and cut) and its whole twin
  int64_t wholeRate;     // frames per second counted
  int64_t dropPerMinute; // frame numbers skipped per minute in drop-frame counting
};

const RateFamily kFamilies[] = {
    {{2997, 3000, 3000}, 30, 2},
    {{2398, 2397, 2400}, 24, 2},
    {{5994, 6000, 6000}, 60, 4},
};

const RateFamily* FamilyOf(int32_t rate) {
  for (const RateFamily& f : kFamilies)
    for (int32_t r : f.rates)
      if (rate == r) return &f;
  return nullptr;
}

// The frames each digit of a timecode stands for at a rate: ten hours, an
// hour, ten minutes, a minute, ten seconds, a second (frames count one each).
struct DigitWeights {
  int64_t tenHours, hour, tenMinutes, minute, tenSeconds, second;
};

DigitWeights WeightsOf(int32_t rate, const RateFamily* family) {
  if (family) {
    const int64_t second = family->wholeRate;
    return {36000 * second, 3600 * second, 600 * second, 60 * second, 10 * second, second};
  }
  return {int64_t(rate) * 360, int64_t(rate) * 36, int64_t(rate) * 6, int64_t(rate) * 60 / 100, rate / 10, rate / 100};
}

// The frame numbers a drop-frame count skips up to frame.
int64_t DroppedNumbers(const RateFamily& f, int64_t frame) {
  const int64_t minute = 60 * f.wholeRate - f.dropPerMinute;
  const int64_t tenMinutes = 600 * f.wholeRate - 9 * f.dropPerMinute;
  const int64_t blocks = frame / tenMinutes;
  const int64_t rest = frame % tenMinutes;
  int64_t dropped = 9 * f.dropPerMinute * blocks;
  if (rest >= f.dropPerMinute) dropped += f.dropPerMinute * ((rest - f.dropPerMinute) / minute);
  return dropped;
}

void PutTwoDigits(char* at, int64_t value) {
  at[0] = char('0' + (value / 10) % 10);
  at[1] = char('0' + value % 10);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void FormatTimecodeText(int64_t frame, int32_t rate, int32_t mode, int32_t counting, int64_t offset,
                        int32_t framesPerFoot, char* buffer, size_t length) {
  if (!buffer || length == 0) return;
  buffer[0] = 0;
  switch (mode) {
    case kTimecodeModeFrameNumber: {
      int64_t shown;
      if (__builtin_add_overflow(frame, offset, &shown)) return;
      std::snprintf(buffer, length, "%05lld", static_cast<long long>(shown));
      return;
    }
    case kTimecodeModeTimecode:
    case kTimecodeModeTimecode1: {
      if (length < 12 || rate < 100 || frame < 0) return;
      const RateFamily* family = FamilyOf(rate);
      const bool drop = family && counting == kTimecodeDropFrame;
      int64_t count = frame;
      if (drop && __builtin_add_overflow(count, DroppedNumbers(*family, frame), &count)) return;
      const DigitWeights w = WeightsOf(rate, family);
      const int64_t hours = count / w.hour;
      count %= w.hour;
      const int64_t minutes = (count / w.tenMinutes) * 10 + (count % w.tenMinutes) / w.minute;
      count = (count % w.tenMinutes) % w.minute;
      const int64_t seconds = (count / w.tenSeconds) * 10 + (count % w.tenSeconds) / w.second;
      const int64_t frames = (count % w.tenSeconds) % w.second;
      const char separator = drop ? ';' : ':';
      PutTwoDigits(buffer + 0, hours);
      PutTwoDigits(buffer + 3, minutes);
      PutTwoDigits(buffer + 6, seconds);
      PutTwoDigits(buffer + 9, frames);
      buffer[2] = buffer[5] = buffer[8] = separator;
      buffer[11] = 0;
      return;
    }
    case kTimecodeModeFeetAndFrames: {
      int64_t shown;
      if (framesPerFoot <= 0 || __builtin_add_overflow(frame, offset, &shown)) return;
      std::snprintf(buffer, length, "%04lld+%02lld", static_cast<long long>(shown / framesPerFoot),
                    static_cast<long long>(shown % framesPerFoot));
      return;
    }
    default:
      return;
  }
}

namespace {

// Reads an optionally signed whole number after leading blanks; the text
// from there on is returned through end. False when no digits come.
bool ReadNumber(const char* text, const char* limit, int64_t* value, const char** end) {
  while (text < limit && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')) ++text;
  if (text < limit && *text == '+') ++text;
  auto [p, ec] = std::from_chars(text, limit, *value);
  if (ec != std::errc()) return false;
  *end = p;
  return true;
}

}  // namespace

int64_t ParseTimecodeText(const char* text, int32_t rate, int32_t mode, int32_t counting, int32_t framesPerFoot,
                          int64_t base) {
  if (!text) return base;
  const char* limit = text + std::strlen(text);
  switch (mode) {
    case kTimecodeModeFrameNumber: {
      int64_t frames = 0;
      const char* end = nullptr;
      int64_t total;
      if (!ReadNumber(text, limit, &frames, &end) || __builtin_add_overflow(base, frames, &total)) return base;
      return total;
    }
    case kTimecodeModeTimecode:
    case kTimecodeModeTimecode1: {
      if (rate <= 99) return 0;
      if (limit - text < 11) return base;
      static const int kDigitAt[8] = {0, 1, 3, 4, 6, 7, 9, 10};
      int64_t d[11] = {};
      for (int at : kDigitAt) {
        if (!IsDigit(text[at])) return base;
        d[at] = text[at] - '0';
      }
      const RateFamily* family = FamilyOf(rate);
      const DigitWeights w = WeightsOf(rate, family);
      int64_t frames = d[0] * w.tenHours + d[1] * w.hour + d[3] * w.tenMinutes + d[4] * w.minute +
                       d[6] * w.tenSeconds + d[7] * w.second + d[9] * 10 + d[10];
      if (family && counting == kTimecodeDropFrame) {
        const int64_t minutes = (d[0] * 10 + d[1]) * 60 + d[3] * 10 + d[4];
        frames -= family->dropPerMinute * (minutes - minutes / 10);
      }
      int64_t total;
      return __builtin_add_overflow(base, frames, &total) ? base : total;
    }
    case kTimecodeModeFeetAndFrames: {
      if (framesPerFoot <= 0) return base;
      int64_t feet = 0, frames = 0, total = 0;
      const char* end = nullptr;
      if (!ReadNumber(text, limit, &feet, &end) || end >= limit || *end != '+') return base;
      if (!ReadNumber(end + 1, limit, &frames, &end)) return base;
      if (__builtin_mul_overflow(feet, int64_t(framesPerFoot), &total) || __builtin_add_overflow(total, frames, &total) ||
          __builtin_add_overflow(total, base, &total))
        return base;
      return total;
    }
    default:
      return base;
  }
}
