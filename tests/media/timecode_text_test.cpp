/*
 * Checks FormatTimecodeText and ParseTimecodeText against each other and against fixed texts.
 * Frame counts are written as timecode, as plain frame numbers or as feet and frames, at every
 * rate family the code accepts. Formatting leaves empty text whenever it refuses. Parsing adds the
 * result to a base, and most unreadable texts give back that base unchanged. A parameterized suite
 * then formats and reads back every frame of a 24-hour day.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "media/timecode_text.h"

namespace {

// Returns whatever FormatTimecodeText leaves in a 32-byte buffer; length may be passed smaller
// than 32 to test a short buffer, but never larger, since the buffer is fixed.
std::string Format(int64_t frame, int32_t rate, int32_t mode = kTimecodeModeTimecode,
                   int32_t counting = kTimecodeNonDrop, int64_t offset = 0, int32_t perFoot = 0, size_t length = 32) {
  char buffer[32];
  // A call that wrote nothing would leave text beginning with 'x', so the expected "" results show
  // the function cleared the text rather than skipping it.
  buffer[0] = 'x';
  FormatTimecodeText(frame, rate, mode, counting, offset, perFoot, buffer, length);
  return buffer;
}

struct FormatCase {
  int64_t frame;
  int32_t rate;
  int32_t counting;
  const char* text;
};

// At 29.97 drop-frame, frames ;00 and ;01 are skipped at the start of each minute except every
// tenth, so frame 1800 reads 00;01;00;02, ten minutes is 17982 frames and an hour 107892. At
// 59.94, four labels are skipped (3600 reads 00;01;00;04), and at 23.98 two are. Counting past a
// day gives 24:00:00:01 rather than wrapping.
TEST(TimecodeText, FormatsTimecodeInEveryRateFamily) {
  const FormatCase cases[] = {
      {0, 2997, kTimecodeDropFrame, "00;00;00;00"},
      {1798, 2997, kTimecodeDropFrame, "00;00;59;28"},
      {1799, 2997, kTimecodeDropFrame, "00;00;59;29"},
      {1800, 2997, kTimecodeDropFrame, "00;01;00;02"},
      {17982, 2997, kTimecodeDropFrame, "00;10;00;00"},
      {17981, 2997, kTimecodeDropFrame, "00;09;59;29"},
      {107892, 2997, kTimecodeDropFrame, "01;00;00;00"},
      {107892, 3000, kTimecodeDropFrame, "01;00;00;00"},
      {108000, 3000, kTimecodeNonDrop, "01:00:00:00"},
      {108000, 2997, kTimecodeNonDrop, "01:00:00:00"},
      {1438, 2398, kTimecodeDropFrame, "00;00;59;22"},
      {1440, 2398, kTimecodeDropFrame, "00;01;00;02"},
      {86400, 2400, kTimecodeNonDrop, "01:00:00:00"},
      {3596, 5994, kTimecodeDropFrame, "00;00;59;56"},
      {3600, 5994, kTimecodeDropFrame, "00;01;00;04"},
      {215784, 5994, kTimecodeDropFrame, "01;00;00;00"},
      {90000, 2500, kTimecodeNonDrop, "01:00:00:00"},
      {90000, 2500, kTimecodeDropFrame, "01:00:00:00"},  // no drop-frame counting at 25
      {1249, 2500, kTimecodeNonDrop, "00:00:49:24"},
      {24 * 3600 * 25 + 1, 2500, kTimecodeNonDrop, "24:00:00:01"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(Format(c.frame, c.rate, kTimecodeModeTimecode, c.counting), c.text)
        << "frame " << c.frame << " rate " << c.rate << " counting " << c.counting;
  // kTimecodeModeTimecode1 formats this drop-frame frame the same as kTimecodeModeTimecode.
  EXPECT_EQ(Format(1800, 2997, kTimecodeModeTimecode1, kTimecodeDropFrame), "00;01;00;02");
}

// Frame numbers add the offset and pad to five digits (42 + 8 gives 00050) but are never cut
// short. At 16 frames a foot, 197 is 12 feet and 5 frames, and 190 plus an offset of 7 lands on
// the same 197.
TEST(TimecodeText, FormatsFrameNumbersAndFeet) {
  EXPECT_EQ(Format(42, 2500, kTimecodeModeFrameNumber, kTimecodeNonDrop, 8), "00050");
  EXPECT_EQ(Format(123456, 2500, kTimecodeModeFrameNumber), "123456");
  EXPECT_EQ(Format(197, 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 0, 16), "0012+05");
  EXPECT_EQ(Format(190, 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 7, 16), "0012+05");
}

TEST(TimecodeText, LeavesTheTextEmptyWhenItCannotBeMade) {
  // Timecode text is 11 characters plus the terminator, so an 11-byte buffer is refused outright.
  EXPECT_EQ(Format(100, 2500, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 0, 11), "");  // needs 12 bytes
  EXPECT_EQ(Format(100, 0, kTimecodeModeTimecode), "");
  EXPECT_EQ(Format(100, 99, kTimecodeModeTimecode), "");
  EXPECT_EQ(Format(-5, 2500, kTimecodeModeTimecode), "");
  EXPECT_EQ(Format(100, 2500, kTimecodeModeFeetAndFrames), "");  // no frames per foot
  EXPECT_EQ(Format(100, 2500, 7), "");
  EXPECT_EQ(Format(INT64_MIN, 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 0, -1), "");
  EXPECT_EQ(Format(INT64_MAX, 2400, kTimecodeModeFrameNumber, kTimecodeNonDrop, 1), "");
  EXPECT_EQ(Format(INT64_MAX, 2997, kTimecodeModeTimecode, kTimecodeDropFrame), "");
  // Unlike timecode, frame-number text is cut to fit: a 4-byte buffer keeps "123" and its
  // terminator.
  char small[4] = "abc";
  FormatTimecodeText(123456, 2500, kTimecodeModeFrameNumber, kTimecodeNonDrop, 0, 0, small, sizeof small);
  EXPECT_STREQ(small, "123");
}

struct ParseCase {
  const char* text;
  int32_t rate;
  int32_t mode;
  int32_t counting;
  int32_t perFoot;
  int64_t base;
  int64_t frames;
};

// A successful read adds base to the frame it finds (the ten-minute mark is 17982, plus 5 gives
// 17987). Too-short, non-digit, wrong-separator and unknown-mode texts give base back, but rate 99
// gives 0. Non-drop at 29.97 counts 30 labels a second, so one hour is 108000.
TEST(TimecodeText, ParsesEveryMode) {
  const ParseCase cases[] = {
      {"01:00:00:00", 2500, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 0, 90000},
      {"00;01;00;02", 2997, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, 1800},
      {"00;00;59;28", 2997, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, 1798},
      {"00;10;00;00", 2997, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 5, 17987},
      // Non-drop counting at a fractional rate counts at its whole rate.
      {"01:00:00:00", 2997, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 0, 108000},
      {"01:00:00:00", 2398, kTimecodeModeTimecode1, kTimecodeNonDrop, 0, 0, 86400},
      {"00;01;00;04", 5994, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, 3600},
      {"01;00;00;00", 5994, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, 215784},
      {"00;01;00;02", 2398, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, 1440},
      {"00;01;00;02", 2397, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, 1440},
      {"00:00:11:00", 1250, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 0, 137},
      {"00:00:10:03", 2400, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 0, 243},
      {"01:00:00:00", 99, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 7, 0},
      {"01:00", 2500, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 7, 7},       // too short
      {"01:0x:00:00", 2500, kTimecodeModeTimecode, kTimecodeNonDrop, 0, 7, 7}, // not a digit
      {" 1234", 2500, kTimecodeModeFrameNumber, kTimecodeNonDrop, 0, 10, 1244},
      {"abc", 2500, kTimecodeModeFrameNumber, kTimecodeNonDrop, 0, 10, 10},
      {"12+05", 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 16, 0, 197},
      {"12+05", 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 0, 3, 3},
      {"12-05", 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 16, 3, 3},
      {"01:00:00:00", 2500, 9, kTimecodeNonDrop, 0, 3, 3},
      // Counts past the 64-bit range read as nothing.
      {"6666666666666666666+1", 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, 14, 3, 3},
      {"9223372036854775807", 2400, kTimecodeModeFrameNumber, kTimecodeNonDrop, 0, 3, 3},
      {"12+05", 2400, kTimecodeModeFeetAndFrames, kTimecodeNonDrop, -16, 3, 3},
  };
  for (const ParseCase& c : cases)
    EXPECT_EQ(ParseTimecodeText(c.text, c.rate, c.mode, c.counting, c.perFoot, c.base), c.frames) << c.text;
}

// Frames on both sides of minute and ten-minute boundaries, up to 2589407, which is 24 × 107892 −
// 1, the last frame of the day.
TEST(TimecodeText, DropFrameTextsAt2997ReadBackToTheirFrame) {
  for (int64_t frame : {0ll, 1ll, 1797ll, 1798ll, 1799ll, 1800ll, 17981ll, 17982ll, 35964ll, 107891ll, 2589407ll}) {
    char text[16];
    FormatTimecodeText(frame, 2997, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0, text, sizeof text);
    EXPECT_EQ(ParseTimecodeText(text, 2997, kTimecodeModeTimecode, kTimecodeDropFrame, 0, 0), frame) << text;
  }
}

// Every frame of a day, at every rate and counting the menus offer, reads
// back from its text as itself; the day ends on the rate's last frame
// number, and the frame after it is 24:00:00:00.
struct DayCase {
  int32_t rate;
  int32_t counting;
  // Frames in 24 hours at this rate and counting; lastText is the expected text of frame dayFrames
  // − 1.
  int64_t dayFrames;
  const char* lastText;
};

// Lets gtest name a failing case by its rate and counting instead of dumping its bytes.
void PrintTo(const DayCase& c, std::ostream* os) {
  *os << "rate " << c.rate << (c.counting == kTimecodeDropFrame ? " drop-frame" : " non-drop");
}

class TimecodeDay : public testing::TestWithParam<DayCase> {};

// Counts every frame whose text does not read back to itself, reporting only the first one so that
// a systematic fault does not flood the output.
TEST_P(TimecodeDay, EveryFrameReadsBackFromItsText) {
  const DayCase c = GetParam();
  char text[16];
  int64_t wrong = 0, firstWrong = -1;
  for (int64_t frame = 0; frame < c.dayFrames; ++frame) {
    FormatTimecodeText(frame, c.rate, kTimecodeModeTimecode, c.counting, 0, 0, text, sizeof text);
    // wrong++ == 0 holds only on the first mismatch, so firstWrong keeps that frame.
    if (ParseTimecodeText(text, c.rate, kTimecodeModeTimecode, c.counting, 0, 0) != frame && wrong++ == 0)
      firstWrong = frame;
  }
  EXPECT_EQ(wrong, 0) << "the first frame that reads back wrong: " << firstWrong;
  EXPECT_EQ(Format(c.dayFrames - 1, c.rate, kTimecodeModeTimecode, c.counting), c.lastText);
  // Drop-frame texts use ';', so the third character of lastText picks the separator the midnight
  // text must have.
  const std::string midnight = c.lastText[2] == ';' ? "24;00;00;00" : "24:00:00:00";
  EXPECT_EQ(Format(c.dayFrames, c.rate, kTimecodeModeTimecode, c.counting), midnight);
  EXPECT_EQ(ParseTimecodeText(midnight.c_str(), c.rate, kTimecodeModeTimecode, c.counting, 0, 0), c.dayFrames);
}

// Drop-frame days lose dropped labels in 54 of every 60 minutes: 108000 − 54 × 2 = 107892 frames
// an hour at 29.97, 86400 − 108 = 86292 at 23.98, and 216000 − 216 = 215784 at 59.94.
INSTANTIATE_TEST_SUITE_P(
    MenuRates, TimecodeDay,
    testing::Values(DayCase{2398, kTimecodeDropFrame, 24 * 86292, "23;59;59;23"},
                    DayCase{2398, kTimecodeNonDrop, 24 * 86400, "23:59:59:23"},
                    DayCase{2397, kTimecodeDropFrame, 24 * 86292, "23;59;59;23"},
                    DayCase{2400, kTimecodeNonDrop, 24 * 86400, "23:59:59:23"},
                    DayCase{2500, kTimecodeNonDrop, 24 * 90000, "23:59:59:24"},
                    DayCase{2997, kTimecodeDropFrame, 24 * 107892, "23;59;59;29"},
                    DayCase{2997, kTimecodeNonDrop, 24 * 108000, "23:59:59:29"},
                    DayCase{3000, kTimecodeNonDrop, 24 * 108000, "23:59:59:29"},
                    DayCase{5000, kTimecodeNonDrop, 24 * 180000, "23:59:59:49"},
                    DayCase{5994, kTimecodeDropFrame, 24 * 215784, "23;59;59;59"},
                    DayCase{5994, kTimecodeNonDrop, 24 * 216000, "23:59:59:59"},
                    DayCase{6000, kTimecodeNonDrop, 24 * 216000, "23:59:59:59"}),
    [](const testing::TestParamInfo<DayCase>& param) {
      // Gives test names such as 2997Drop and 2500NonDrop.
      return std::to_string(param.param.rate) + (param.param.counting == kTimecodeDropFrame ? "Drop" : "NonDrop");
    });

}  // namespace
