// Transport bars over the exchange's clip (hooks standing in for the block)
// and over a media clip (a DPX sequence): stepping held to the clip, the
// timecode readout, the playing list and the surface's transport state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/state/interface_colors.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "media/frame_cache.h"
#include "media/media_file.h"
#include "platform/alert_script.h"
#include "pane_fixture.h"
#include "tests/media/media_test_files.h"
#include "tests/scratch_folder.h"
#include "platform/ui/ui_window.h"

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
    // The interface colours as the application starts with them.
    InitInterfaceColors();
    ApplyInterfaceSaturation(65536);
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
  // The playback buttons of a bar at 0..400 x 280..300, 18 px apart in
  // the middle: to start, back, stop, play, forward, to end.
  static TKPoint Button(int32_t i) { return TKPoint{200 - 54 + 18 * i + 4, 290}; }
  void Press(int32_t i) {
    TKInjectClick(window, Button(i));
    TKRunPending();
  }
  // The bar as the screen shows it: its readout brought up, and the ink of
  // the stop button's square.
  uint32_t DrawnStopInk() {
    TKImage* shown = TKRenderWindow(window);  // the window's own picture
    return shown ? TKImageGetPixel(shown, 200 - 54 + 36 + 4, 290) & 0xFFFFFF : 0;
  }
  // A DPX sequence of `frames` frames at 24 fps whose first frame is
  // 10:00:00:00, and a still beside it.
  std::string MakeClip(const std::string& name, int frames) {
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    const std::string folder = MakeScratchFolder(name);
    for (int i = 1; i <= frames; ++i) WriteTestDPX(folder, FrameName(i), 8, 4, 24, 0x10000000u + uint32_t(i - 1));
    WriteTestDPX(folder, "plate.dpx", 8, 4);
    return folder;
  }
  // Loads a clip's current frame as the application does: false when it cannot be read.
  static bool FetchFrame(void* clip) {
    FBFrameStruct* frame = nullptr;
    if (FBCreateRGBFrameBuffer(8, 4, &frame, kFBPixFormatPlanarFloat) != kQVNoErr) return false;
    const bool loaded = QVMediaFetchFrame(static_cast<QVMediaFileRef*>(clip), frame) == QVMediaErr_NoErr;
    FBDisposeFrameBuffer(frame);
    return loaded;
  }
  static std::string FrameName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip.%04d.dpx", i);
    return name;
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
  ViewsHooksInForce().clipReloadFrame = FetchFrame;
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

