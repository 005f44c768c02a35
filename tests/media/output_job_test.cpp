// Output jobs: the record's checks, sequence naming, every output kind from
// a small DPX clip, background jobs with the job list and the running gate,
// cancel, and failures that leave nothing half written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "media/dpx_frame_writer.h"
#include "media/dpx_header.h"
#include "media/job_list.h"
#include "media/media_events.h"
#include "media/media_file.h"
#include "media/movie_reader.h"
#include "media/output_job.h"
#include "media/progress_protocol.h"
#include "media_test_files.h"
#include "peer_tools.h"
#include "platform/alert_script.h"
#include "platform/file_contents.h"
#include "platform/main_thread.h"
#include "platform/png_codec.h"
#include "tests/killed_writer.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"

namespace media {
extern std::atomic<bool> gFailNextJobTask;
extern std::atomic<bool> gFailEventRoom;
}

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kW = 64, kH = 36, kFrames = 12;

// A file as a sequence export writes it: `mark` is the output name it was
// written for (the mark an export leaves on its frames), none when empty.
void WriteFrameFile(const std::string& path, const char* text, const std::string& mark) {
  std::ofstream(path) << text;
  if (!mark.empty()) setxattr(path.c_str(), kQVOutputFrameMark, mark.data(), mark.size(), 0);
}

// Channel c of pixel (x, y) of frame n of the test clip, 0 to 1.
float ClipValue(uint32_t x, uint32_t y, int c, uint32_t n) {
  return float((x * 11 + y * 7 + uint32_t(c) * 200 + n * 40) % 1024) / 1023.0f;
}

// A 12-frame DPX clip at 24 frames a second from 01:00:00:00.
std::string MakeClip(const std::string& folder, uint32_t width = kW, uint32_t height = kH, uint32_t frames = kFrames) {
  const std::string clip = folder + "/clip";
  fs::create_directories(clip);
  return WriteTestClip(clip, width, height, frames, ClipValue);
}

struct Outcome {
  std::atomic<int> calls{0};
  std::atomic<uint32_t> result{0xFFFFFFFFu};
};

void Completed(QVOutputJobParams* params, uint32_t result) {
  auto* o = static_cast<Outcome*>(params->completionRefcon);
  o->result = result;
  ++o->calls;
}

// The job errors shown, as the application would show them.
struct ShownError {
  std::string title, message;
};
std::vector<ShownError> gShownErrors;

void RecordJobError(const char* title, const char* message) { gShownErrors.push_back({title, message}); }

class OutputJobs : public testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder_ = MakeScratchFolder("out");
    source_ = MakeClip(folder_);
    ASSERT_EQ(PLFileRefFromPath(source_.c_str(), &sourceRef_), kQVNoErr);
    renders_ = folder_ + "/renders";
    fs::create_directories(renders_);
    ASSERT_EQ(PLFileRefFromPath(renders_.c_str(), &rendersRef_), kQVNoErr);
    PLAlertScriptBegin();
    gShownErrors.clear();
    QVMediaInstallJobErrorReport(RecordJobError);
  }
  void TearDown() override {
    QVMediaInstallJobErrorReport(nullptr);
    PLAlertScriptEnd();
    QVMediaSetMaximumRunningJobs(1);
  }

  QVOutputJobParams Params(uint32_t format, const char* name) {
    QVOutputJobParams p{};
    p.size = kQVOutputJobParamsSize;
    p.source.ref = &sourceRef_;
    p.outputFolder.ref = &rendersRef_;
    p.outputFormat = format;
    std::snprintf(p.outputName, sizeof p.outputName, "%s", name);
    p.writeSettings.codec = kQVCodecJPEG;
    p.writeSettings.spatialQuality = 1023;
    p.completion = Completed;
    p.completionRefcon = &outcome_;
    return p;
  }

  // Waits for the background jobs, handling the main thread's events.
  void WaitForJobs() {
    for (int i = 0; i < 3000 && QVMediaOutstandingJobs() > 0; ++i) {
      QVMediaDrainEvents();
      QVProgressDrainEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(QVMediaOutstandingJobs(), 0u);
    QVMediaDrainEvents();
    QVProgressDrainEvents();
  }

  std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_, source_, renders_;
  QVFileRef sourceRef_{}, rendersRef_{};
  Outcome outcome_;
};

TEST(OutputNaming, DigitsFileNamesAndFolderSuffixes) {
  const struct {
    int64_t frames;
    uint32_t digits;
  } digits[] = {{1, 3}, {800, 3}, {801, 4}, {9000, 4}, {9001, 5}, {99001, 6}, {999001, 7}, {9999000, 7}, {9999001, 8}};
  for (const auto& d : digits) EXPECT_EQ(QVOutputSequenceDigits(d.frames), d.digits) << d.frames;
  char name[64];
  ASSERT_TRUE(QVOutputSequenceFileName("clip.dpx", 0, QVOutputSequenceDigits(100), name, sizeof name));
  EXPECT_STREQ(name, "clip_000.dpx");
  ASSERT_TRUE(QVOutputSequenceFileName("clip.dpx", 99, 3, name, sizeof name));
  EXPECT_STREQ(name, "clip_099.dpx");
  ASSERT_TRUE(QVOutputSequenceFileName("noext", 7, 4, name, sizeof name));
  EXPECT_STREQ(name, "noext_0007");
  EXPECT_FALSE(QVOutputSequenceFileName("clip.dpx", 1, 3, name, 8)) << "a name that does not fit";

  const std::string parent = MakeScratchFolder("naming");
  char made[1024];
  for (const char* want : {"/shot", "/shot 1", "/shot 2"}) {
    ASSERT_EQ(QVOutputMakeSequenceFolder(parent.c_str(), "shot", made, sizeof made), kQVNoErr);
    EXPECT_EQ(std::string(made), parent + want);
  }
  EXPECT_EQ(QVOutputMakeSequenceFolder(parent.c_str(), "a/b", made, sizeof made), kQVErrParam);
}

TEST_F(OutputJobs, HostileRecordsGiveTheirStatusAndWriteNothing) {
  EXPECT_EQ(QVMediaStartOutputJob(nullptr), QVMediaErr_ParameterError);
  QVFileRef missingFolder{};
  std::snprintf(missingFolder.path, sizeof missingFolder.path, "%s/none", folder_.c_str());
  QVFileRef missingSource{};
  std::snprintf(missingSource.path, sizeof missingSource.path, "%s/none.dpx", folder_.c_str());
  struct Case {
    const char* what;
    void (*change)(QVOutputJobParams&, const QVFileRef*, const QVFileRef*);
    uint32_t result;
  } cases[] = {
      {"size 0", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.size = 0; }, 1006},
      {"size 907", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.size = 907; }, 1006},
      {"size huge", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.size = 0xFFFFFFFFu; }, 1006},
      {"format 7", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.outputFormat = 7; }, 1006},
      {"format 1", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.outputFormat = 1; }, 1006},
      {"no folder", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.outputFolder.ref = nullptr; }, 1006},
      {"missing folder", [](QVOutputJobParams& p, const QVFileRef* f, const QVFileRef*) { p.outputFolder.ref = f; }, 1001},
      {"missing source", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef* s) { p.source.ref = s; }, 1001},
      {"no source", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.source.ref = nullptr; }, 1006},
      {"name with a slash", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { std::strcpy(p.outputName, "../x.dpx"); }, 1006},
      {"empty name", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.outputName[0] = 0; }, 1006},
      {"unterminated name", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { std::memset(p.outputName, 'a', sizeof p.outputName); }, 1006},
      {"huge size", [](QVOutputJobParams& p, const QVFileRef*, const QVFileRef*) { p.outputWidth = p.outputHeight = 100000; }, 1006},
  };
  for (uint32_t format : {kQVOutputDPXSequence, kQVOutputTIFFSequence, kQVOutputMovie, kQVOutputDevice}) {
    for (const Case& c : cases) {
      QVOutputJobParams p = Params(format, "x.dpx");
      c.change(p, &missingFolder, &missingSource);
      outcome_.calls = 0;
      EXPECT_EQ(QVMediaStartOutputJob(&p), c.result) << c.what << " format " << format;
      EXPECT_EQ(outcome_.calls.load(), 1) << c.what;
      EXPECT_EQ(outcome_.result.load(), c.result) << c.what;
    }
  }
  EXPECT_TRUE(Files(renders_).empty());
}

