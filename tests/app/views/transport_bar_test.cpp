// Transport bars over the exchange's clip (hooks standing in for the block)
// and over a media clip (a DPX sequence): stepping held to the clip, the
// timecode readout, the playing list and the surface's transport state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/views/transport_bar.h"
#include "media/frame_cache.h"
#include "media/media_file.h"
#include "platform/alert_script.h"
#include "pane_fixture.h"
#include "tests/media/media_test_files.h"
#include "tests/scratch_folder.h"

namespace {

// The exchange's clip: times in units of `step`.
int32_t gHostTime = 0, gHostStep = 10, gHostLast = 90;
std::vector<int16_t> gSurfaceStates;

class Transport : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    gHostTime = 0;
    gHostStep = 10;
    gHostLast = 90;
    gSurfaceStates.clear();
    ViewsHooks& h = ViewsHooksInForce();
    h.hostFrameTimes = [](int32_t* c, int32_t* s, int32_t* l) {
      *c = gHostTime, *s = gHostStep, *l = gHostLast;
      return true;
    };
    h.hostLoadFrameAt = [](int32_t t) {
      gHostTime = t;
      return QVStatus(kQVNoErr);
    };
    h.hostTimecodeFormat = [](int32_t* rate, int32_t* mode, int32_t* drop, int32_t* field, int32_t* foot) {
      *rate = 2500, *mode = 1, *drop = 0, *field = 0, *foot = 0;
    };
    h.surfaceTransportState = [](int16_t s) { gSurfaceStates.push_back(s); };
    pane = GetViewPane(kPaneResult);
    ImagePaneSetRole(pane, 1);
    ASSERT_EQ(CreateTransportBar(window, TKMakeRect(0, 280, 400, 20), 1, kTransportAllParts, &bar), kQVNoErr);
    TransportSetPane(bar, pane);
    ImagePaneSetLinkedControl(pane, bar);
  }
  void TearDown() override {
    TransportPauseAll();
    if (ref) {
      EXPECT_EQ(QVMediaCloseFile(&ref), QVMediaErr_NoErr);
    }
    PaneTest::TearDown();
  }
  TKControl* pane = nullptr;
  TKControl* bar = nullptr;
  QVMediaFileRef* ref = nullptr;
};

TEST_F(Transport, StepsTheExchangesClipHeldToItsEnds) {
  struct Case {
    int32_t frames;
    int32_t time;
    QVStatus result;
  } cases[] = {{0, 0, kQVNoErr},   {-1, 0, kTransportStepClamped}, {3, 30, kQVNoErr},
               {100, 90, kTransportStepClamped}, {1, 90, kTransportStepClamped}, {-4, 50, kQVNoErr}};
  for (const Case& c : cases) {
    EXPECT_EQ(TransportStep(bar, c.frames), c.result) << c.frames;
    EXPECT_EQ(gHostTime, c.time) << c.frames;
  }
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:05");
  char text[64];
  GetPaneTimecodeText(pane, text, sizeof text);
  EXPECT_STREQ(text, "00:00:00:05");
}

TEST_F(Transport, TheReadoutFollowsTheExchangesClipAsItPlays) {
  TransportPlay(bar);
  ASSERT_TRUE(TransportIsPlaying(bar));
  for (int32_t frame = 1; frame <= 3; ++frame) {
    gHostTime = frame * gHostStep;  // the exchange timer steps the clip
    TransportMediaPlaybackTick();
    EXPECT_EQ(std::string(TransportGetTimecodeText(bar)), "00:00:00:0" + std::to_string(frame));
  }
}

TEST_F(Transport, AClipWhoseFramesHaveNoDurationNeverDivides) {
  gHostStep = 0;
  gHostTime = 40;
  TransportSyncPosition(pane);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:00");
  EXPECT_EQ(TransportStep(bar, 5), kQVNoErr);
}

TEST_F(Transport, AReadoutWithoutASourceKeepsItsText) {
  ImagePaneSetRole(pane, 0);
  TransportSyncPosition(pane);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00;00");
  char text[16] = "x";
  GetPaneTimecodeText(pane, text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(Transport, StepsAMediaClipAndReadsItsTimecode) {
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("transport");
  // Frames 1 to 3 of a 24 fps sequence whose first frame is 10:00:00:00.
  for (int i = 1; i <= 3; ++i)
    WriteTestDPX(folder, "clip." + std::to_string(i) + ".dpx", 8, 4, 24, 0x10000000u + uint32_t(i - 1));
  ASSERT_EQ(QVMediaOpenPath((folder + "/clip.1.dpx").c_str(), &ref, 0), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  EXPECT_EQ(TransportStep(bar, 1), kQVNoErr);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "10:00:00:01");
  EXPECT_EQ(TransportStep(bar, 5), kTransportStepClamped);
  int64_t frame = -1;
  EXPECT_EQ(QVMediaGetCurrentFrame(ref, &frame), QVMediaErr_NoErr);
  EXPECT_EQ(frame, 2);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "10:00:00:02");
  TransportGoToBeginning(bar);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "10:00:00:00");
  EXPECT_EQ(gHostTime, 0) << "the exchange's clip did not move";

  // Playing a media clip steps it at its rate until its end, then pauses.
  TransportPlay(bar);
  EXPECT_EQ(TransportHostPlayingCount(), 0);
  for (int i = 0; i < 10; ++i) {
    TKAdvanceClock(1.0 / 24 + 0.001);
    TransportMediaPlaybackTick();
  }
  EXPECT_EQ(QVMediaGetCurrentFrame(ref, &frame), QVMediaErr_NoErr);
  EXPECT_EQ(frame, 2);
  EXPECT_FALSE(TransportIsPlaying(bar));
}

