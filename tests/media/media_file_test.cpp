/*
 * Tests the media library's public calls: error names and statuses, opening DPX frames and
 * sequences, rate classing, position and timecode, lock timeouts, decode sizes, metadata, kinds
 * known by type code, and refusal of files that can't be read. The MediaFile fixture starts the
 * library and makes a scratch folder before each test. It holds at most one open reference in
 * ref_: Open closes any earlier one before opening, and TearDown closes whatever is left. Most
 * files are written with WriteTestDPX just before they are opened, and some are rewritten in place
 * and opened again under the same name.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "media/media_file.h"
#include "media/media_internal.h"
#include "media/movie_timing.h"
#include "media_test_files.h"
#include "platform/alert_script.h"
#include "platform/file_attributes.h"
#include "tests/media/peer_tools.h"
#include "tests/media/picture_builder.h"
#include "tests/scratch_folder.h"

namespace {

class MediaFile : public testing::Test {
 protected:
  // Starting the library comes first in every fixture test, since the first test shows that a
  // library not started refuses every call.
  void SetUp() override {
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("media");
  }
  void TearDown() override {
    // A failed open leaves ref_ null, so a test whose last open failed has nothing to close here.
    if (ref_) {
      EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
    }
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  QVMediaErr Open(const std::string& name, uint8_t flags = 0) {
    // Closing first lets a test rewrite a file under the same name and reopen it, and keeps a
    // single reference in play, with none leaked between cases.
    if (ref_) {
      EXPECT_EQ(QVMediaCloseFile(&ref_), QVMediaErr_NoErr);
    }
    return QVMediaOpenPath(Path(name).c_str(), &ref_, flags);
  }
  std::string folder_;
  // Null whenever no file is open; QVMediaOpenPath sets it on success.
  QVMediaFileRef* ref_ = nullptr;
};

TEST(MediaLibrary, RefusesEveryCallBeforeItIsStarted) {
  // Each test runs in a process of its own under CTest; run together with
  // the others the library may already be started.
  if (media::Started()) GTEST_SKIP() << "library already started in this process";
  QVMediaFileRef* ref = nullptr;
  // The refusal happens before any file is read, and the output reference is left null rather than
  // set.
  EXPECT_EQ(QVMediaOpenPath("/etc/hostname", &ref, 0), QVMediaErr_InvalidMediaFileRef);
  EXPECT_EQ(ref, nullptr);
  int64_t frame;
  EXPECT_EQ(QVMediaGetCurrentFrame(ref, &frame), QVMediaErr_InvalidMediaFileRef);
  EXPECT_FALSE(QVMediaIsValidRef(ref));
  EXPECT_FALSE(QVMediaIsTimeBased(ref));
  EXPECT_FALSE(QVMediaHasVideo(ref));
}

// Codes in the gaps of the table, such as 1007, 1038 just past 1037, and 999 below 1001, all read
// as QVMediaErrUnknown with "Undefined error code".
TEST(MediaLibrary, NamesEveryCodeAndReadsOthersAsUnknown) {
  struct Case {
    QVMediaErr code;
    const char* name;
    const char* message;
  } cases[] = {
      {0, "QVMediaErr_NoErr", "No error"},
      {1001, "QVMediaErr_FileNotFound", "File not found"},
      {1004, "QVMediaErr_UnsupportedMediaType", "Unsupported media type"},
      {1006, "QVMediaErr_ParameterError", "Parameter error"},
      {1007, "QVMediaErrUnknown", "Undefined error code"},
      {1016, "QVMediaErr_UndefinedMetadataValue", "Invalid metadata value"},
      {1021, "QVMediaErr_MediaHasNoAudio", "Media has no audio"},
      {1037, "QVMediaErr_DeviceEndOfTape", "Device at end of media"},
      {1038, "QVMediaErrUnknown", "Undefined error code"},
      {999, "QVMediaErrUnknown", "Undefined error code"},
  };
  for (const Case& c : cases) {
    char name[64], message[64];
    // One size bounds both buffers; both are 64 here, so each full name and message fits.
    QVMediaGetErrorText(c.code, name, message, sizeof name);
    EXPECT_STREQ(name, c.name) << c.code;
    EXPECT_STREQ(message, c.message) << c.code;
  }
  // Short buffers get what fits, terminated; either buffer may be missing.
  char small[8];
  // An 8-byte buffer takes seven characters and a terminator: "Undefined error code" becomes
  // "Undefin", and "QVMedia..." becomes "QVMedia".
  QVMediaGetErrorText(1007, nullptr, small, sizeof small);
  EXPECT_STREQ(small, "Undefin");
  QVMediaGetErrorText(1001, small, nullptr, sizeof small);
  EXPECT_STREQ(small, "QVMedia");
}

// Several codes share a status: an unsupported media type reports as file not found, while a
// failed export and the unknown 999 report as a parameter error.
TEST(MediaErrorStatus, CodesBecomeTheStatusesCallersReport) {
  struct Case {
    QVMediaErr code;
    QVStatus status;
  };
  for (const Case& c : {Case{QVMediaErr_NoErr, kQVNoErr}, Case{QVMediaErr_FileNotFound, kQVErrFileNotFound},
                        Case{QVMediaErr_UnsupportedMediaType, kQVErrFileNotFound},
                        Case{QVMediaErr_InsufficientMemory, kQVErrMemory},
                        Case{QVMediaErr_TimedOutWaitingForMedia, kQVErrTimeout},
                        Case{QVMediaErr_UserCanceledErr, kQVErrCancelled}, Case{QVMediaErr_ParameterError, kQVErrParam},
                        Case{QVMediaErr_ExportFailed, kQVErrParam}, Case{999, kQVErrParam}}) {
    EXPECT_EQ(QVMediaStatusOf(c.code), c.status) << c.code;
  }
}

TEST_F(MediaFile, OpensADPXFrameAndDescribesIt) {
  WriteTestDPX(folder_, "still.dpx", 6, 3, 25.0f);
  ASSERT_EQ(Open("still.dpx"), QVMediaErr_NoErr);
  EXPECT_TRUE(QVMediaIsValidRef(ref_));
  // Only the opened and DPX flags are set: a single frame with no numbered neighbour is neither a
  // sequence nor time-based.
  EXPECT_EQ(ref_->flags, kQVMediaOpened | kQVMediaDPX);
  EXPECT_FALSE(QVMediaIsTimeBased(ref_));
  EXPECT_TRUE(QVMediaHasVideo(ref_));
  EXPECT_EQ(ref_->pixelFormat, kFBPixFormat16ARGB);
  // 6 pixels of 16-bit ARGB take 8 bytes each: 6 × 8 = 48 bytes a row.
  EXPECT_EQ(ref_->rowBytes, 48u);
  int64_t frame = 0;
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, &frame), QVMediaErr_NoErr);
  // A still has no position, so its current frame reads -1.
  EXPECT_EQ(frame, -1);
  QVMediaFormatInfo info;
  ASSERT_EQ(QVMediaGetFormatInfo(ref_, &info), QVMediaErr_NoErr);
  EXPECT_EQ(info.width, 6u);
  EXPECT_EQ(info.height, 3u);
  EXPECT_EQ(info.frameCount, 1);
  EXPECT_FLOAT_EQ(info.rate, 25.0f);
  EXPECT_STREQ(info.kindText, "DPX Still Image");
  EXPECT_STREQ(info.rateText, "25.0");
  EXPECT_FALSE(info.isTimeBased);
  EXPECT_TRUE(info.hasVideo);
  EXPECT_FALSE(info.hasAudio);
  // Entry 0 holds the width, 6, as an integer, and entry 3 holds the rate, 25, as a float.
  EXPECT_EQ(ref_->metadata[0].type, kQVMetadataInteger);
  EXPECT_EQ(ref_->metadata[0].value.integer, 6);
  EXPECT_EQ(ref_->metadata[3].type, kQVMetadataFloat);
  EXPECT_FLOAT_EQ(ref_->metadata[3].value.real, 25.0f);
  EXPECT_EQ(ref_->metadata[5].value.integer, 1000);
  char name[1024];
  EXPECT_EQ(QVMediaGetFileName(ref_, name, sizeof name), QVMediaErr_NoErr);
  EXPECT_EQ(std::string(name), Path("still.dpx"));
  // A 5-byte buffer can't hold the full path, so the call fails instead of cutting it short.
  EXPECT_EQ(QVMediaGetFileName(ref_, name, 5), QVMediaErr_BufferTooSmall);
  double created = 0;
  EXPECT_EQ(QVMediaGetFileDates(ref_, &created), QVMediaErr_NoErr);
  EXPECT_GT(created, 8e8);  // after 2026 in seconds since 2001
}

// Rates just under a whole rate are rounded up with the drop flag set, e.g. 23.976 → 24 with drop
// 1. 12.5 rounds to 13 without it, and a zero rate stays 0.
TEST_F(MediaFile, ClassesDPXRatesIntoWholeAndDropRates) {
  struct Case {
    float rate;
    uint32_t whole;
    uint8_t drop;
  } cases[] = {{24, 24, 0}, {23.976f, 24, 1}, {29.97f, 30, 1}, {59.94f, 60, 1}, {47.952f, 48, 1},
               {25, 25, 0}, {12.5f, 13, 0},   {0, 0, 0}};
  for (const Case& c : cases) {
    WriteTestDPX(folder_, "rate.dpx", 2, 2, c.rate);
    ASSERT_EQ(Open("rate.dpx"), QVMediaErr_NoErr);
    // Values that can't be right are set beforehand, so a call that left its outputs untouched
    // would fail the checks.
    uint32_t rate = 99;
    uint8_t drop = 9;
    EXPECT_EQ(QVMediaGetFrameRate(ref_, &rate, &drop), QVMediaErr_NoErr);
    EXPECT_EQ(rate, c.whole) << c.rate;
    EXPECT_EQ(drop, c.drop) << c.rate;
  }
  QVMediaFormatInfo info;
  WriteTestDPX(folder_, "rate.dpx", 2, 2, 23.976f);
  ASSERT_EQ(Open("rate.dpx"), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaGetFormatInfo(ref_, &info), QVMediaErr_NoErr);
  // The rate text keeps the rate's own decimals: "23.976" and "29.97", where a whole 25 reads
  // "25.0".
  EXPECT_STREQ(info.rateText, "23.976");
  WriteTestDPX(folder_, "rate.dpx", 2, 2, 29.97f);
  ASSERT_EQ(Open("rate.dpx"), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaGetFormatInfo(ref_, &info), QVMediaErr_NoErr);
  EXPECT_STREQ(info.rateText, "29.97");
}

TEST_F(MediaFile, FindsTheWholeSequenceFromAnyOfItsFrames) {
  for (int n = 98; n <= 101; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "clip_%04d.dpx", n);
    WriteTestDPX(folder_, name);
  }
  // Frame 102 is missing, so the sequence found from any of 98 to 101 stops at 101.
  WriteTestDPX(folder_, "clip_0103.dpx");  // beyond a gap: not part of it
  for (const char* chosen : {"clip_0098.dpx", "clip_0099.dpx", "clip_0101.dpx"}) {
    ASSERT_EQ(Open(chosen), QVMediaErr_NoErr) << chosen;
    EXPECT_TRUE(ref_->flags & kQVMediaSequence);
    EXPECT_TRUE(QVMediaIsTimeBased(ref_));
    // Whichever frame is chosen, the reference names the first frame. lastFrame is the zero-based
    // index of the fourth frame, 3, and firstSequenceNumber holds the file number 98.
    EXPECT_EQ(std::string(ref_->path), Path("clip_0098.dpx"));
    EXPECT_EQ(ref_->lastFrame, 3);
    EXPECT_EQ(ref_->firstSequenceNumber, 98);
    EXPECT_EQ(ref_->rate, 24u);
  }
  QVMediaFormatInfo info;
  ASSERT_EQ(QVMediaGetFormatInfo(ref_, &info), QVMediaErr_NoErr);
  EXPECT_STREQ(info.kindText, "DPX Image Sequence");
  EXPECT_EQ(info.frameCount, 4);

  // Opened alone past the gap, frame 103 is a one-frame clip whose last index is 0.
  ASSERT_EQ(Open("clip_0103.dpx"), QVMediaErr_NoErr);
  EXPECT_FALSE(ref_->flags & kQVMediaSequence);
  EXPECT_EQ(ref_->lastFrame, 0);
  // The single-image flag turns off the neighbour search even where numbered neighbours exist.
  ASSERT_EQ(Open("clip_0099.dpx", kQVMediaOpenSingleImage), QVMediaErr_NoErr);
  EXPECT_FALSE(ref_->flags & kQVMediaSequence);
}

TEST_F(MediaFile, FindsSequencesWithoutExtensionAndKeepsADPXRate) {
  for (int n = 7; n <= 9; ++n) WriteTestDPX(folder_, "take" + std::to_string(n), 2, 2, 25.0f);
  // Read as DPX by its bytes; digits ending the path are its frame number.
  ASSERT_EQ(Open("take8"), QVMediaErr_NoErr);
  EXPECT_TRUE(ref_->flags & kQVMediaDPX);
  EXPECT_TRUE(ref_->flags & kQVMediaSequence);
  EXPECT_EQ(std::string(ref_->path), Path("take7"));
  EXPECT_EQ(ref_->lastFrame, 2);
  EXPECT_EQ(ref_->rate, 25u);

  char path[1024];
  uint32_t position, count;
  int64_t value;
  // In "/a/b.c/take0042" the run starts at index 11, just past "take", and is 4 digits long with
  // value 42.
  ASSERT_TRUE(media::FindDigitRun("/a/b.c/take0042", &position, &count, &value));
  EXPECT_EQ(position, 11u);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(value, 42);
  // The new number is written into the run's four places, so 12345 keeps only its low digits:
  // "2345".
  media::SequenceFramePath("/a/b.c/take0042", position, count, 12345, path, sizeof path);
  EXPECT_STREQ(path, "/a/b.c/take2345");
  // The only digit here lies in a folder name, not in the file's own name, so no run is found.
  EXPECT_FALSE(media::FindDigitRun("/a/b9/take.dpx", &position, &count, &value));
  // A run of 17 digits is refused.
  EXPECT_FALSE(media::FindDigitRun("/a/b/x12345678901234567.dpx", &position, &count, &value));
  // With two runs in the name, the last one, "2", is taken.
  ASSERT_TRUE(media::FindDigitRun("/a/b/1.2.dpx", &position, &count, &value));
  EXPECT_EQ(value, 2);
}

// The sequence question's answers, and the paths it was asked about.
bool gSequenceAnswer = false;
std::vector<std::string> gSequenceAsked;

// Records each path it is asked about, then answers with the current value of gSequenceAnswer.
bool AnswerSequence(const char* path) {
  gSequenceAsked.push_back(path);
  return gSequenceAnswer;
}

TEST_F(MediaFile, AsksBeforeMakingASequenceWhenToldTo) {
  WriteTestDPX(folder_, "a1.dpx");
  WriteTestDPX(folder_, "a2.dpx");
  WriteTestDPX(folder_, "single.dpx");
  gSequenceAsked.clear();
  QVMediaInstallSequenceQuestion(AnswerSequence);
  gSequenceAnswer = false;
  // Answered no, a2.dpx opens alone even though a1.dpx sits beside it.
  ASSERT_EQ(Open("a2.dpx", kQVMediaOpenAskSequence), QVMediaErr_NoErr);
  EXPECT_FALSE(ref_->flags & kQVMediaSequence);
  gSequenceAnswer = true;
  ASSERT_EQ(Open("a2.dpx", kQVMediaOpenAskSequence), QVMediaErr_NoErr);
  EXPECT_TRUE(ref_->flags & kQVMediaSequence);
  // Not asked: without the flag, or for a file with no numbered neighbour.
  gSequenceAnswer = false;
  ASSERT_EQ(Open("a2.dpx"), QVMediaErr_NoErr);
  EXPECT_TRUE(ref_->flags & kQVMediaSequence);
  // single.dpx holds no digits and so has no numbered neighbour, and the question is not put.
  ASSERT_EQ(Open("single.dpx", kQVMediaOpenAskSequence), QVMediaErr_NoErr);
  // With no question installed the sequence is made.
  QVMediaInstallSequenceQuestion(nullptr);
  // Without a question installed, the ask flag changes nothing and the sequence is made.
  ASSERT_EQ(Open("a2.dpx", kQVMediaOpenAskSequence), QVMediaErr_NoErr);
  EXPECT_TRUE(ref_->flags & kQVMediaSequence);
  const std::string asked = folder_ + "/a2.dpx";
  // Only the first two opens asked, and both about a2.dpx; the opens without the flag, without a
  // neighbour, or without a question added nothing.
  EXPECT_EQ(gSequenceAsked, (std::vector<std::string>{asked, asked}));
}

TEST_F(MediaFile, HoldsThePositionWithinTheClip) {
  for (int n = 0; n < 5; ++n) WriteTestDPX(folder_, "p" + std::to_string(n) + ".dpx");
  ASSERT_EQ(Open("p0.dpx"), QVMediaErr_NoErr);
  int64_t frame = 0;
  EXPECT_EQ(QVMediaSetCurrentFrame(ref_, 3), QVMediaErr_NoErr);
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, &frame), QVMediaErr_NoErr);
  EXPECT_EQ(frame, 3);
  // Asking for 9 in a five-frame clip fails, yet leaves the position clamped to the last frame, 4.
  EXPECT_EQ(QVMediaSetCurrentFrame(ref_, 9), QVMediaErr_MediaTooShort);
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, &frame), QVMediaErr_NoErr);
  EXPECT_EQ(frame, 4);
  // A negative frame is clamped to 0 and reported as success, unlike a frame past the end.
  EXPECT_EQ(QVMediaSetCurrentFrame(ref_, -2), QVMediaErr_NoErr);
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, &frame), QVMediaErr_NoErr);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, nullptr), QVMediaErr_ParameterError);
  int64_t count = 0;
  EXPECT_EQ(QVMediaGetFrameCount(ref_, &count), QVMediaErr_NoErr);
  EXPECT_EQ(count, 5);
}

// A DPX sequence shows each frame's own timecode; without a timecode in the
// headers, or without a frame rate to count it in, the timecode still steps
// with the frames, counted at the sequence's rate.
TEST_F(MediaFile, DPXSequenceTimecodesStepWithTheFrames) {
  struct Case {
    const char* name;
    float rate;
    bool withTimecode;  // 01:00:00:ff in each header, else all ones (none)
    const char* third;  // the text of frame 2
  } cases[] = {
      {"own", 25.0f, true, "01:00:00:02"},
      {"norate", 0.0f, true, "01:00:00:02"},  // the header's timecode, with or without a rate
      {"none", 25.0f, false, "00:00:00:02"},
      {"neither", 0.0f, false, "00:00:00:02"},
  };
  for (const Case& c : cases) {
    for (uint32_t n = 0; n < 30; ++n) {
      const std::string name = std::string(c.name) + "_" + std::to_string(100 + n) + ".dpx";
      // The low byte counts frames in two decimal digits: n = 12 gives 0x12, so frame n carries
      // 01:00:00:n.
      WriteTestDPX(folder_, name, 2, 2, c.rate, 0x01000000u + ((n / 10) << 4 | (n % 10)));
      if (!c.withTimecode) {
        std::vector<uint8_t> bytes = ReadBytes(Path(name));
        // Four header bytes are overwritten with all ones, which the case's comment gives as no
        // timecode.
        std::memset(&bytes[1920], 0xFF, 4);
        WriteBytes(Path(name), bytes);
      }
    }
    ASSERT_EQ(Open(std::string(c.name) + "_100.dpx"), QVMediaErr_NoErr) << c.name;
    ASSERT_TRUE(ref_->flags & kQVMediaSequence);
    // A header rate of 0 leaves the sequence counted at 24 a second.
    const uint32_t rate = c.rate > 0 ? 25 : 24;
    EXPECT_EQ(ref_->rate, rate) << c.name;
    char text[32];
    ASSERT_EQ(QVMediaSetCurrentFrame(ref_, 2), QVMediaErr_NoErr);
    ASSERT_EQ(QVMediaGetTimecodeText(ref_, text, sizeof text, 0), QVMediaErr_NoErr);
    EXPECT_STREQ(text, c.third) << c.name;
    // The last frame: its header's timecode, else a second and some frames
    // on at the sequence's rate.
    ASSERT_EQ(QVMediaSetCurrentFrame(ref_, 29), QVMediaErr_NoErr);
    ASSERT_EQ(QVMediaGetTimecodeText(ref_, text, sizeof text, 0), QVMediaErr_NoErr);
    // Frame 29 counted from zero: at 25 a second that is 25 + 4, or 00:00:01:04; at 24 it is 24 +
    // 5, or 00:00:01:05.
    const std::string counted = rate == 25 ? "00:00:01:04" : "00:00:01:05";
    // With timecodes in the headers, the last frame shows its own header's 01:00:00:29 even at 25
    // a second, where a count would never reach frame 29.
    EXPECT_EQ(std::string(text), c.withTimecode ? "01:00:00:29" : counted) << c.name;
  }
}

TEST_F(MediaFile, TimesOutWhenTheLockIsHeld) {
  WriteTestDPX(folder_, "locked.dpx");
  ASSERT_EQ(Open("locked.dpx"), QVMediaErr_NoErr);
  // The reference's lock is taken with a zero wait, so the next call finds it held.
  ASSERT_EQ(QVSempahoreWait(&ref_->lock, 0), kQVNoErr);
  int64_t frame = 0;
  // A call that can't take the held lock gives up with a timeout rather than waiting.
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, &frame), QVMediaErr_TimedOutWaitingForMedia);
  // Once the lock is released, the same call succeeds again.
  EXPECT_EQ(kQVNoErr, QVSemaphoreSignal(&ref_->lock));
  EXPECT_EQ(QVMediaGetCurrentFrame(ref_, &frame), QVMediaErr_NoErr);
}

TEST_F(MediaFile, ChoosesTheDecodeSize) {
  WriteTestDPX(folder_, "size.dpx");
  ASSERT_EQ(Open("size.dpx"), QVMediaErr_NoErr);
  struct Case {
    uint32_t width, height, maximum, flags, outWidth, outHeight;
  } cases[] = {
      {1920, 1080, 500, 1, 480, 270},   {1920, 1080, 200, 1, 240, 135}, {1920, 1080, 1000, 1, 960, 540},
      {1920, 1080, 1900, 1, 1920, 1080}, {2048, 1080, 500, 1, 500, 263}, {1280, 720, 300, 1, 320, 180},
      {640, 480, 800, 1, 640, 480},     {720, 1280, 640, 1, 640, 1137}, {480, 1280, 640, 1, 240, 640},  {2048, 1080, 500, 0, 2048, 1080},
  };
  for (const Case& c : cases) {
    // The size is passed in and out through w and h, so each case starts from its own width and
    // height.
    uint32_t w = c.width, h = c.height;
    // The worked cases: 2048 × 1080 at most 500 gives width 500 and height 1080 × 500 / 2048 =
    // 263.7, kept as 263. 720 × 1280 at most 640 gives 640 wide and 1280 × 640 / 720 = 1137.8,
    // kept as 1137. Flags of 0 leave the size untouched.
    EXPECT_EQ(QVMediaChooseDecodeSize(ref_, c.maximum, &w, &h, c.flags), QVMediaErr_NoErr);
    EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " max " << c.maximum;
    EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " max " << c.maximum;
  }
  // DPX frames are delivered at their own size whatever is asked.
  EXPECT_EQ(QVMediaSetDecodeSize(ref_, 2, 1), QVMediaErr_NoErr);
  // The frame written here is 4 × 2, so the asked 2 × 1 is ignored and the decode width stays 4.
  EXPECT_EQ(ref_->decodeWidth, 4u);
  uint32_t w = 0, h = 0;
  EXPECT_EQ(QVMediaGetDisplaySize(ref_, &w, &h), QVMediaErr_NoErr);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 2u);
}

TEST_F(MediaFile, SetsMetadataByTheEntrysType) {
  WriteTestDPX(folder_, "meta.dpx");
  ASSERT_EQ(Open("meta.dpx"), QVMediaErr_NoErr);
  // Entry 6 has no type yet, so the first value sets it to float.
  EXPECT_EQ(QVMediaSetMetadataFloat(ref_, 6, 5600.4f), QVMediaErr_NoErr);  // undefined: becomes a float
  EXPECT_EQ(ref_->metadata[6].type, kQVMetadataFloat);
  // A whole number given to a float entry is stored as the float 3200.
  EXPECT_EQ(QVMediaSetMetadataLong(ref_, 6, 3200), QVMediaErr_NoErr);
  EXPECT_FLOAT_EQ(ref_->metadata[6].value.real, 3200.0f);
  // Entry 0 is an integer, so 7.6 is rounded to 8 rather than truncated to 7.
  EXPECT_EQ(QVMediaSetMetadataFloat(ref_, 0, 7.6f), QVMediaErr_NoErr);  // an integer entry rounds
  EXPECT_EQ(ref_->metadata[0].value.integer, 8);
  // 13 is past the last entry, 12, so it is refused.
  EXPECT_EQ(QVMediaSetMetadataLong(ref_, 13, 1), QVMediaErr_InvalidMetadataIndex);
  EXPECT_STREQ(ref_->metadata[12].key, "olpf_compensation");
}

// A file whose name says nothing of its kind is known by the type code its
// Finder information holds, as the kind table's type column has it: it
// opens as that kind and shows that kind's text. Without the type code the
// same file is not read.
TEST_F(MediaFile, KnowsAFilesKindByItsTypeCode) {
  // A 4 × 2 picture painted red, written under a name with no extension.
  Pict picture = Pict::V2(4, 2);
  picture.fore(255, 0, 0);
  picture.shape(0x31, 0, 0, 2, 4);
  // The bext chunk beside the format and data is what makes this a Broadcast Wave.
  const std::vector<uint8_t> wave = WaveBuilder()
                                        .Chunk("fmt ", WaveBuilder::Format(1, 2, 48000, 16, 4))
                                        .Chunk("bext", WaveBuilder::Extension(0))
                                        .Chunk("data", std::vector<uint8_t>(480 * 4, 0))
                                        .Bytes();
  WriteBytes(Path("picture"), picture.end());
  WriteBytes(Path("sound.dat"), wave);
  // The Targa case needs ImageMagick's convert to make its file and is skipped when it isn't
  // installed.
  const bool haveConvert = HaveTool("convert");
  if (haveConvert) {
    ASSERT_EQ(RunTool("convert -size 4x2 xc:'#FF0000' 'TGA:" + Path("targa.img") + "'"), 0);
  }
  struct Case {
    const char* name;
    const char* type;
    const char* kindText;
    uint32_t kind;
  } cases[] = {
      {"picture", "PICT", "PICT", kQVMediaStill},
      {"sound.dat", "WAVE", "Broadcast Wave Format", kQVMediaAudio},
      {"targa.img", "TPIC", "Targa", kQVMediaStill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.type) == "TPIC" && !haveConvert) continue;
    // Before the type code is set, each file fails to open under its uninformative name.
    EXPECT_NE(Open(c.name, kQVMediaOpenSingleImage), QVMediaErr_NoErr) << "without its type code";
    uint8_t info[kPLFinderInfoBytes] = {};
    // The type code goes in the first four Finder-information bytes and a creator code in the next
    // four.
    std::memcpy(info, c.type, 4);
    std::memcpy(info + 4, "Vlm3", 4);
    ASSERT_EQ(PLSetFinderInfo(Path(c.name).c_str(), info), kQVNoErr);
    ASSERT_EQ(Open(c.name, kQVMediaOpenSingleImage), QVMediaErr_NoErr) << QVMediaOpenFailureReason();
    EXPECT_STREQ(ref_->kindText, c.kindText);
    // Only the kind bits are compared, with the other flags masked off.
    EXPECT_EQ(ref_->flags & (kQVMediaStill | kQVMediaAudio | kQVMediaMovie), c.kind);
    if (c.kind == kQVMediaStill) {
      ASSERT_EQ(ref_->nativeWidth, 4u);
      ASSERT_EQ(ref_->nativeHeight, 2u);
      const auto* px = reinterpret_cast<const uint32_t*>(ref_->stillPixels);
      // Every one of the 4 × 2 = 8 pixels must come out as kR.
      for (size_t i = 0; i < 8; ++i) EXPECT_EQ(px[i], kR) << i;
    }
  }
}

TEST_F(MediaFile, ReportsFilesItCannotOpen) {
  // A picture file holding a 1 x 1 image of a codec not decoded here
  // ('zzzz'), after its picture's length.
  std::vector<uint8_t> unknownCodec = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0x11, 0x02, 0xFF, 0x82, 0x00, 0, 0, 0, 154};
  unknownCodec.resize(unknownCodec.size() + 68, 0);  // version, matrix, matte, mode, source, accuracy, mask
  std::vector<uint8_t> description(86, 0);
  // The description's first four bytes hold its own length, 86, big-endian.
  description[3] = 86;
  std::memcpy(description.data() + 4, "zzzz", 4);
  description[33] = description[35] = 1;  // width, height
  unknownCodec.insert(unknownCodec.end(), description.begin(), description.end());
  unknownCodec.insert(unknownCodec.end(), {0, 0xFF});
  // The length is measured once the body is complete and then put before it in four bytes, low
  // byte first, with the top two bytes zero.
  const uint32_t pictureSize = uint32_t(unknownCodec.size());
  unknownCodec.insert(unknownCodec.begin(), {uint8_t(pictureSize), uint8_t(pictureSize >> 8), 0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    QVMediaErr expected;
  } cases[] = {
      {"clip.R3D", {1, 2, 3, 4}, QVMediaErr_UnsupportedMediaType},
      {"picture.zrx", unknownCodec, QVMediaErr_UnsupportedMediaType},
      {"damaged.zrx", {4, 0, 0, 0, 1, 2, 3, 4}, QVMediaErr_FileNotFound},
      {"broken.zrx", {200, 0, 0, 0, 1, 2}, QVMediaErr_FileNotFound},
      // A MacPaint header and too few packed bytes for its picture.
      {"paint.pnt", std::vector<uint8_t>(600, 0), QVMediaErr_FileNotFound},
      {"damaged.pict", std::vector<uint8_t>(600, 0), QVMediaErr_FileNotFound},
      // A PDF document of its first line alone.
      {"text.pdf", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}, QVMediaErr_FileNotFound},
      {"empty.dpx", {}, QVMediaErr_FileNotFound},
      {"noise.png", {1, 2, 3, 4, 5, 6, 7, 8}, QVMediaErr_FileNotFound},
      {"song.wav", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(1, 2, 48000, 16, 4)).Chunk("data", {0, 0, 0, 0}).Bytes(),
       QVMediaErr_UnsupportedMediaType},
  };
  for (const Case& c : cases) {
    WriteBytes(Path(c.name), c.bytes);
    PLAlertScriptBegin();
    EXPECT_EQ(Open(c.name), c.expected) << c.name;
    PLAlertScriptEnd();
    // A failed open leaves no reference behind; Open had already closed the one before it.
    EXPECT_EQ(ref_, nullptr);
  }
  EXPECT_EQ(Open("missing.dpx"), QVMediaErr_FileNotFound);
  // A named pipe is no media file; opened, it would wait for a writer for
  // ever (FFmpeg's reader and our own alike). It is refused at once.
  for (const char* name : {"clip.mov", "frame.0001.dpx", "still.png"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
    // The open runs on another thread so that one stuck on the pipe can't hang the whole test.
    auto opened = std::async(std::launch::async, [&] { return Open(name); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A writer opening without blocking releases a reader stuck in its open, and closing it at
      // once gives that reader end of file, so the call below can return.
      const int writer = open(Path(name).c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
      ADD_FAILURE() << "the open waited on the pipe";
    }
    // get waits for the open even after a timeout, so its code is always checked.
    EXPECT_EQ(opened.get(), QVMediaErr_UnsupportedMediaType);
    EXPECT_EQ(ref_, nullptr);
  }
  // A device file is refused as an unsupported type, and a folder reads as not found.
  EXPECT_EQ(QVMediaOpenPath("/dev/zero", &ref_, 0), QVMediaErr_UnsupportedMediaType);
  EXPECT_EQ(QVMediaOpenPath(folder_.c_str(), &ref_, 0), QVMediaErr_FileNotFound);
  // A null path or a null reference to close is a parameter error, not a crash.
  EXPECT_EQ(QVMediaOpenPath(nullptr, &ref_, 0), QVMediaErr_ParameterError);
  EXPECT_EQ(QVMediaCloseFile(nullptr), QVMediaErr_ParameterError);
}

}  // namespace