// Reads a 10-bit DPX back through our reader as 0..1 values.
std::vector<float> ReadDPX(const std::string& path, uint32_t w, uint32_t h) {
  std::vector<uint16_t> px(size_t(w) * h * 4);
  EXPECT_EQ(DPXReadImage(path.c_str(), px.data(), w * 8, w, h, 16, false), kQVNoErr) << path;
  std::vector<float> v(px.size());
  for (size_t i = 0; i < px.size(); ++i) v[i] = px[i] / 32768.0f;
  return v;
}

// An inverting frame processor: the correction stand-in of these tests.
bool Invert(FBFrameStruct* frame, int64_t, QVMediaFileRef*, void* refcon) {
  for (uint32_t p = 0; p < 3; ++p) {
    float* plane = reinterpret_cast<float*>(frame->baseAddr + size_t(p) * frame->planeBytes);
    for (size_t i = 0; i < frame->planeBytes / 4; ++i) plane[i] = 1.0f - plane[i];
  }
  if (refcon) ++*static_cast<std::atomic<int>*>(refcon);
  return true;
}

TEST_F(OutputJobs, DPXSequenceThroughTheProcessor) {
  QVOutputJobParams p = Params(kQVOutputDPXSequence, "graded.dpx");
  p.frameProcessor = Invert;
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  EXPECT_EQ(outcome_.result.load(), 0u);
  std::vector<std::string> want = {"graded"};
  for (int n = 0; n < int(kFrames); ++n) want.push_back("graded/graded_" + std::string(n < 10 ? "00" : "0") + std::to_string(n) + ".dpx");
  EXPECT_EQ(Files(renders_), want);
  // Every frame, each in its own place: the source's frames are read ahead
  // by more than one reader.
  for (uint32_t n = 0; n < kFrames; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/graded/graded_%03u.dpx", n);
    const std::vector<float> v = ReadDPX(renders_ + name, kW, kH);
    double worst = 0;
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(double(v[(size_t(y) * kW + x) * 4 + 1 + c]) - (1.0 - ClipValue(x, y, c, n))));
    EXPECT_LT(worst, 1.0 / 1023) << name;
    DPXHeaderInfo info;
    ASSERT_EQ(DPXReadHeaderInfo((renders_ + name).c_str(), &info), kQVNoErr);
    EXPECT_EQ(info.timecode, 0x01000000u + ((n / 10) << 4 | (n % 10))) << "the source's timecode travels";
  }
  // A second job into the same folder gets "graded 1".
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  EXPECT_TRUE(fs::exists(renders_ + "/graded 1/graded_011.dpx"));
}

// The test clip as PNG pictures in folder, shot_0100.png and on; the first
// frame's path.
std::string WritePngClip(const std::string& folder) {
  fs::create_directories(folder);
  for (uint32_t n = 0; n < kFrames; ++n) {
    PLPngImage image;
    image.width = int32_t(kW);
    image.height = int32_t(kH);
    image.bits = 16;
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 4; ++c)
          image.samples.push_back(c == 3 ? 65535 : uint16_t(std::lround(ClipValue(x, y, c, n) * 65535)));
    char name[64];
    std::snprintf(name, sizeof name, "/shot_%04u.png", 100 + n);
    WriteBytes(folder + name, PLPngEncode(image));
  }
  return folder + "/shot_0100.png";
}

// Each frame of a sequence of pictures goes out as itself, whatever the
// pictures' kind: a PNG, JPEG or TIFF sequence exported again as DPX gives
// frame n of the clip in file n, never its first frame over and over.
TEST_F(OutputJobs, EveryFrameOfAPictureSequenceIsExportedAsItself) {
  const std::string png = WritePngClip(folder_ + "/png");
  // The JPEG and TIFF sequences are the clip's own exports.
  QVOutputJobParams jpeg = Params(kQVOutputJPEGSequence, "j.jpg"), tiff = Params(kQVOutputTIFFSequence, "t.tif");
  ASSERT_EQ(QVMediaStartOutputJob(&jpeg), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaStartOutputJob(&tiff), QVMediaErr_NoErr);
  const struct {
    std::string first;
    const char* name;
  } sources[] = {{png, "png"}, {renders_ + "/j/j_000.jpg", "jpeg"}, {renders_ + "/t/t_000.tif", "tiff"}};
  for (const auto& source : sources) {
    QVFileRef ref{};
    ASSERT_EQ(PLFileRefFromPath(source.first.c_str(), &ref), kQVNoErr);
    QVOutputJobParams p = Params(kQVOutputDPXSequence, (std::string(source.name) + ".dpx").c_str());
    p.source.ref = &ref;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr) << source.name;
    for (uint32_t n = 0; n < kFrames; ++n) {
      char name[96];
      std::snprintf(name, sizeof name, "/%s/%s_%03u.dpx", source.name, source.name, n);
      const std::vector<float> v = ReadDPX(renders_ + name, kW, kH);
      // The mean difference from clip frame k.
      auto from = [&](uint32_t k) {
        double sum = 0;
        for (uint32_t y = 0; y < kH; ++y)
          for (uint32_t x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(double(v[(size_t(y) * kW + x) * 4 + 1 + c]) - ClipValue(x, y, c, k));
        return sum / (kW * kH * 3);
      };
      EXPECT_LT(from(n), 0.01) << name;
      if (n > 0) {
        EXPECT_GT(from(0), 0.03) << name << " is the first frame again";
      }
    }
  }
}

// A movie with a timecode track starting at 01:00:00:00, and one without
// (its frames count from 00:00:00:00), both at 24 frames a second. Each peer
// reads all the files in one call: oiiotool every file's header, ffprobe the
// files as one picture sequence.
struct TimecodeSource {
  const char* name;
  const char* options;
  const char* hour;
};
const TimecodeSource kTimecodeSources[] = {{"tc", "-timecode 01:00:00:00", "01"}, {"plain", "", "00"}};
// Named in test lists by its name (the test's name would otherwise carry
// the value's bytes, pointers among them).
void PrintTo(const TimecodeSource& source, std::ostream* out) { *out << source.name; }
class OutputJobsTimecode : public OutputJobs, public testing::WithParamInterface<TimecodeSource> {};