// Playback keeps the clip's time by the program's clock: when each frame
// takes a quarter of a second to show, a 24 fps clip still reaches the frame
// due after one second, and the frames it skipped are counted and shown.
TEST_F(Transport, PlaybackKeepsTheClipsTimeAndCountsTheFramesItDrops) {
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("transport-drops");
  for (int i = 1; i <= 48; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip.%04d.dpx", i);
    WriteTestDPX(folder, name, 8, 4, 24);
  }
  ASSERT_EQ(QVMediaOpenPath((folder + "/clip.0001.dpx").c_str(), &ref, 0), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  struct Case {
    double secondsPerTick;  // the clock between ticks: the time one shown frame took
    int ticks;
    int64_t frame;    // where the clip is after them
    int64_t dropped;  // frames skipped on the way
  } cases[] = {
      {1.0 / 24 + 1e-6, 12, 12, 0},  // in time: every frame, none dropped
      {0.25, 4, 24, 20},             // slow: the frame due at one second, 20 skipped
      {0.5, 6, 47, 43},              // past the end: held at the last frame, then paused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsPerTick);
    TransportGoToBeginning(bar);
    TransportPlay(bar);
    for (int i = 0; i < c.ticks; ++i) {
      TKAdvanceClock(c.secondsPerTick);
      TransportMediaPlaybackTick();
    }
    int64_t frame = -1;
    EXPECT_EQ(QVMediaGetCurrentFrame(ref, &frame), QVMediaErr_NoErr);
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(TransportDroppedFrames(bar), c.dropped);
    const std::string label = ImagePaneRecordOf(pane)->labels[3];
    EXPECT_EQ(label, c.dropped ? std::to_string(c.dropped) + " frames dropped" : std::string());
    TransportPause(bar);
  }
}

// A still made the source after a clip has no time of its own: the readout
// shows its one frame at 00:00:00:00, not the timecode the clip left there.
TEST_F(Transport, AStillAfterAClipReadsItsOwnFrameNotTheClipsTimecode) {
  ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("still-after-clip");
  for (int i = 1; i <= 3; ++i)
    WriteTestDPX(folder, "clip." + std::to_string(i) + ".dpx", 8, 4, 24, 0x10000000u + uint32_t(i - 1));
  WriteTestDPX(folder, "plate.dpx", 8, 4);
  ASSERT_EQ(QVMediaOpenPath((folder + "/clip.1.dpx").c_str(), &ref, 0), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  EXPECT_EQ(TransportStep(bar, 2), kQVNoErr);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "10:00:00:02");
  QVMediaFileRef* still = nullptr;
  ASSERT_EQ(QVMediaOpenPath((folder + "/plate.dpx").c_str(), &still, 0), QVMediaErr_NoErr);
  ASSERT_FALSE(QVMediaIsTimeBased(still));
  ImagePaneSetClipRef(pane, still);
  TransportSyncPosition(pane);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:00");
  char text[16] = "x";
  GetPaneTimecodeText(pane, text, sizeof text);
  EXPECT_STREQ(text, "00:00:00:00");
  ImagePaneSetClipRef(pane, ref);
  EXPECT_EQ(QVMediaCloseFile(&still), QVMediaErr_NoErr);
}

// A frame of the clip that cannot be read is named with its file and why,
// once in a row, and stops the clip playing there; the frames around it
// load as before.
TEST_F(Transport, AFrameThatCannotBeReadIsNamedWithItsFileAndWhy) {
  EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
  const std::string folder = MakeScratchFolder("unreadable");
  for (int i = 1; i <= 4; ++i) WriteTestDPX(folder, "clip." + std::to_string(i) + ".dpx", 8, 4, 24);
  const std::string cut = folder + "/clip.3.dpx";
  std::vector<uint8_t> bytes = ReadBytes(cut);
  bytes.resize(2100);  // the header whole, the pixels cut off
  WriteBytes(cut, bytes);
  ViewsHooksInForce().clipReloadFrame = [](void* clip) {
    FBFrameStruct* frame = nullptr;
    if (FBCreateRGBFrameBuffer(8, 4, &frame, kFBPixFormatPlanarFloat) != kQVNoErr) return false;
    const bool loaded = QVMediaFetchFrame(static_cast<QVMediaFileRef*>(clip), frame) == QVMediaErr_NoErr;
    FBDisposeFrameBuffer(frame);
    return loaded;
  };
  ASSERT_EQ(QVMediaOpenPath((folder + "/clip.1.dpx").c_str(), &ref, kQVMediaOpenNotCacheable), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  PLAlertScriptBegin();
  EXPECT_EQ(TransportStep(bar, 1), kQVNoErr);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  EXPECT_EQ(TransportStep(bar, 1), kQVNoErr);
  std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].message.find(cut + ": the file is damaged or cut short"), std::string::npos) << alerts[0].message;
  // Tried again in a row: not named again. After a frame that loads, named again.
  TransportStop(bar);
  EXPECT_EQ(PLAlertScriptRecorded().size(), 1u);
  EXPECT_EQ(TransportStep(bar, 1), kQVNoErr);
  EXPECT_EQ(TransportStep(bar, -1), kQVNoErr);
  EXPECT_EQ(PLAlertScriptRecorded().size(), 2u);
  // Playing from the start stops at the frame.
  TransportGoToBeginning(bar);
  TransportPlay(bar);
  for (int i = 0; i < 10; ++i) {
    TKAdvanceClock(1.0 / 24 + 0.001);
    TransportMediaPlaybackTick();
  }
  EXPECT_FALSE(TransportIsPlaying(bar));
  int64_t frame = -1;
  EXPECT_EQ(QVMediaGetCurrentFrame(ref, &frame), QVMediaErr_NoErr);
  EXPECT_EQ(frame, 2);
  EXPECT_EQ(PLAlertScriptRecorded().size(), 3u);
  PLAlertScriptEnd();
}

