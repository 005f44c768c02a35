// The commands that load and save ASC CDL files and export 3D LUTs, on the
// headless correction window: each asks for its file and does its work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/commands/app_commands.h"
#include "app/commands/library_services.h"
#include "app/library/lut3d_export.h"
#include "app/library/reference_images.h"
#include "media/media_file.h"
#include "platform/alert_script.h"
#include "platform/file_contents.h"
#include "platform/prefs_store.h"
#include "platform/ui/ui_dialogs.h"
#include "settings/file_panels.h"
#include "settings/prefs.h"
#include "tests/app/commands/command_window.h"
#include "tests/media/media_test_files.h"
#include "tests/scratch_folder.h"

namespace {

TKDialogAnswer Choose(const std::string& path) {
  TKDialogAnswer a;
  a.path = path;
  return a;
}

class LibraryCommands : public CommandWindowTest {
 protected:
  static std::string Read(const std::string& path) {
    std::string text;
    EXPECT_EQ(PLReadFileContents(path.c_str(), 1 << 24, &text), kQVNoErr) << path;
    return text;
  }
};

// Opens the named pipe for writing after `seconds`, unless told to stand
// down first: a reader left waiting on the pipe is let go, and the test ends
// with its failure instead of hanging.
class PipeWatchdog {
 public:
  PipeWatchdog(std::string pipe, double seconds) : pipe_(std::move(pipe)) {
    thread_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; })) return;
      fired_ = true;
      const int fd = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
  }
  // True when the reader had to be let go.
  bool StandDown() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    return fired_;
  }

 private:
  std::string pipe_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false, fired_ = false;
  std::thread thread_;
};

}  // namespace

// With a clip loaded as the source, the list names the clip's file.
TEST_F(LibraryCommands, SavedCDLNamesTheSourceClipsFile) {
  ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string clipFolder = folder + "/A&B";
  std::filesystem::create_directories(clipFolder);
  const std::string clip =
      WriteTestClip(clipFolder, 8, 4, 2, [](uint32_t, uint32_t, int, uint32_t) { return 0.5f; });
  QVMediaFileRef* ref = nullptr;
  ASSERT_EQ(QVMediaOpenPath(clip.c_str(), &ref, 0), QVMediaErr_NoErr);
  SetSourceMedia(ref);
  TKQueueDialogAnswer(Choose(folder + "/named.cdl"));
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveCDL, nullptr), kQVErrNotHandled);
  SetSourceMedia(nullptr);
  EXPECT_NE(Read(folder + "/named.cdl").find("\t\t<MediaRef ref=\"" + folder + "/A&amp;B/shot_0100.dpx\"/>\n"),
            std::string::npos)
      << Read(folder + "/named.cdl");
}

TEST_F(LibraryCommands, SaveAndLoadCDLGoThroughTheUndoRing) {
  gUISettings.rgbEnable = gUISettings.rgb[kVLRangeMaster].enable = 1;  // the gain renders, so it is exported
  gUISettings.rgb[kVLRangeMaster].channel[1].gain = 1.5f;
  TKQueueDialogAnswer(Choose(folder + "/grade.cdl"));
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveCDL, nullptr), kQVErrNotHandled);
  EXPECT_NE(Read(folder + "/grade.cdl").find("<Slope>1.0000 1.5000 1.0000</Slope>"), std::string::npos);
  EXPECT_EQ(Read(folder + "/grade.cdl").find("MediaRef"), std::string::npos) << "no clip, no MediaRef";

  gUISettings.rgb[kVLRangeMaster].channel[1].gain = 0.5f;
  const VL_SettingsStruct edited = gUISettings;
  TKQueueDialogAnswer(Choose(folder + "/grade.cdl"));
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadCDL, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gUISettings.rgb[kVLRangeMaster].channel[1].gain, 1.5f);
  EXPECT_EQ(gUISettings.hsl[kVLRangeMaster].enable, 1u);
  EXPECT_EQ(HandleAppCommand(kAppCmdUndo, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gUISettings.rgb[kVLRangeMaster].channel[1].gain, edited.rgb[kVLRangeMaster].channel[1].gain);

  // A list that cannot be used says why and changes nothing.
  const std::string bad = "<ColorDecisionList/>";
  ASSERT_EQ(PLReplaceFileContents((folder + "/bad.cdl").c_str(), bad.data(), bad.size()), kQVNoErr);
  const VL_SettingsStruct before = gUISettings;
  TKQueueDialogAnswer(Choose(folder + "/bad.cdl"));
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadCDL, nullptr), kQVErrNotHandled);
  EXPECT_EQ(std::memcmp(&before, &gUISettings, sizeof before), 0);
  ASSERT_EQ(PLAlertScriptRecorded().size(), 1u);
  EXPECT_EQ(PLAlertScriptRecorded()[0].message, "Invalid CDL - Missing ColorCorrection element");
}

TEST_F(LibraryCommands, EveryExportCommandWritesItsFormat) {
  size_t count = 0;
  const LUT3DFormat* formats = LUT3DFormats(&count);
  for (size_t i = 0; i < count; ++i) {
    const std::string path = folder + "/export" + std::to_string(i) + "." + formats[i].extension;
    TKQueueDialogAnswer(Choose(path));
    EXPECT_EQ(HandleAppCommand(formats[i].command, nullptr), kQVErrNotHandled) << formats[i].name;
    EXPECT_GT(Read(path).size(), size_t(4096 * 10)) << formats[i].name;
  }
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  // A failed export names the file and the reason.
  std::filesystem::create_directory(folder + "/lut.3dl");
  TKQueueDialogAnswer(Choose(folder + "/lut.3dl"));
  EXPECT_EQ(HandleAppCommand(kAppCmdExportLustre, nullptr), kQVErrNotHandled);
  ASSERT_EQ(PLAlertScriptRecorded().size(), 1u);
  EXPECT_EQ(PLAlertScriptRecorded()[0].message,
            "Cannot save \"" + folder + "/lut.3dl\": a folder of that name is in the way (error -1302)");
}

// A named pipe (or a device) chosen in "Load Settings..." or "Load ASC
// CDL..." is refused at once with its path and the reason; the correction
// is unchanged. Reading it would wait for a writer for ever.
TEST_F(LibraryCommands, LoadingANamedPipeOrADeviceIsRefusedWithoutWaiting) {
  const std::string pipe = folder + "/look.vlpreset";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string cdlPipe = folder + "/grade.cdl";
  ASSERT_EQ(mkfifo(cdlPipe.c_str(), 0600), 0);
  struct Case {
    uint32_t command;
    std::string path;
  };
  const Case cases[] = {
      {kAppCmdLoadSettings, pipe}, {kAppCmdLoadCDL, cdlPipe}, {kAppCmdLoadSettings, "/dev/zero"},
      {kAppCmdLoadCDL, "/dev/zero"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PLAlertScriptBegin();
    const VL_SettingsStruct before = gUISettings;
    TKQueueDialogAnswer(Choose(c.path));
    PipeWatchdog watchdog(c.path, 10.0);
    EXPECT_EQ(HandleAppCommand(c.command, nullptr), kQVErrNotHandled);
    EXPECT_FALSE(watchdog.StandDown()) << "the command waited on the pipe";
    EXPECT_EQ(std::memcmp(&before, &gUISettings, sizeof before), 0);
    ASSERT_EQ(PLAlertScriptRecorded().size(), 1u);
    EXPECT_EQ(PLAlertScriptRecorded()[0].message,
              "Cannot open \"" + c.path + "\": not a regular file (a folder, named pipe, device or socket) (error -1302)");
  }
}