TEST_P(OutputJobsTimecode, EveryDPXFileCarriesItsOwnTimecodeAndFramePosition) {
  if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("oiiotool")) GTEST_SKIP() << "no ffmpeg or oiiotool";
  const TimecodeSource& source = GetParam();
  const std::string movie = folder_ + "/" + source.name + ".mov";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x36:rate=24 -frames:v 12 -c:v mjpeg " +
                    std::string(source.options) + " '" + movie + "'"),
            0);
  QVFileRef movieRef{};
  ASSERT_EQ(PLFileRefFromPath(movie.c_str(), &movieRef), kQVNoErr);
  QVOutputJobParams p = Params(kQVOutputDPXSequence, (std::string(source.name) + ".dpx").c_str());
  p.source.ref = &movieRef;
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  ASSERT_EQ(outcome_.result.load(), 0u) << source.name;

  const std::string files = renders_ + "/" + source.name + "/" + source.name + "_";
  std::string paths;
  for (uint32_t n = 0; n < kFrames; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03u", n);
    paths += " '" + files + number + ".dpx'";
  }
  // oiiotool starts each file's lines with "Reading PATH".
  const std::string info = RunCapture("oiiotool --info -v" + paths);
  std::string expectedTags;
  for (uint32_t n = 0; n < kFrames; ++n) {
    char path[16], timecode[32];
    std::snprintf(path, sizeof path, "%03u.dpx", n);
    std::snprintf(timecode, sizeof timecode, "%s:00:00:%02u", source.hour, n);
    const size_t at = info.find("Reading " + files + path);
    ASSERT_NE(at, std::string::npos) << files << path << "\n" << info;
    const std::string one = info.substr(at, info.find("Reading ", at + 1) - at);
    EXPECT_NE(one.find(std::string("smpte:TimeCode: ") + timecode), std::string::npos) << one;
    EXPECT_NE(one.find("dpx:FramePosition: " + std::to_string(n) + "\n"), std::string::npos) << one;
    expectedTags += std::string("TAG:timecode=") + timecode + "\n";
  }
  const std::string tags = RunCapture("ffprobe -v error -f image2 -start_number 0 -i '" + files +
                                      "%03d.dpx' -show_entries frame_tags=timecode -of default=nw=1");
  EXPECT_EQ(tags, expectedTags);
}
INSTANTIATE_TEST_SUITE_P(OutputJobs, OutputJobsTimecode, testing::ValuesIn(kTimecodeSources),
                         [](const testing::TestParamInfo<TimecodeSource>& source) {
                           return std::string(source.param.name);
                         });

// A source without a timecode of its own (a still) counts the frame number
// from 00:00:00:00, at 24 for want of a rate.
TEST_F(OutputJobs, AStillsDPXFramesCountTheirTimecodeFromZeroAt24) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const std::string still = folder_ + "/still.png";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x36 -frames:v 1 '" + still + "'"), 0);
  QVMediaFileRef* ref = nullptr;
  ASSERT_EQ(QVMediaOpenPath(still.c_str(), &ref, 0), QVMediaErr_NoErr);
  FBFrameStruct* frame = MakeFloatFrame(kW, kH, [](uint32_t, uint32_t, int) { return 0.5f; });
  QVDPXWriteSettings settings{LinearParams(), "", ""};
  EXPECT_EQ(QVMediaWriteDPXFrame(30, ref, frame, folder_.c_str(), "still_%02d.dpx", &settings), kQVNoErr);
  FBDisposeFrameBuffer(frame);
  EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  DPXHeaderInfo info;
  ASSERT_EQ(DPXReadHeaderInfo((folder_ + "/still_30.dpx").c_str(), &info), kQVNoErr);
  EXPECT_EQ(info.timecode, 0x00000106u) << "frame 30 at 24: 00:00:01:06";
}

// A source frame that cannot be read ends the render with an alert naming
// its file and why; the frames before it are written, no black frame takes
// its place and nothing follows it. A movie is not written at all.
TEST_F(OutputJobs, AFrameThatCannotBeLoadedStopsTheRenderNamingItsFileAndWhy) {
  const std::string cut = folder_ + "/clip/shot_0103.dpx";
  std::vector<uint8_t> bytes = ReadBytes(cut);
  bytes.resize(3000);  // the header whole, the pixels cut off
  WriteBytes(cut, bytes);
  struct Case {
    uint32_t format;
    const char* base;
    const char* extension;
  } cases[] = {{kQVOutputDPXSequence, "dpx", ".dpx"}, {kQVOutputTIFFSequence, "tiff", ".tif"},
               {kQVOutputMovie, "movie", ".mov"}};
  for (const Case& c : cases) {
    gShownErrors.clear();
    const std::string base = c.base, name = base + c.extension;
    QVOutputJobParams p = Params(c.format, name.c_str());
    EXPECT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_FileNotFound) << name;
    EXPECT_EQ(outcome_.result.load(), uint32_t(QVMediaErr_FileNotFound)) << name;
    const std::vector<ShownError> alerts = gShownErrors;
    ASSERT_EQ(alerts.size(), 1u) << name;
    // The reason is the frame's own, with no code's message after it to contradict it.
    EXPECT_EQ(alerts[0].message, "Error during render: Unable to load media frame " + cut +
                                     ": the file is damaged or cut short: its header and its length disagree");
    if (c.format == kQVOutputMovie) {
      EXPECT_FALSE(fs::exists(renders_ + "/" + name)) << "no movie with a hole in it";
      continue;
    }
    for (int n = 0; n < int(kFrames); ++n) {
      char file[64];
      std::snprintf(file, sizeof file, "/%s/%s_%03d%s", c.base, c.base, n, c.extension);
      EXPECT_EQ(fs::exists(renders_ + file), n < 3) << file;
    }
  }
  // A frame file that goes away while the job runs is named as missing; one
  // that becomes a named pipe or a device is named as what it is, in a
  // sequence of DPX files or of pictures alike.
  const std::string png = WritePngClip(folder_ + "/png");
  struct Vanishing {
    const char* how;
    std::string first, frame;  // the sequence's first frame, and the frame 7 that goes
    void (*replace)(const std::string& path);
    const char* reason;
  } vanishings[] = {
      {"removed", source_, folder_ + "/clip/shot_0107.dpx", [](const std::string&) {}, "the file is missing"},
      {"a pipe", source_, folder_ + "/clip/shot_0107.dpx",
       [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "not a regular file (a folder, named pipe, device or socket)"},
      {"a device", png, folder_ + "/png/shot_0107.png",
       [](const std::string& path) { fs::create_symlink("/dev/null", path); },
       "not a regular file (a folder, named pipe, device or socket)"},
      {"a pipe among pictures", png, folder_ + "/png/shot_0107.png",
       [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "not a regular file (a folder, named pipe, device or socket)"},
  };
  for (Vanishing& v : vanishings) {
    SCOPED_TRACE(v.how);
    // Each case starts from whole clips.
    WriteTestClip(folder_ + "/clip", kW, kH, kFrames, ClipValue);
    WritePngClip(folder_ + "/png");
    gShownErrors.clear();
    QVFileRef first{};
    ASSERT_EQ(PLFileRefFromPath(v.first.c_str(), &first), kQVNoErr);
    const std::string name = std::string("gone ") + v.how + ".dpx";
    QVOutputJobParams p = Params(kQVOutputDPXSequence, name.c_str());
    p.source.ref = &first;
    p.refcon = &v;
    p.frameFilter = [](FBFrameStruct*, int64_t frame, QVMediaFileRef*, void* refcon) {
      const Vanishing* gone = static_cast<const Vanishing*>(refcon);
      if (frame == 0) {
        fs::remove(gone->frame);
        gone->replace(gone->frame);
      }
      return true;
    };
    EXPECT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_MediaTooShort);
    const std::vector<ShownError> alerts = gShownErrors;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Zrn Render of \"" + fs::path(v.first).filename().string() + "\"");
    EXPECT_EQ(alerts[0].message, "Error during render: Unable to load media frame " + v.frame + ": " + v.reason);
    const std::string base = renders_ + "/gone " + v.how + "/gone " + v.how;
    EXPECT_TRUE(fs::exists(base + "_006.dpx"));
    EXPECT_FALSE(fs::exists(base + "_007.dpx"));
    fs::remove(v.frame);
  }
}