TEST_F(Transport, PlaysAtMostTenBarsAndStopAllStopsEveryOne) {
  std::vector<TKControl*> bars;
  for (int i = 0; i < 11; ++i) {
    TKControl* b = nullptr;
    ASSERT_EQ(CreateTransportBar(window, TKMakeRect(0, 0, 400, 20), 10 + i, kTransportAllParts, &b), kQVNoErr);
    TKControl* p = nullptr;
    ASSERT_EQ(CreateImagePane(window, TKMakeRect(0, 0, 40, 30), &p), kQVNoErr);
    TransportSetPane(b, p);
    bars.push_back(b);
  }
  for (TKControl* b : bars) TransportPlay(b);
  EXPECT_EQ(TransportPlayingCount(), 10);
  EXPECT_FALSE(TransportIsPlaying(bars[10])) << "the eleventh is not marked playing";
  EXPECT_EQ(gSurfaceStates.back(), 3);
  TransportPause(bars[4]);
  EXPECT_EQ(gSurfaceStates.back(), 2);
  TransportPlay(bars[10]);
  EXPECT_TRUE(TransportIsPlaying(bars[10])) << "a freed slot takes the next bar";
  StopAllPreviewPlayback();
  EXPECT_EQ(TransportPlayingCount(), 0);
  for (TKControl* b : bars) EXPECT_FALSE(TransportIsPlaying(b));
  EXPECT_EQ(gSurfaceStates.back(), 2);
}

// A double click on the zoom tool shows the whole picture again, whichever
// tool was chosen, and chooses the zoom tool; a single click on another
// tool keeps the view.
TEST_F(Transport, ADoubleClickOnTheZoomToolResetsTheView) {
  ImagePaneRecord* p = ImagePaneRecordOf(pane);
  const TKPoint zoomTool{387, 290}, panTool{363, 290};
  struct Case {
    const char* what;
    TKPoint where;
    int32_t clicks;
    bool resets;
    ImagePaneTool tool;
  };
  const Case cases[] = {
      {"double click on the zoom tool", zoomTool, 2, true, kImagePaneToolZoom},
      {"single click on the pan tool", panTool, 1, false, kImagePaneToolPan},
      {"double click on the pan tool", panTool, 2, false, kImagePaneToolPan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePaneSetTool(pane, kImagePaneToolArrow);
    p->zoom = 0.25f;
    p->originX = 12;
    p->originY = 7;
    TKInjectClick(window, c.where, 0, c.clicks);
    TKRunPending();
    EXPECT_EQ(p->zoom == 1.0f && p->originX == 0 && p->originY == 0, c.resets);
    EXPECT_EQ(p->tool, c.tool);
  }
}

TEST_F(Transport, TheExchangesClipPlaysInOneBarAtATime) {
  TKControl* other = nullptr;
  ASSERT_EQ(CreateTransportBar(window, TKMakeRect(0, 0, 400, 20), 2, kTransportAllParts, &other), kQVNoErr);
  TransportSetPane(other, GetViewPane(kPaneSource));
  TransportTogglePlay(bar);
  EXPECT_TRUE(TransportIsPlaying(bar));
  EXPECT_EQ(TransportHostPlayingCount(), 1);
  TransportTogglePlay(other);
  EXPECT_FALSE(TransportIsPlaying(other));
  EXPECT_EQ(gSurfaceStates.back(), 2);
  TransportTogglePlay(bar);
  EXPECT_FALSE(TransportIsPlaying(bar));
}

}  // namespace
