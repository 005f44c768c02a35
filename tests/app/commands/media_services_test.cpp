// What MediaInstallServices gives the media library, which shows nothing
// itself: the image-sequence question and a job's error become the
// application's alerts, and playback's prefetch timer runs on the
// toolkit's loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/media_services.h"
#include "media/media_file.h"
#include "media/media_worker.h"
#include "media/output_job.h"
#include "platform/alert_script.h"
#include "platform/ui/ui_loop.h"
#include "tests/app/program_test_hooks.h"
#include "tests/media/media_test_files.h"
#include "tests/scratch_folder.h"

namespace {

// The hook tables MediaInstallServices fills, the alert script and the file
// opened are put back however the test ends.
class MediaServices : public ::testing::Test {
 protected:
  const TestProgramHookTables before;
  QVMediaFileRef* ref = nullptr;

  void TearDown() override {
    PLAlertScriptEnd();
    if (ref) {
      EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    }
    before.PutBack();
  }
};

TEST_F(MediaServices, TheMediasQuestionErrorsAndTimerGoThroughTheApplication) {
  MediaInstallServices();
  ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("media_services");
  for (int i = 1; i <= 3; ++i) WriteTestDPX(folder, "shot." + std::to_string(i) + ".dpx");
  const std::string second = folder + "/shot.2.dpx";

  PLAlertScriptBegin();
  PLAlertScriptAnswer(kPLAnswerOther);
  ASSERT_EQ(QVMediaOpenPath(second.c_str(), &ref, kQVMediaOpenAskSequence), QVMediaErr_NoErr);
  EXPECT_FALSE(ref->flags & kQVMediaSequence) << "answered No";
  ASSERT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
  PLAlertScriptAnswer(kPLAnswerDefault);
  ASSERT_EQ(QVMediaOpenPath(second.c_str(), &ref, kQVMediaOpenAskSequence), QVMediaErr_NoErr);
  EXPECT_TRUE(ref->flags & kQVMediaSequence) << "answered Yes";

  QVOutputJobParams params{};
  params.size = kQVOutputJobParamsSize;
  QVMediaShowRenderFailure(&params, "Error during render: the disk is full", QVMediaErr_FileNotFound);
  QVMediaShowRenderFailure(&params, "shown once per job and code", QVMediaErr_FileNotFound);
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  ASSERT_EQ(alerts.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(alerts[size_t(i)].message, "Do you wish to import this file as part of an image sequence?");
    EXPECT_EQ(alerts[size_t(i)].defaultButton, "Yes");
    EXPECT_EQ(alerts[size_t(i)].otherButton, "No");
  }
  EXPECT_EQ(alerts[2].title, "Zrn Render of \"\"");
  EXPECT_EQ(alerts[2].message, "Error during render: the disk is full");

  // Playback installs the prefetch timer at the loop's next turn and stops
  // it at the turn after its stop.
  ASSERT_EQ(QVMediaWorkerRequest(kQVMediaWorkerStartPlayback, ref), QVMediaErr_NoErr);
  EXPECT_TRUE(TKRunUntil([] { return QVMediaGetWorkerState().timerInstalled; }, 30));
  ASSERT_EQ(QVMediaWorkerRequest(kQVMediaWorkerStopPlayback, ref), QVMediaErr_NoErr);
  EXPECT_TRUE(TKRunUntil([] { return !QVMediaGetWorkerState().timerInstalled; }, 30));
  ASSERT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
}

}  // namespace