TEST_F(OutputJobs, OutputSizeFitsOrFillsThePicture) {
  // 64 x 36 into 32 x 32: fitted 32 x 18 with black bars; filled 57 x 32 cropped.
  for (bool fill : {false, true}) {
    QVOutputJobParams p = Params(kQVOutputTIFFSequence, fill ? "fill.tif" : "fit.tif");
    p.outputWidth = p.outputHeight = 32;
    if (fill) p.flags |= kQVOutputFillFrame;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
    if (!HaveTool("oiiotool")) continue;
    const std::string file = renders_ + (fill ? "/fill/fill_000.tif" : "/fit/fit_000.tif");
    EXPECT_NE(RunCapture("oiiotool --info '" + file + "'").find("32 x   32"), std::string::npos);
    // The top row: black for the fitted picture, picture for the filled one.
    const std::string top = RunCapture("oiiotool '" + file + "' --cut 32x1+0+0 --printstats 2>&1");
    const bool black = top.find("Max: 0.000000 0.000000 0.000000") != std::string::npos;
    EXPECT_EQ(black, !fill) << top;
  }
}

TEST_F(OutputJobs, FittedPicturesKeepTheirBlackBarsInEveryFrame) {
  // The inverted 64 x 36 picture into taller outputs: unscaled into 64 x 64
  // (bars of 14 rows), and scaled to 48 x 27 into 48 x 48 (bars of 10 and 11
  // rows). Every frame keeps black bars; the unscaled picture is the
  // inverted source.
  struct Case {
    uint32_t side, top, rows;
  } cases[] = {{64, 14, 36}, {48, 10, 27}};
  // Jobs at the outputs' sizes go first: their frames, full of picture, are
  // kept for the jobs after them, and none of it may show in those bars.
  QVMediaReleaseOutputFrames();
  for (const Case& c : cases) {
    const std::string side = std::to_string(c.side);
    QVFileRef square{};
    ASSERT_EQ(PLFileRefFromPath(MakeClip(folder_ + "/square" + side, c.side, c.side, 3).c_str(), &square), kQVNoErr);
    QVOutputJobParams p = Params(kQVOutputDPXSequence, ("square" + side + ".dpx").c_str());
    p.source.ref = &square;
    p.frameProcessor = Invert;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  }
  for (const Case& c : cases) {
    const std::string name = "fit" + std::to_string(c.side) + ".dpx";
    QVOutputJobParams p = Params(kQVOutputDPXSequence, name.c_str());
    p.outputWidth = p.outputHeight = c.side;
    p.frameProcessor = Invert;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
    for (uint32_t n = 0; n < kFrames; ++n) {
      char file[96];
      std::snprintf(file, sizeof file, "/fit%u/fit%u_%03u.dpx", c.side, c.side, n);
      const std::vector<float> v = ReadDPX(renders_ + file, c.side, c.side);
      ASSERT_EQ(v.size(), size_t(c.side) * c.side * 4) << file;
      double barWorst = 0, pictureWorst = 0, pictureLeast = 1;
      for (uint32_t y = 0; y < c.side; ++y)
        for (uint32_t x = 0; x < c.side; ++x)
          for (int k = 0; k < 3; ++k) {
            const double got = v[(size_t(y) * c.side + x) * 4 + 1 + size_t(k)];
            if (y < c.top || y >= c.top + c.rows) {
              barWorst = std::max(barWorst, got);
            } else {
              pictureLeast = std::min(pictureLeast, got);
              if (c.side == kW)
                pictureWorst = std::max(pictureWorst, std::abs(got - (1.0 - ClipValue(x, y - c.top, k, n))));
            }
          }
      EXPECT_EQ(barWorst, 0.0) << file;
      EXPECT_LT(pictureWorst, 1.0 / 1023) << file;
      EXPECT_LT(pictureLeast, 0.5) << file << ": the picture is there";
    }
  }
  // A movie hands each frame to its encoder and renders the next into
  // another frame: every frame of it, in its order, keeps black bars around
  // its own inverted picture (lossless, to within two 8-bit codes of
  // rounding and the converter's dither; the next frame is ten codes off).
  QVOutputJobParams p = Params(kQVOutputMovie, "fit.mov");
  p.writeSettings.codec = kQVCodecPNG;
  p.outputWidth = p.outputHeight = 64;
  p.frameProcessor = Invert;
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  QVMovie* movie = nullptr;
  ASSERT_EQ(QVMovieOpen((renders_ + "/fit.mov").c_str(), &movie), kQVMovieOpened);
  std::vector<uint8_t> got(64 * 64 * 4);
  for (uint32_t n = 0; n < kFrames; ++n) {
    ASSERT_TRUE(QVMovieDecodeFrame(movie, n, got.data(), 64 * 4, 64, 64)) << "frame " << n;
    int barWorst = 0;
    double pictureWorst = 0;
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x)
        for (int k = 0; k < 3; ++k) {
          const int code = got[(size_t(y) * 64 + x) * 4 + 1 + size_t(k)];  // A, R, G, B in memory
          if (y < 14 || y >= 14 + kH)
            barWorst = std::max(barWorst, code);
          else
            pictureWorst = std::max(pictureWorst, std::abs(code / 255.0 - (1.0 - ClipValue(x, y - 14, k, n))));
        }
    EXPECT_EQ(barWorst, 0) << "frame " << n;
    EXPECT_LT(pictureWorst, 2.0 / 255) << "frame " << n;
  }
  QVMovieClose(movie);
}

// Frame n of a provider's: every sample of the output frame written, a
// pattern that moves ten codes a frame.
bool ProvideFrame(FBFrameStruct* frame, int64_t index, QVMediaFileRef*, void*) {
  if (index >= int64_t(kFrames)) return false;
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t y = 0; y < frame->height; ++y) {
      float* row = reinterpret_cast<float*>(frame->baseAddr + size_t(k) * frame->planeBytes + size_t(y) * frame->rowBytes);
      for (uint32_t x = 0; x < frame->width; ++x) row[x] = ClipValue(x, y, int(k), uint32_t(index) * 4);
    }
  return true;
}

TEST_F(OutputJobs, AFrameProvidersFramesGoIntoTheMovieWholeAndInOrder) {
  // The provider fills the frames the job hands it, two of them in turn,
  // while the one before is converted and encoded: each frame of the
  // lossless movie is the provider's own frame n, and the movie ends where
  // the provider does. At the source's size too, where the job's decode
  // frame is its output frame.
  const uint32_t sizes[][2] = {{48, 32}, {kW, kH}};
  for (const auto& size : sizes) {
    const uint32_t w = size[0], h = size[1];
    const std::string name = "provided" + std::to_string(w) + ".mov";
    QVOutputJobParams p = Params(kQVOutputMovie, name.c_str());
    p.writeSettings.codec = kQVCodecPNG;
    p.outputWidth = w;
    p.outputHeight = h;
    p.frameProvider = ProvideFrame;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr) << w;
    QVMovie* movie = nullptr;
    ASSERT_EQ(QVMovieOpen((renders_ + "/" + name).c_str(), &movie), kQVMovieOpened) << w;
    EXPECT_EQ(QVMovieGetInfo(movie)->sampleCount, int64_t(kFrames)) << w;
    std::vector<uint8_t> got(size_t(w) * h * 4);
    for (uint32_t n = 0; n < kFrames; ++n) {
      ASSERT_TRUE(QVMovieDecodeFrame(movie, n, got.data(), w * 4, w, h)) << w << " frame " << n;
      double worst = 0;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k) {
            const int code = got[(size_t(y) * w + x) * 4 + 1 + size_t(k)];  // A, R, G, B in memory
            worst = std::max(worst, std::abs(code / 255.0 - ClipValue(x, y, k, n * 4)));
          }
      EXPECT_LT(worst, 1.0 / 255) << w << " frame " << n;
    }
    QVMovieClose(movie);
  }
}