// The playback buttons act where the pane has frames to move through and
// follows its clip, or, during a rapid preview, on the preview's pane only;
// elsewhere they are drawn dim and a click on them does nothing.
TEST_F(Transport, PlaybackButtonsActOnlyWhereThereAreFramesToMoveThrough) {
  const std::string folder = MakeClip("active", 3);
  ASSERT_EQ(QVMediaOpenPath((folder + "/" + FrameName(1)).c_str(), &ref, 0), QVMediaErr_NoErr);
  QVMediaFileRef* still = nullptr;
  ASSERT_EQ(QVMediaOpenPath((folder + "/plate.dpx").c_str(), &still, 0), QVMediaErr_NoErr);
  TKControl* otherBar = nullptr;
  ASSERT_EQ(CreateTransportBar(window, TKMakeRect(0, 0, 400, 20), 2, kTransportAllParts, &otherBar), kQVNoErr);
  TransportSetPane(otherBar, GetViewPane(kPaneSource));
  enum Preview { kNoPreview, kPreviewHere, kPreviewElsewhere };
  struct Case {
    const char* what;
    int32_t role;  // 1: a main image pane, which the exchange's clip drives
    bool tracking;
    QVMediaFileRef* media;
    Preview preview;
    bool active;
  } cases[] = {
      {"no source", 0, true, nullptr, kNoPreview, false},
      {"the exchange's clip", 1, true, nullptr, kNoPreview, true},
      {"a pane that does not follow its clip", 1, false, nullptr, kNoPreview, false},
      {"a still", 1, true, still, kNoPreview, false},
      {"a clip", 0, true, ref, kNoPreview, true},
      {"a rapid preview of this pane", 1, false, nullptr, kPreviewHere, true},
      {"a rapid preview of another pane", 1, true, nullptr, kPreviewElsewhere, false},
  };
  ViewsContext::Transport& transport = ViewsCtx().transport;
  RapidPreviewPass& pass = ViewsCtx().rapidPreview.pass;
  uint32_t activeInk = 0, inactiveInk = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePaneSetRole(pane, c.role);
    ImagePaneSetTrackingEnabled(pane, c.tracking);
    ImagePaneSetClipRef(pane, c.media);
    if (c.media) {
      ASSERT_EQ(QVMediaSetCurrentFrame(c.media, 0), QVMediaErr_NoErr);
    }
    gHostTime = 0;
    // A rapid preview rendering from a bar.
    transport.rapidPreviewRendering = c.preview != kNoPreview;
    pass.bar = c.preview == kPreviewHere ? bar : c.preview == kPreviewElsewhere ? otherBar : nullptr;
    EXPECT_EQ(TransportPlaybackActive(bar), c.active);

    const uint32_t ink = DrawnStopInk();
    (c.active ? activeInk : inactiveInk) = ink;
    Press(4);  // forward
    int64_t frame = 0;
    if (c.media) {
      EXPECT_EQ(QVMediaGetCurrentFrame(c.media, &frame), QVMediaErr_NoErr);
    }
    EXPECT_EQ(gHostTime + frame > 0, c.active && c.media != still) << "the click moved the clip";
    if (c.preview == kNoPreview) {
      Press(3);  // play
      EXPECT_EQ(TransportIsPlaying(bar), c.active);
      TransportPauseAll();
    }
    transport.rapidPreviewRendering = false;
    pass.bar = nullptr;
  }
  EXPECT_NE(activeInk, inactiveInk) << "inactive buttons are drawn in their own colour";
  for (const Case& c : cases) {
    // Each kind of case drew the same ink.
    SCOPED_TRACE(c.what);
    ImagePaneSetRole(pane, c.role);
    ImagePaneSetTrackingEnabled(pane, c.tracking);
    ImagePaneSetClipRef(pane, c.media);
    transport.rapidPreviewRendering = c.preview != kNoPreview;
    pass.bar = c.preview == kPreviewHere ? bar : c.preview == kPreviewElsewhere ? otherBar : nullptr;
    EXPECT_EQ(DrawnStopInk(), c.active ? activeInk : inactiveInk);
    transport.rapidPreviewRendering = false;
    pass.bar = nullptr;
  }
  ImagePaneSetClipRef(pane, nullptr);
  EXPECT_EQ(QVMediaCloseFile(&still), QVMediaErr_NoErr);
}

// The bar is drawn in the interface colours: a change of the brightness and
// saturation preferences reaches its background, its ink and the frame lit
// round Play, as it reaches the other controls.
TEST_F(Transport, TheBarsColoursFollowTheInterfaceColourPreferences) {
  auto rgb = [](const QVRGBColor& c) {
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
  };
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 1) return false;
    return true;
  };
  ImagePaneSetRole(pane, 1);  // the exchange's clip: the buttons are active
  ImagePaneSetTrackingEnabled(pane, true);
  struct Case {
    int32_t brightness, saturation;
  } cases[] = {{65536, 65536}, {22282, 26214}, {45000, 0}};
  std::vector<uint32_t> backgrounds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    ApplyInterfaceBrightness(c.brightness);
    ApplyInterfaceSaturation(c.saturation);
    TransportPlay(bar);
    TKImage* shown = TKRenderWindow(window);
    ASSERT_NE(shown, nullptr);
    const uint32_t background = TKImageGetPixel(shown, 120, 282) & 0xFFFFFF;
    EXPECT_TRUE(near(background, rgb(gInterfaceColors[kUIColorControlBackground])))
        << std::hex << background;
    EXPECT_TRUE(near(TKImageGetPixel(shown, 200 - 54 + 36 + 4, 290) & 0xFFFFFF,
                     rgb(gInterfaceColors[kUIColorLabelTextActive])))
        << std::hex << TKImageGetPixel(shown, 200 - 54 + 36 + 4, 290);
    // The frame round Play, lit while the bar plays.
    EXPECT_TRUE(near(TKImageGetPixel(shown, 200 - 54 + 54 - 2, 290) & 0xFFFFFF, rgb(gInterfaceAccentColors[0])));
    TransportPauseAll();
    backgrounds.push_back(background);
  }
  EXPECT_NE(backgrounds[0], backgrounds[1]);
  TKColor ink;
  TKSetControlActive(bar, false);
  EXPECT_EQ(TransportControlColorProc(bar, kTKColorText, &ink), kQVNoErr);
  EXPECT_EQ(TKColorFrom16(gInterfaceColors[kUIColorLabelTextInactive].red,
                          gInterfaceColors[kUIColorLabelTextInactive].green,
                          gInterfaceColors[kUIColorLabelTextInactive].blue).red,
            ink.red);
  EXPECT_EQ(TransportControlColorProc(bar, 99, &ink), kQVErrNotHandled);
  TKSetControlActive(bar, true);
  InitInterfaceColors();
  ApplyInterfaceSaturation(65536);
}