TEST_F(OutputJobs, BackgroundJobsListedGatedAndCompletedOnTheMainThread) {
  QVMediaSetMaximumRunningJobs(0);  // counts as 1: the jobs still run
  std::atomic<int> frames{0};
  QVOutputJobParams a = Params(kQVOutputJPEGSequence, "a.jpg"), b = Params(kQVOutputJPEGSequence, "b.jpg");
  Outcome second;
  b.completionRefcon = &second;
  for (QVOutputJobParams* p : {&a, &b}) {
    p->flags = kQVOutputBackground | kQVOutputShowProgress;
    p->frameProcessor = Invert;
    p->refcon = &frames;
  }
  ASSERT_EQ(QVMediaStartOutputJob(&a), QVMediaErr_NoErr);
  ASSERT_EQ(QVMediaStartOutputJob(&b), QVMediaErr_NoErr);
  EXPECT_LE(QVMediaRunningJobs(), 1u);
  WaitForJobs();
  EXPECT_EQ(outcome_.result.load(), 0u);
  EXPECT_EQ(second.result.load(), 0u);
  EXPECT_EQ(frames.load(), int(2 * kFrames));
  EXPECT_EQ(QVJobListIds(nullptr, 0), 0u) << "finished jobs leave the list";
  const QVOutputJob* left = a.job;  // copied: the record is packed
  EXPECT_EQ(left, nullptr);
  EXPECT_TRUE(fs::exists(renders_ + "/a/a_011.jpg"));
  EXPECT_TRUE(fs::exists(renders_ + "/b/b_011.jpg"));
  EXPECT_EQ(QVProgressOpenCount(), 0u);
}

// A job that asks where its sequence goes stays pending while the save
// panel is open, then runs under the name chosen there; the frames go into
// the folder named in the panel, with that name, and nowhere else.
struct PostSeen {
  uint32_t status;
  std::string task;
};
std::vector<PostSeen> gPostsSeen;
QVOutputJobParams* gWatched = nullptr;

void SeeJobOnPost(void*) {
  QVOutputJob* job = nullptr;
  std::memcpy(&job, reinterpret_cast<const char*>(gWatched) + offsetof(QVOutputJobParams, job), sizeof job);
  if (!job) return;  // the row's own post, before the job is in the record
  PostSeen seen{__atomic_load_n(&job->status, __ATOMIC_ACQUIRE), {}};
  uint32_t ids[4];
  if (QVJobListIds(ids, 4) == 1) {
    QVJobItemData data;
    if (QVJobListItemData(ids[0], kQVJobPropertyTask, &data, false) == kQVNoErr) seen.task = data.text;
  }
  gPostsSeen.push_back(seen);
}

// The application's answer to where a job's output goes (the folder and
// the name, or a refusal), and the questions it was asked, with the thread
// each was asked on.
struct SaveAsked {
  std::string title, suggested;
  int32_t dialogID;
  bool onMainThread;
  bool newFolder;
};
struct SaveAnswer {
  std::string folder, name;
  QVStatus status = kQVNoErr;
  std::vector<SaveAsked> asked;
  bool replacing = false;  // the panel already asked before replacing what stands at the name
};
SaveAnswer gSaveAnswer;

QVStatus AnswerSaveQuestion(const QVMediaSaveQuestion* question, QVFileRef* folder, std::string* name,
                            bool* replacing) {
  gSaveAnswer.asked.push_back(
      {question->title, question->suggestedName, question->dialogID, PLIsMainThread(), question->newFolder});
  if (gSaveAnswer.status != kQVNoErr) return gSaveAnswer.status;
  if (PLFileRefFromPath(gSaveAnswer.folder.c_str(), folder) != kQVNoErr) return kQVErrFileNotFound;
  *name = gSaveAnswer.name;
  *replacing = gSaveAnswer.replacing;
  return kQVNoErr;
}

// Runs a background job whose record asks for its place to its end, the
// main thread answering its calls and events meanwhile.
void RunAskingJob(QVOutputJobParams* p) {
  ASSERT_EQ(QVMediaStartOutputJob(p), QVMediaErr_NoErr);
  for (int i = 0; i < 3000 && QVMediaOutstandingJobs() > 0; ++i) {
    PLDrainMainThreadCalls();
    QVMediaDrainEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  PLSetMainThreadWakeHook(nullptr, nullptr);
  PLDrainMainThreadCalls();
  QVMediaDrainEvents();
  ASSERT_EQ(QVMediaOutstandingJobs(), 0u);
}

TEST_F(OutputJobs, ASequenceAskedForGoesWhereAndAsThePanelSaysAndWaitsPendingMeanwhile) {
  QVOutputJobParams p = Params(kQVOutputDPXSequence, "clip.dpx");
  p.flags = kQVOutputBackground | kQVOutputAskLocation;
  gSaveAnswer = SaveAnswer{renders_, "graded", kQVNoErr, {}};
  QVMediaInstallSaveQuestion(AnswerSaveQuestion);
  gPostsSeen.clear();
  gWatched = &p;
  PLSetMainThreadWakeHook(SeeJobOnPost, nullptr);
  RunAskingJob(&p);
  QVMediaInstallSaveQuestion(nullptr);
  EXPECT_EQ(outcome_.result.load(), 0u);

  const std::vector<SaveAsked>& asked = gSaveAnswer.asked;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Save Sequence As");
  EXPECT_EQ(asked[0].suggested, "clip");
  EXPECT_EQ(asked[0].dialogID, int32_t(QVFourCC("QVof")));
  EXPECT_TRUE(asked[0].onMainThread);
  EXPECT_TRUE(asked[0].newFolder) << "a folder of that name is the job's to ask about";
  ASSERT_FALSE(gPostsSeen.empty());
  EXPECT_EQ(gPostsSeen.front().status, uint32_t(kQVJobPending)) << "the panel's call finds the job pending";
  bool ranAsChosen = false;
  for (const PostSeen& seen : gPostsSeen) ranAsChosen |= seen.status == kQVJobRunning && seen.task == "graded.dpx";
  EXPECT_TRUE(ranAsChosen) << "the row shows the chosen name once the job runs";
  EXPECT_EQ(Files(renders_).front(), "graded");
  EXPECT_TRUE(fs::exists(renders_ + "/graded/graded_000.dpx"));
  EXPECT_TRUE(fs::exists(renders_ + "/graded/graded_011.dpx"));
  EXPECT_FALSE(fs::exists(renders_ + "/graded/clip")) << "no folder inside the one named";
}

// A movie asks where its file goes in the same way; a refused answer, or
// no application to answer, ends the job as cancelled with nothing written.
TEST_F(OutputJobs, AMovieAskedForGoesWhereTheAnswerSaysAndARefusalCancelsIt) {
  struct Case {
    const char* what;
    bool installed;
    QVStatus answer;
    uint32_t result;
  };
  const Case kCases[] = {
      {"answered", true, kQVNoErr, QVMediaErr_NoErr},
      {"refused", true, kQVErrCancelled, QVMediaErr_UserCanceledErr},
      {"nobody to ask", false, kQVNoErr, QVMediaErr_UserCanceledErr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string folder = renders_ + "/" + c.what;
    fs::create_directories(folder);
    QVOutputJobParams p = Params(kQVOutputMovie, "clip.mov");
    p.flags = kQVOutputBackground | kQVOutputAskLocation;
    gSaveAnswer = SaveAnswer{folder, "chosen.mov", c.answer, {}};
    QVMediaInstallSaveQuestion(c.installed ? AnswerSaveQuestion : nullptr);
    outcome_.calls = 0;
    outcome_.result = 0xFFFFFFFFu;
    PLSetMainThreadWakeHook([](void*) {}, nullptr);
    RunAskingJob(&p);
    QVMediaInstallSaveQuestion(nullptr);
    EXPECT_EQ(outcome_.calls.load(), 1);
    EXPECT_EQ(outcome_.result.load(), c.result);
    EXPECT_EQ(gSaveAnswer.asked.size(), c.installed ? 1u : 0u);
    if (c.installed) {
      EXPECT_EQ(gSaveAnswer.asked[0].title, "Save Output As");
      EXPECT_EQ(gSaveAnswer.asked[0].suggested, "clip");
      EXPECT_EQ(gSaveAnswer.asked[0].dialogID, int32_t(QVFourCC("QVso")));
      EXPECT_FALSE(gSaveAnswer.asked[0].newFolder);
      EXPECT_TRUE(gSaveAnswer.asked[0].onMainThread);
    }
    EXPECT_EQ(fs::exists(folder + "/chosen.mov"), c.result == QVMediaErr_NoErr);
    EXPECT_EQ(Files(folder).size(), c.result == QVMediaErr_NoErr ? 1u : 0u);
  }
}

// A sequence named, in the save panel, as a folder that is there already
// asks first. Replaced, the folder holds the new frames and none of an
// earlier, longer export's (the user's other files stay); kept, the new
// frames go into a new folder and the old one is untouched.
TEST_F(OutputJobs, ASequenceOverAnEarlierOneAsksAndLeavesOnlyItsOwnFrames) {
  const std::string earlier = renders_ + "/graded";
  auto makeEarlier = [&] {
    fs::remove_all(earlier);
    fs::create_directories(earlier);
    for (int n = 0; n < 50; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "/graded_%03d.dpx", n);
      WriteFrameFile(earlier + name, "an earlier frame", "graded.dpx");
    }
    WriteFrameFile(earlier + "/graded_0003.dpx", "a frame of a longer export", "graded.dpx");
    // Named as a frame of the export, but the user's own: it stays.
    WriteFrameFile(earlier + "/graded_070.dpx", "the user's", "");
    std::ofstream(earlier + "/notes.txt") << "the user's";
    std::ofstream(earlier + "/graded_012.dpx.txt") << "the user's";
    fs::create_directories(earlier + "/graded_060.dpx");
  };
  const struct {
    PLAlertAnswer answer;
    const char* folder;
  } choices[] = {{kPLAnswerDefault, "graded"}, {kPLAnswerOther, "graded 1"}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.folder);
    makeEarlier();
    fs::remove_all(renders_ + "/graded 1");
    QVOutputJobParams p = Params(kQVOutputDPXSequence, "clip.dpx");
    p.flags = kQVOutputAskLocation | kQVOutputShowProgress;
    gSaveAnswer = SaveAnswer{renders_, "graded", kQVNoErr, {}, false};
    QVMediaInstallSaveQuestion(AnswerSaveQuestion);
    PLAlertScriptBegin();
    PLAlertScriptAnswer(choice.answer);
    // The progress window opens once the question is answered: one opened
    // before would stand over it.
    static PLAlertSink scripted;
    static uint32_t progressAtQuestion;
    scripted = PLGetAlertSink();
    progressAtQuestion = 99;
    const PLAlertSink counting{[](const PLAlertRequest& r, void*) {
                                 progressAtQuestion = QVProgressOpenCount();
                                 return scripted.show(r, scripted.context);
                               },
                               nullptr};
    PLSetAlertSink(&counting);
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
    PLSetAlertSink(&scripted);
    QVProgressDrainEvents();
    EXPECT_EQ(progressAtQuestion, 0u);
    EXPECT_EQ(QVProgressOpenCount(), 0u) << "the job's progress window has opened and closed";
    QVMediaInstallSaveQuestion(nullptr);
    const std::vector<PLRecordedAlert> asked = PLAlertScriptRecorded();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "\xE2\x80\x9Cgraded\xE2\x80\x9D already exists. Do you want to replace it?");
    EXPECT_EQ(asked[0].defaultButton, "Replace");
    EXPECT_EQ(asked[0].otherButton, "Keep Both");
    std::vector<std::string> want;
    for (uint32_t n = 0; n < kFrames; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "graded_%03u.dpx", n);
      want.push_back(name);
    }
    if (choice.answer == kPLAnswerDefault) {
      for (const char* kept : {"graded_012.dpx.txt", "graded_060.dpx", "graded_070.dpx", "notes.txt"})
        want.push_back(kept);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(Files(earlier), want);
      EXPECT_EQ(ReadDPX(earlier + "/graded_005.dpx", kW, kH).size(), size_t(kW) * kH * 4) << "a new frame";
    } else {
      EXPECT_EQ(Files(renders_ + "/graded 1"), want);
      EXPECT_EQ(Files(earlier).size(), 55u) << "the earlier export stays whole";
    }
  }
}

// Another user who may write in the folder the frames go to (a shared
// folder without the sticky bit, where the kernel's protection of links
// does not hold) plants the chosen sequence folder's name as a link to a
// folder of the user's: replacing it writes no frame there and removes
// none of its files, not even a frame an earlier export of that name left.
TEST_F(OutputJobs, ASequenceFolderAnotherUserPlantedIsNotWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  ASSERT_EQ(chmod(renders_.c_str(), 0777), 0);
  const std::string victim = folder_ + "/victim";
  fs::create_directories(victim);
  WriteFrameFile(victim + "/graded_020.dpx", "the user's", "graded.dpx");
  OtherUserProcess other([&] { return symlink(victim.c_str(), (renders_ + "/graded").c_str()) == 0; }, false);
  ASSERT_TRUE(other.planted);
  QVOutputJobParams p = Params(kQVOutputDPXSequence, "clip.dpx");
  p.flags = kQVOutputAskLocation;
  gSaveAnswer = SaveAnswer{renders_, "graded", kQVNoErr, {}, true};
  QVMediaInstallSaveQuestion(AnswerSaveQuestion);
  static_cast<void>(QVMediaStartOutputJob(&p));  // the outcome is the completion's
  QVMediaInstallSaveQuestion(nullptr);
  EXPECT_EQ(outcome_.result.load(), uint32_t(QVMediaErr_ExportFailed));
  EXPECT_EQ(Files(victim), std::vector<std::string>{"graded_020.dpx"});
}

// A sequence's folder is made as its frames are: 0777 less the umask.
TEST_F(OutputJobs, ASequenceFolderTakesTheUmask) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{027, 0750}, {002, 0775}};
  for (const auto& c : cases) {
    const std::string name = "masked" + std::to_string(c.umask);
    QVOutputJobParams p = Params(kQVOutputJPEGSequence, (name + ".jpg").c_str());
    const mode_t before = umask(c.umask);
    const QVMediaErr started = QVMediaStartOutputJob(&p);
    umask(before);
    ASSERT_EQ(started, QVMediaErr_NoErr);
    struct stat st;
    ASSERT_EQ(stat((renders_ + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.umask;
  }
}

// Only the frames an export of that name writes are taken for an earlier
// export's: other names, other kinds of entry, numbers of other lengths
// than frames have, and files without the mark of a frame written for that
// name (the user's own, another export's) are left.
TEST(OutputNaming, StaleFramesAreOnlyThoseOfTheSequencesOwnNaming) {
  const std::string dir = MakeScratchFolder("stale");
  for (const char* name : {"shot_000.tif", "shot_001.tif", "shot_002.tif", "shot_007.tif", "shot_0001.tif",
                           "shot_12345678.tif", "shot_01.tif", "shot_123456789.tif", "shot_00a.tif", "shot_003.dpx",
                           "take_004.tif", "shot_005.tif.bak", "shot005.tif"})
    WriteFrameFile(dir + "/" + name, "x", "shot.tif");
  WriteFrameFile(dir + "/shot_004.tif", "the user's", "");
  WriteFrameFile(dir + "/shot_006.tif", "another export's", "shot.dpx");
  fs::create_directories(dir + "/shot_008.tif");
  fs::create_symlink(dir + "/shot_000.tif", dir + "/shot_009.tif");
  EXPECT_EQ(QVOutputRemoveStaleFrames(dir.c_str(), "shot.tif", 3, 3), 3u);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"shot005.tif", "shot_000.tif", "shot_001.tif", "shot_002.tif",
                                            "shot_003.dpx", "shot_004.tif", "shot_005.tif.bak", "shot_006.tif",
                                            "shot_008.tif", "shot_009.tif",
                                            "shot_00a.tif", "shot_01.tif", "shot_123456789.tif", "take_004.tif"}));
}