// A bar joins the pane registry beside the panes and leaves it as it goes;
// the pane calls made on every registered control leave it alone.
TEST_F(Transport, ABarIsRegisteredWithThePanesWhileItLives) {
  auto registered = [](TKControl* c) {
    for (int32_t i = 0; i < ImagePaneRegisteredCount(); ++i)
      if (ImagePaneRegistered(i) == c) return true;
    return false;
  };
  EXPECT_TRUE(registered(bar));
  EXPECT_TRUE(registered(pane));
  for (int32_t i = 0; i < ImagePaneRegisteredCount(); ++i) TransportSyncPosition(ImagePaneRegistered(i));
  EXPECT_FALSE(ImagePaneIsMainImage(bar));
  TKControl* gone = nullptr;
  ASSERT_EQ(CreateTransportBar(window, TKMakeRect(0, 0, 400, 20), 3, kTransportAllParts, &gone), kQVNoErr);
  EXPECT_TRUE(registered(gone));
  TKDisposeControl(gone);
  EXPECT_FALSE(registered(gone));
}

// Whatever moved the clip (a scrub of the pane, another pane's bar, the
// exchange), the readout shows the clip's position when the bar is drawn.
TEST_F(Transport, TheReadoutShowsWhereTheClipIsWhenTheBarIsDrawn) {
  ImagePaneSetTrackingEnabled(pane, true);
  TransportSyncPosition(pane);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:00");
  gHostTime = 70;  // moved by something other than this bar
  DrawnStopInk();
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:07");

  const std::string folder = MakeClip("drawn", 3);
  ASSERT_EQ(QVMediaOpenPath((folder + "/" + FrameName(1)).c_str(), &ref, 0), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  ASSERT_EQ(QVMediaSetCurrentFrame(ref, 2), QVMediaErr_NoErr);
  DrawnStopInk();
  EXPECT_STREQ(TransportGetTimecodeText(bar), "10:00:00:02");
  ImagePaneSetClipRef(pane, nullptr);
}

// A frame that cannot be read leaves the picture of the frame before it on
// the pane: the readout names that frame, not the one the clip stands on,
// until a frame is read again; the next step goes on past the bad frame.
TEST_F(Transport, AfterAFrameThatCannotBeReadTheReadoutNamesThePictureHeld) {
  const std::string folder = MakeClip("held", 5);
  std::vector<uint8_t> bytes = ReadBytes(folder + "/" + FrameName(3));
  bytes.resize(2100);  // the header whole, the pixels cut off
  WriteBytes(folder + "/" + FrameName(3), bytes);
  WriteBytes(folder + "/" + FrameName(4), bytes);
  ViewsHooksInForce().clipReloadFrame = FetchFrame;
  ASSERT_EQ(QVMediaOpenPath((folder + "/" + FrameName(1)).c_str(), &ref, kQVMediaOpenNotCacheable), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  ImagePaneSetTrackingEnabled(pane, true);
  PLAlertScriptBegin();
  struct Step {
    void (*move)(TKControl* bar);
    int64_t frame;         // where the clip stands
    const char* readout;   // the frame whose picture is shown
  } steps[] = {
      {TransportStepForward, 1, "10:00:00:01"},
      {TransportStepForward, 2, "10:00:00:01"},  // frame 2 cannot be read
      {TransportStop, 2, "10:00:00:01"},         // tried again
      {TransportStepForward, 3, "10:00:00:01"},  // nor frame 3
      {TransportStepForward, 4, "10:00:00:04"},
      {TransportStepBackward, 3, "10:00:00:04"},
      {TransportGoToBeginning, 0, "10:00:00:00"},
  };
  for (const Step& step : steps) {
    step.move(bar);
    int64_t frame = -1;
    EXPECT_EQ(QVMediaGetCurrentFrame(ref, &frame), QVMediaErr_NoErr);
    EXPECT_EQ(frame, step.frame);
    EXPECT_STREQ(TransportGetTimecodeText(bar), step.readout) << "at frame " << frame;
    DrawnStopInk();
    EXPECT_STREQ(TransportGetTimecodeText(bar), step.readout) << "drawn at frame " << frame;
    char text[32];
    GetPaneTimecodeText(pane, text, sizeof text);
    EXPECT_STREQ(text, step.readout);
  }
  // Playing stops at the bad frame with the frame before it named.
  TransportPlay(bar);
  for (int i = 0; i < 5; ++i) {
    TKAdvanceClock(1.0 / 24 + 0.001);
    TransportMediaPlaybackTick();
  }
  EXPECT_FALSE(TransportIsPlaying(bar));
  EXPECT_STREQ(TransportGetTimecodeText(bar), "10:00:00:01");
  PLAlertScriptEnd();
  ImagePaneSetClipRef(pane, nullptr);
}

// The count of frames dropped stays on the pane a moment after playing
// ends (paused by hand or at the clip's end), then goes; playing again
// starts a new count.
TEST_F(Transport, TheDroppedCountLeavesThePaneAMomentAfterPlayingEnds) {
  const std::string folder = MakeClip("dropped", 24);
  ASSERT_EQ(QVMediaOpenPath((folder + "/" + FrameName(1)).c_str(), &ref, 0), QVMediaErr_NoErr);
  ImagePaneSetClipRef(pane, ref);
  auto label = [&] { return std::string(ImagePaneRecordOf(pane)->labels[3]); };
  struct Case {
    const char* what;
    int ticks;  // a quarter of a second each, then paused by hand
    const char* shown;
  } cases[] = {
      {"paused by hand", 2, "10 frames dropped"},
      {"held at the clip's end", 5, "19 frames dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransportGoToBeginning(bar);
    TransportPlay(bar);
    for (int i = 0; i < c.ticks; ++i) {
      TKAdvanceClock(0.25);
      TransportMediaPlaybackTick();
    }
    TransportPause(bar);
    EXPECT_EQ(label(), c.shown);
    TKAdvanceClock(kTransportDroppedLabelSeconds - 0.5);
    TransportMediaPlaybackTick();
    EXPECT_EQ(label(), c.shown) << "still there a moment after";
    TKAdvanceClock(1.0);
    TransportMediaPlaybackTick();
    EXPECT_EQ(label(), "");
  }
  // While the bar plays again the count is its own and stays.
  TransportGoToBeginning(bar);
  TransportPlay(bar);
  TKAdvanceClock(0.25);
  TransportMediaPlaybackTick();
  EXPECT_EQ(label(), "5 frames dropped");
  TKAdvanceClock(kTransportDroppedLabelSeconds + 1);
  TransportMediaPlaybackTick();
  EXPECT_NE(label(), "") << "a bar that plays keeps its count";
  TransportPause(bar);
  ImagePaneSetClipRef(pane, nullptr);
}

}  // namespace