// A task that has ended has only posted its completion: the main thread
// has not run it yet, and the event stays pending until it does, so a
// waiter that looks at both never sees a job as done before its end ran.
TEST_F(OutputJobs, AnEndedJobsCompletionIsPendingUntilTheMainThreadRunsIt) {
  QVOutputJobParams p = Params(kQVOutputJPEGSequence, "c.jpg");
  p.flags = kQVOutputBackground;
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  for (int i = 0; i < 3000 && QVMediaOutstandingJobs() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(QVMediaOutstandingJobs(), 0u);
  EXPECT_EQ(outcome_.calls.load(), 0);
  EXPECT_EQ(QVMediaPendingEvents(), 1u);
  QVMediaDrainEvents();
  EXPECT_EQ(outcome_.calls.load(), 1);
  EXPECT_EQ(outcome_.result.load(), 0u);
  EXPECT_EQ(QVMediaPendingEvents(), 0u);
}

TEST_F(OutputJobs, AJobTaskThatCannotBeMadeCompletesWith1005) {
  QVOutputJobParams p = Params(kQVOutputDPXSequence, "x.dpx");
  p.flags = kQVOutputBackground;
  media::gFailNextJobTask = true;
  EXPECT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_InsufficientMemory);
  EXPECT_EQ(outcome_.calls.load(), 1);
  EXPECT_EQ(outcome_.result.load(), QVMediaErr_InsufficientMemory);
  EXPECT_EQ(QVMediaOutstandingJobs(), 0u);
}

// A background job's completion owns what the job holds, so its post to the
// main thread must not be lost: the start makes room for it, and a start
// that cannot completes at once with 1005 and starts nothing; once started,
// the completion arrives however short of memory the queue has become.
TEST_F(OutputJobs, ABackgroundJobsCompletionIsNeverLostForWantOfRoom) {
  {
    QVOutputJobParams p = Params(kQVOutputDPXSequence, "none.dpx");
    p.flags = kQVOutputBackground;
    media::gFailEventRoom = true;
    EXPECT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_InsufficientMemory);
    media::gFailEventRoom = false;
    EXPECT_EQ(outcome_.calls.load(), 1);
    EXPECT_EQ(outcome_.result.load(), QVMediaErr_InsufficientMemory);
    EXPECT_EQ(QVMediaOutstandingJobs(), 0u);
    EXPECT_EQ(QVMediaPendingEvents(), 0u);
    EXPECT_TRUE(Files(renders_).empty());
  }
  outcome_.calls = 0;
  QVOutputJobParams p = Params(kQVOutputDPXSequence, "late.dpx");
  p.flags = kQVOutputBackground;
  // On the job's own task, once it runs: no room can be made from here on.
  p.frameProcessor = [](FBFrameStruct*, int64_t, QVMediaFileRef*, void*) {
    media::gFailEventRoom = true;
    return true;
  };
  // And the completion still runs where completions run: on the main thread.
  static std::atomic<bool> completedOnMain{false};
  completedOnMain = false;
  p.completion = [](QVOutputJobParams* params, uint32_t result) {
    completedOnMain = PLIsMainThread();
    Completed(params, result);
  };
  ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
  WaitForJobs();
  const bool roomFailed = media::gFailEventRoom.exchange(false);
  EXPECT_TRUE(roomFailed) << "the job ran no frame";
  EXPECT_EQ(outcome_.calls.load(), 1) << "the completion was lost";
  EXPECT_EQ(outcome_.result.load(), 0u);
  EXPECT_TRUE(completedOnMain.load()) << "the completion ran on the job's task";
  EXPECT_TRUE(fs::exists(renders_ + "/late/late_011.dpx"));
}

// Hits Cancel in the job's progress window after `stopAfter` frames.
struct CancelAt {
  QVOutputJobParams* params;
  int stopAfter;
  std::atomic<int> seen{0};
};

bool CancelAfter(FBFrameStruct*, int64_t, QVMediaFileRef*, void* refcon) {
  auto* c = static_cast<CancelAt*>(refcon);
  if (++c->seen == c->stopAfter) {
    QVOutputJob* job = c->params->job;  // the filter runs on the job's own task
    if (job) __atomic_store_n(&job->cancelWord, kQVProgressUserCancelled, __ATOMIC_RELEASE);
  }
  return true;
}

TEST_F(OutputJobs, CancelStopsWithinOneFrameAndLeavesNoPartialFile) {
  for (uint32_t format : {kQVOutputMovie, kQVOutputDevice, kQVOutputDPXSequence}) {
    QVOutputJobParams p = Params(format, format == kQVOutputDPXSequence ? "c.dpx" : "c.mov");
    CancelAt cancel{&p, 4};
    p.flags = kQVOutputBackground | kQVOutputShowProgress;
    p.frameFilter = CancelAfter;
    p.refcon = &cancel;
    outcome_.calls = 0;
    ASSERT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_NoErr);
    WaitForJobs();
    EXPECT_EQ(outcome_.result.load(), QVMediaErr_UserCanceledErr) << format;
    EXPECT_EQ(cancel.seen.load(), 4) << "the frame after the Cancel is not started";
    for (const std::string& f : Files(renders_)) {
      EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;
      EXPECT_EQ(f.find("ZrnGenerateTemp"), std::string::npos) << f;
      EXPECT_NE(f, "c.mov");
    }
  }
  // The sequence keeps its whole frames only.
  EXPECT_EQ(Files(renders_), (std::vector<std::string>{"c", "c/c_000.dpx", "c/c_001.dpx", "c/c_002.dpx", "c/c_003.dpx"}));
}

// An export killed while it wrote leaves its temporary files; the next
// export into the same folder removes them, whatever file they were for:
// writers' temporary files that no live writer holds, those of a killed
// sequence in its own folder, and device-export movies of ended processes.
// A live writer's file, this process's device movie, a killed writer's file
// in a folder the export does not write to, and the user's files only named
// like ours stay.
TEST_F(OutputJobs, TheNextExportRemovesWhatKilledExportsLeft) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const std::string deadMovie = "ZrnGenerateTemp" + std::to_string(uint64_t(ended) * 1000 + 3) + ".mov";
  const std::string ourMovie = "ZrnGenerateTemp" + std::to_string(uint64_t(getpid()) * 1000 + 999) + ".mov";
  fs::create_directories(renders_ + "/graded");
  fs::create_directories(renders_ + "/graded 2");
  fs::create_directories(renders_ + "/other");
  std::ofstream(renders_ + "/" + deadMovie) << "left by a killed export";
  const std::vector<std::string> left = {LeftByAKilledWriter(renders_ + "/old take.mov"),
                                         LeftByAKilledWriter(renders_ + "/graded/graded_004.dpx"),
                                         LeftByAKilledWriter(renders_ + "/graded 2/graded_000.dpx"),
                                         renders_ + "/" + deadMovie};
  std::vector<std::string> kept = {LeftByAKilledWriter(renders_ + "/other/x.dpx")};
  for (const std::string& path : left) ASSERT_TRUE(fs::exists(path)) << path;
  for (const char* name : {"notes.tmp-abc", "notes.tmp-abcdefg", "notes.txt.tmp-backup", "Draft.tmp-2024v1",
                           "old take.mov.tmp-Ab12Cd", "graded/graded_000.dpx", "graded/graded_004.dpx.tmp-Zz99Yy"}) {
    kept.push_back(renders_ + "/" + name);
    std::ofstream(kept.back()) << "keep";
  }
  kept.push_back(renders_ + "/" + ourMovie);
  std::ofstream(kept.back()) << "keep";
  PLReplacement live;
  ASSERT_EQ(PLBeginReplacement((renders_ + "/busy.mov").c_str(), 0644, &live), kQVNoErr);

  QVOutputJobParams movie = Params(kQVOutputMovie, "new.mov");
  ASSERT_EQ(QVMediaStartOutputJob(&movie), QVMediaErr_NoErr);
  EXPECT_FALSE(fs::exists(left[0]));
  EXPECT_FALSE(fs::exists(left[3]));
  EXPECT_TRUE(fs::exists(left[1])) << "a sequence's own folder is swept by the next sequence";
  QVOutputJobParams sequence = Params(kQVOutputDPXSequence, "graded.dpx");
  ASSERT_EQ(QVMediaStartOutputJob(&sequence), QVMediaErr_NoErr);
  for (const std::string& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(live.temp)) << "a writer still at work keeps its file";
  PLAbandonReplacement(&live);
  EXPECT_TRUE(fs::exists(renders_ + "/graded 1/graded_011.dpx"));
}

// A movie named as its own source is refused before anything is written:
// the source stays as it was and the report names the file.
TEST_F(OutputJobs, AMovieIsNeverWrittenOverItsSource) {
  const auto size = fs::file_size(source_);
  const auto written = fs::last_write_time(source_);
  const fs::path source(source_);
  QVFileRef folderRef{};
  ASSERT_EQ(PLFileRefFromPath(source.parent_path().c_str(), &folderRef), kQVNoErr);
  QVOutputJobParams p = Params(kQVOutputMovie, source.filename().c_str());
  p.outputFolder.ref = &folderRef;
  EXPECT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_ExportFailed);
  EXPECT_EQ(fs::file_size(source_), size);
  EXPECT_EQ(fs::last_write_time(source_), written);
  EXPECT_EQ(QVOutputTakeFailureText(&p),
            "Cannot save \"" + source_ + "\": it is the clip being rendered; choose another name");
}

// A movie job at a size its codec's subsampling cannot take is refused with
// the reason in words and nothing written; codecs without subsampling
// write the odd size as it is.
TEST_F(OutputJobs, AnOddSizeTheCodecCannotTakeIsRefusedSayingWhy) {
  struct Case {
    uint32_t codec;
    uint32_t width, height;
    const char* refusal;  // null: written
  } cases[] = {
      {kQVCodecH264, 63, 35,
       "H.264 pictures (Y'CbCr 4:2:0) need an even width and height, and the movie is 63 x 35; choose an even size, "
       "or a codec without subsampling (PNG or uncompressed RGB)"},
      {kQVCodecH264, 64, 35,
       "H.264 pictures (Y'CbCr 4:2:0) need an even width and height, and the movie is 64 x 35; choose an even size, "
       "or a codec without subsampling (PNG or uncompressed RGB)"},
      {kQVCodecJPEG, 63, 36,
       "Motion JPEG pictures (Y'CbCr 4:2:2) need an even width, and the movie is 63 x 36; choose an even size, or a "
       "codec without subsampling (PNG or uncompressed RGB)"},
      {kQVCodecProRes422, 64, 35, nullptr},
      {kQVCodecPNG, 63, 35, nullptr},
  };
  for (const Case& c : cases) {
    QVOutputJobParams p = Params(kQVOutputMovie, "odd.mov");
    p.outputWidth = c.width;
    p.outputHeight = c.height;
    p.writeSettings.codec = c.codec;
    const uint32_t result = QVMediaStartOutputJob(&p);
    const std::string path = renders_ + "/odd.mov";
    if (c.refusal) {
      EXPECT_EQ(result, QVMediaErr_ParameterError) << c.width << "x" << c.height;
      EXPECT_EQ(QVOutputTakeFailureText(&p), "Cannot save \"" + path + "\": " + c.refusal);
      EXPECT_FALSE(fs::exists(path));
    } else {
      EXPECT_EQ(result, QVMediaErr_NoErr) << c.width << "x" << c.height;
      EXPECT_EQ(QVOutputTakeFailureText(&p), "");
      if (HaveTool("ffprobe")) {
        EXPECT_EQ(RunCapture("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                             path + "'"),
                  std::to_string(c.width) + "," + std::to_string(c.height) + "\n");
      }
    }
    EXPECT_EQ(Files(renders_), c.refusal ? std::vector<std::string>{} : std::vector<std::string>{"odd.mov"});
    fs::remove(path);
  }
}

TEST_F(OutputJobs, AFullDiskFailsTheJobWithNothingHalfWritten) {
  const std::string small = folder_ + "/small";
  fs::create_directories(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  QVFileRef smallRef{};
  ASSERT_EQ(PLFileRefFromPath(small.c_str(), &smallRef), kQVNoErr);
  for (uint32_t format : {kQVOutputDPXSequence, kQVOutputTIFFSequence, kQVOutputMovie}) {
    QVOutputJobParams p = Params(format, format == kQVOutputMovie ? "full.mov" : "full.x");
    p.outputFolder.ref = &smallRef;
    p.outputWidth = 320;
    p.outputHeight = 180;
    p.writeSettings.codec = kQVCodecProRes422;
    EXPECT_EQ(QVMediaStartOutputJob(&p), QVMediaErr_ExportFailed) << format;
    for (const auto& e : fs::recursive_directory_iterator(small)) {
      EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
      EXPECT_NE(e.path().filename(), "full.mov");
      EXPECT_FALSE(e.is_directory()) << e.path() << ": a sequence's folder is not left empty";
    }
    // The report names the file that could not be written and says why.
    const std::string failure = QVOutputTakeFailureText(&p);
    const std::string file = format == kQVOutputMovie ? "/full.mov" : "/full/full_000.x";
    EXPECT_EQ(failure, "Cannot save \"" + small + file + "\": disk full (error -34)") << format;
    EXPECT_EQ(QVOutputTakeFailureText(&p), "") << "told once";
  }
  umount(small.c_str());
}

TEST_F(OutputJobs, MovieAndDeviceFromTheClip) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  QVOutputJobParams movie = Params(kQVOutputMovie, "graded.mov");
  movie.writeSettings.codec = kQVCodecProRes422;
  movie.frameProcessor = Invert;
  ASSERT_EQ(QVMediaStartOutputJob(&movie), QVMediaErr_NoErr);
  const std::string path = renders_ + "/graded.mov";
  auto probe = [](const std::string& file, const std::string& what) {
    return RunCapture("ffprobe -v error -select_streams v:0 -count_frames -show_entries " + what +
                      " -of default=nw=1:nk=1 '" + file + "'");
  };
  EXPECT_EQ(probe(path, "stream=codec_name"), "prores\n");
  EXPECT_EQ(probe(path, "stream=nb_read_frames"), "12\n");
  EXPECT_EQ(probe(path, "stream=r_frame_rate"), "24/1\n");
  EXPECT_NE(RunCapture("ffprobe -v error -show_entries stream_tags=timecode -of default=nw=1:nk=1 '" + path + "'")
                .find("01:00:00:00"),
            std::string::npos);

  QVOutputJobParams device = Params(kQVOutputDevice, "phone.mp4");
  ASSERT_EQ(QVMediaStartOutputJob(&device), QVMediaErr_NoErr);
  EXPECT_EQ(probe(renders_ + "/phone.mp4", "stream=codec_name"), "h264\n");
  EXPECT_EQ(probe(renders_ + "/phone.mp4", "stream=nb_read_frames"), "12\n");
  EXPECT_EQ(Files(renders_), (std::vector<std::string>{"graded.mov", "phone.mp4"})) << "no temporary movie left";
}

}  // namespace
