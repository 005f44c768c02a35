// The rapid preview over a small host clip whose frames differ by colour:
// every frame from the start to the last goes into the cache movie once and
// in order, the movie carries the clip's timecode, and it plays each frame
// at the clip's rate against the clock, looping; full screen ends on Escape.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "app/views/preview_outputs.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "media/movie_reader.h"
#include "platform/alert_script.h"
#include "platform/private_folder.h"
#include "platform/ui/ui_headless.h"
#include "platform/video_output.h"
#include "settings/prefs.h"
#include "tests/app/views/pane_fixture.h"
#include "tests/media/peer_tools.h"
#include "tests/scratch_folder.h"
#include "tests/small_disk.h"

namespace {

constexpr int32_t kStep = 100, kFrames = 6;  // 24 frames a second at 2400 units

// The host clip: frame n is a flat grey of 40 + 30 n.
struct HostClip {
  int32_t current = 0;
};
HostClip gClip;

int32_t greyOf(int64_t frame) { return 40 + 30 * int32_t(frame); }

class RapidPreviewTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    saved = gPrefsSettings;
    folder = MakeScratchFolder("rapid_preview");
    gPrefsSettings.rapidPreviewCacheAlias.assign(folder.begin(), folder.end());
    gPrefsSettings.externalPreviewDevice = kPreviewDeviceNone;
    // The memory device's own mode (720 x 486), whatever earlier tests left:
    // the default preferences' mode is one it refuses.
    gPrefsSettings.externalPreviewMode = 0;
    ViewsHooks& h = ViewsHooksInForce();
    h.hostFrameTimes = [](int32_t* current, int32_t* step, int32_t* last) {
      *current = gClip.current, *step = kStep, *last = (kFrames - 1) * kStep;
      return true;
    };
    h.hostLoadFrameAt = [](int32_t time) -> QVStatus {
      gClip.current = time;
      const float v = float(greyOf(time / kStep)) / 255.0f;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) SetPlanes(gSourceFrame, x, y, v, v, v, v);
      return kQVNoErr;
    };
    h.hostTimecodeFormat = [](int32_t* rate100, int32_t* mode, int32_t* drop, int32_t* field, int32_t* perFoot) {
      *rate100 = 2400, *mode = 1, *drop = 0, *field = 0, *perFoot = 16;
    };
    ASSERT_EQ(CreateTransportBar(window, TKMakeRect(0, 280, 400, 20), 1, kTransportAllParts, &bar), kQVNoErr);
    TransportSetPane(bar, GetViewPane(kPaneResult));
  }
  void TearDown() override {
    RapidPreviewStop(bar);
    gPrefsSettings = saved;
    PaneTest::TearDown();
  }

  // Starts at the frame `first` and renders to the end; the ticks it took.
  int renderFrom(int32_t first, bool fullScreen) {
    EXPECT_EQ(ViewsHooksInForce().hostLoadFrameAt(first * kStep), kQVNoErr);
    UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
    EXPECT_EQ(StartRapidPreview(bar, fullScreen), kQVNoErr);
    int ticks = 0;
    while (ViewsCtx().transport.rapidPreviewRendering && ticks < 100) {
      RapidPreviewTick();
      ++ticks;
    }
    return ticks;
  }

  PrefsSettings saved;
  std::string folder;
  TKControl* bar = nullptr;
};

TEST(RapidPreviewTiming, TheUsualRatesFromTheTableOthersInHundredths) {
  struct Case {
    int32_t rate100, scale, duration;
  };
  for (const Case& c : {Case{2500, 25, 1}, Case{3000, 600, 20}, Case{2997, 2997, 100}, Case{2400, 2400, 100},
                        Case{2397, 23976, 1000}, Case{2398, 23976, 1000}, Case{6000, 600, 10},
                        Case{5994, 5994, 100}, Case{1500, 1500, 100}}) {
    int32_t scale = 0, duration = 0;
    ASSERT_TRUE(RPTimingForRate(c.rate100, &scale, &duration)) << c.rate100;
    EXPECT_EQ(scale, c.scale) << c.rate100;
    EXPECT_EQ(duration, c.duration) << c.rate100;
  }
  int32_t scale = 0, duration = 0;
  EXPECT_FALSE(RPTimingForRate(0, &scale, &duration));
}

TEST(RapidPreviewTiming, TheMovieBoxIsCentredAndNeverEnlarged) {
  EXPECT_EQ(RPFitBox(100, 50, TKMakeRect(0, 0, 400, 300)).left, 150);
  EXPECT_EQ(TKRectWidth(RPFitBox(100, 50, TKMakeRect(0, 0, 400, 300))), 100);
  const TKRect shrunk = RPFitBox(800, 400, TKMakeRect(10, 10, 400, 300));
  EXPECT_EQ(TKRectWidth(shrunk), 400);
  EXPECT_EQ(TKRectHeight(shrunk), 200);
  EXPECT_EQ(shrunk.top, 60);
}

TEST_F(RapidPreviewTest, EveryFrameFromTheStartGoesIntoTheMovieOnceInOrderWithTheClipsTimecode) {
  const int ticks = renderFrom(2, false);
  EXPECT_EQ(ticks, kFrames - 2) << "one frame a tick, and one tick to finish";
  EXPECT_TRUE(ViewsCtx().transport.previewPlaying);
  ASSERT_EQ(RPFrameCount(), kFrames - 2);

  QVMovie* movie = nullptr;
  ASSERT_EQ(QVMovieOpen(RPMoviePath().c_str(), &movie), kQVMovieOpened);
  const QVMovieInfo* info = QVMovieGetInfo(movie);
  EXPECT_EQ(info->sampleCount, kFrames - 2);
  ASSERT_GT(info->firstSampleDuration, 0);
  EXPECT_EQ(double(info->mediaTimeScale) / double(info->firstSampleDuration), 24.0);
  EXPECT_TRUE(info->hasTimecodeTrack);
  EXPECT_EQ(info->timecodeStart, 2);
  std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
  for (int64_t n = 0; n < kFrames - 2; ++n) {
    ASSERT_TRUE(QVMovieDecodeFrame(movie, n, pixels.data(), kW * 4, kW, kH));
    const uint8_t* centre = pixels.data() + (size_t(kH / 2) * kW + kW / 2) * 4;
    EXPECT_NEAR(centre[1], greyOf(n + 2), 6) << "frame " << n;
  }
  QVMovieClose(movie);

  if (HaveTool("ffprobe")) {
    const std::string timecode = RunCapture("ffprobe -v error -show_entries stream_tags=timecode -of csv=p=0 '" +
                                            RPMoviePath() + "' 2>&1");
    EXPECT_NE(timecode.find("00:00:00:02"), std::string::npos) << timecode;
  }
}

// The host's drop word is 1 for drop-frame counting; the movie's timecode
// counts drop-frame only at the 1000/1001 rates, never at whole rates.
TEST_F(RapidPreviewTest, TheMoviesTimecodeCountsDropFrameOnlyWhenTheHostDoesAtA1001Rate) {
  struct Case {
    int32_t rate100, drop;
    bool movieDrop;
  };
  static Case current;
  ViewsHooksInForce().hostTimecodeFormat = [](int32_t* rate100, int32_t* mode, int32_t* drop, int32_t* field,
                                              int32_t* perFoot) {
    *rate100 = current.rate100, *mode = 1, *drop = current.drop, *field = 0, *perFoot = 16;
  };
  for (const Case& c : {Case{2997, 1, true}, Case{2997, 0, false}, Case{3000, 1, false}, Case{5994, 1, true}}) {
    current = c;
    renderFrom(2, false);
    QVMovie* movie = nullptr;
    ASSERT_EQ(QVMovieOpen(RPMoviePath().c_str(), &movie), kQVMovieOpened) << c.rate100;
    const QVMovieInfo* info = QVMovieGetInfo(movie);
    EXPECT_TRUE(info->hasTimecodeTrack) << c.rate100;
    EXPECT_EQ(info->timecodeDrop, c.movieDrop) << c.rate100 << " drop " << c.drop;
    EXPECT_EQ(info->timecodeStart, 2) << c.rate100;
    QVMovieClose(movie);
    if (HaveTool("ffprobe")) {
      const std::string timecode = RunCapture("ffprobe -v error -show_entries stream_tags=timecode -of csv=p=0 '" +
                                              RPMoviePath() + "' 2>&1");
      EXPECT_NE(timecode.find(c.movieDrop ? "00:00:00;02" : "00:00:00:02"), std::string::npos)
          << c.rate100 << " drop " << c.drop << ": " << timecode;
    }
    RapidPreviewStop(bar);
  }
}

TEST_F(RapidPreviewTest, TheMoviePlaysEachFrameOnceAtTheClipsRateAndLoops) {
  renderFrom(0, false);
  ASSERT_TRUE(RPMoviePlaying());
  const double start = RPShownFrames().empty() ? 0 : RPShownFrames()[0].time;
  // The application's timer: 15 ms a tick, the movie every second one.
  for (int i = 0; i < 40; ++i) {
    TKAdvanceClock(0.015);
    RapidPreviewTick();
  }
  const std::vector<RPShownFrame>& shown = RPShownFrames();
  ASSERT_GE(shown.size(), size_t(kFrames + 1));
  for (size_t i = 0; i < size_t(kFrames + 1); ++i) {
    EXPECT_EQ(shown[i].frame, int64_t(i % kFrames)) << i;
    const double due = double(i) / 24.0;
    EXPECT_GE(shown[i].time - start, due - 1e-9) << i;
    EXPECT_LT(shown[i].time - start, due + 0.031) << "shown within one movie slice of its time";
  }
  // A slice that comes late, as on a busy machine, shows the frame due
  // then, passing over those whose time went by, and play goes on from it.
  for (double late : {0.1, 0.2, 0.04}) {
    TKAdvanceClock(late);
    RPMoviesTask();
    const int64_t due = int64_t(std::floor((TKNow() - start) * 24.0));
    EXPECT_EQ(RPShownFrames().back().frame, due % kFrames) << "after a slice " << late << " s late";
    EXPECT_EQ(RPShownFrames().back().decided, TKNow());
  }
  // The pane shows the movie's frame, labelled.
  EXPECT_STREQ(ImagePaneRecordOf(GetViewPane(kPaneResult))->labels[3], "Preview");
}

// Where the finished movie plays: the bar's pane, the secondary monitor's
// pane when that window is open, or the video output device (the pane then
// says so and shows black). Each shows the movie's frame at the clip's grey
// as it plays.
TEST_F(RapidPreviewTest, TheMoviePlaysInThePaneOnTheSecondaryMonitorOrOnTheVideoOutput) {
  TKSetHeadlessDisplays({TKMakeRect(0, 0, 1600, 1000), TKMakeRect(1600, 0, 1280, 800)});
  // The grey at the centre of where each case's movie shows.
  auto centreOf = [](TKImage* picture) {
    int r = -1, g = -1, b = -1;
    if (picture) RGB8(picture, TKImageWidth(picture) / 2, TKImageHeight(picture) / 2, &r, &g, &b);
    return g;
  };
  struct Case {
    const char* where;
    int32_t secondaryDisplay;
    uint32_t device;
    const char* label;
  };
  const Case cases[] = {
      {"the pane", 0, kPreviewDeviceNone, "Preview"},
      {"the secondary monitor", 2, kPreviewDeviceNone, "Preview on Secondary Monitor"},
      {"the video output", 0, kPLVideoMemoryDevice, "Preview on External Monitor"},
  };
  TKControl* pane = GetViewPane(kPaneResult);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    PLMemoryVideoReset();
    gPrefsSettings.externalPreviewDevice = c.device;
    StartVideoOutput(c.device);
    OpenSecondaryPreviewWindow(c.secondaryDisplay);
    ASSERT_EQ(SecondaryPreviewPane() != nullptr, c.secondaryDisplay != 0);
    renderFrom(0, false);
    ASSERT_TRUE(RPMoviePlaying());
    EXPECT_STREQ(ImagePaneRecordOf(pane)->labels[3], c.label);
    const size_t deviceFramesBefore = PLMemoryVideoRecorded().frames.size();
    for (int i = 0; i < 12; ++i) {
      TKAdvanceClock(0.015);
      RapidPreviewTick();
    }
    ASSERT_FALSE(RPShownFrames().empty());
    const int64_t frame = RPShownFrames().back().frame;
    EXPECT_GT(frame, 0) << "the movie moves on";
    int shown = -1;
    if (c.device == kPLVideoMemoryDevice) {
      const PLMemoryVideoRecord& r = PLMemoryVideoRecorded();
      ASSERT_GT(r.frames.size(), deviceFramesBefore) << "the device receives the movie as it plays";
      shown = r.frames.back()[(size_t(486 / 2) * 720 + 720 / 2) * 4 + 1];
      EXPECT_EQ(centreOf(ImagePaneGetImage(pane)), 0) << "the pane is black";
    } else {
      shown = centreOf(ImagePaneGetImage(c.secondaryDisplay ? SecondaryPreviewPane() : pane));
    }
    EXPECT_NEAR(shown, greyOf(frame), 6) << "movie frame " << frame;
    RapidPreviewStop(bar);
    CloseSecondaryPreviewWindow();
    StopVideoOutput(c.device);
  }
}

// The cache movie's codec is the video output device's where the device
// names one the writer offers, Motion JPEG otherwise; every cache movie
// carries a sound track at 44.1 kHz as long as its picture.
TEST_F(RapidPreviewTest, TheDevicesCodecChoosesTheMoviesCodecAndTheMovieCarriesASoundTrack) {
  struct Case {
    const char* what;
    uint32_t device;
    uint32_t codec;
    const char* codecName;
  };
  const Case cases[] = {
      {"no device", kPreviewDeviceNone, QVFourCC("raw "), "Motion JPEG"},
      {"a device naming no codec", kPLVideoMemoryDevice, 0, "Motion JPEG"},
      {"a device naming raw RGB", kPLVideoMemoryDevice, QVFourCC("raw "), "raw video"},
      {"a device naming a codec the writer lacks", kPLVideoMemoryDevice, QVFourCC("2vuy"), "Motion JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PLMemoryVideoReset();
    gPrefsSettings.externalPreviewDevice = c.device;
    gPrefsSettings.externalPreviewCodec = int32_t(c.codec);
    StartVideoOutput(c.device);
    renderFrom(1, false);
    ASSERT_TRUE(RPMovieExists());
    QVMovie* movie = nullptr;
    ASSERT_EQ(QVMovieOpen(RPMoviePath().c_str(), &movie), kQVMovieOpened);
    const QVMovieInfo* info = QVMovieGetInfo(movie);
    EXPECT_STREQ(info->codecName, c.codecName);
    EXPECT_EQ(info->sampleCount, kFrames - 1);
    ASSERT_EQ(info->soundTrackCount, 1u);
    EXPECT_EQ(info->soundTracks[0].sampleRate, 44100u);
    QVMovieClose(movie);
    if (HaveTool("ffprobe")) {
      // The sound lasts as long as the picture: five frames at 24 a second.
      const std::string seconds = RunCapture("ffprobe -v error -select_streams a -show_entries stream=duration "
                                             "-of csv=p=0 '" + RPMoviePath() + "' 2>&1");
      EXPECT_NEAR(std::atof(seconds.c_str()), 5.0 / 24, 0.01) << seconds;
    }
    RapidPreviewStop(bar);
    StopVideoOutput(c.device);
  }
}

TEST_F(RapidPreviewTest, PlayDuringTheRenderPlaysWhatIsRenderedAndStopGivesThePaneBack) {
  EXPECT_EQ(kQVNoErr, ViewsHooksInForce().hostLoadFrameAt(0));
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  TKImage* before = ImagePaneGetImage(GetViewPane(kPaneResult));
  ASSERT_EQ(StartRapidPreview(bar, false), kQVNoErr);
  RapidPreviewTick();
  RapidPreviewTick();
  FinishRapidPreview(bar);
  EXPECT_FALSE(ViewsCtx().transport.rapidPreviewRendering);
  EXPECT_EQ(RPFrameCount(), 3);
  EXPECT_TRUE(RPMoviePlaying());
  RapidPreviewStop(bar);
  EXPECT_FALSE(RPMovieExists());
  EXPECT_FALSE(ViewsCtx().transport.previewPlaying);
  EXPECT_EQ(ImagePaneGetImage(GetViewPane(kPaneResult)), before);
  EXPECT_EQ(gClip.current, 0) << "the clip is back where the preview began";
}

// The bar's 'Rpvw' button pressed again, the bar's Stop and stopping all
// playback (as loading a clip or quitting does) each end the preview, while it renders and while its movie plays: the movie goes, the
// pane gets its picture back and the clip its frame.
TEST_F(RapidPreviewTest, TheBarsButtonOrStopEndsItRenderingOrPlaying) {
  TKControl* pane = GetViewPane(kPaneResult);
  struct Case {
    const char* what;
    bool playing;
    void (*end)(TKControl* bar);
  };
  const Case cases[] = {
      {"button while rendering", false, [](TKControl* b) { RapidPreviewButton(b, false, false); }},
      {"button while playing", true, [](TKControl* b) { RapidPreviewButton(b, false, false); }},
      {"Stop while rendering", false, TransportStop},
      {"Stop while playing", true, TransportStop},
      {"stop-all while rendering", false, [](TKControl*) { StopAllPreviewPlayback(); }},
      {"stop-all while playing", true, [](TKControl*) { StopAllPreviewPlayback(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ViewsHooksInForce().hostLoadFrameAt(2 * kStep), kQVNoErr);
    UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
    TKImage* before = ImagePaneGetImage(pane);
    RapidPreviewButton(bar, true, false);
    ASSERT_TRUE(ViewsCtx().transport.rapidPreviewRendering);
    for (int i = 0; i < (c.playing ? 10 : 1); ++i) RapidPreviewTick();
    ASSERT_EQ(RPMoviePlaying(), c.playing);
    ASSERT_EQ(RapidPreviewBar(), bar);
    c.end(bar);
    EXPECT_FALSE(ViewsCtx().transport.rapidPreviewRendering);
    EXPECT_FALSE(ViewsCtx().transport.previewPlaying);
    EXPECT_FALSE(RPMovieExists());
    EXPECT_EQ(RapidPreviewBar(), nullptr);
    EXPECT_EQ(ImagePaneGetImage(pane), before);
    EXPECT_STREQ(ImagePaneRecordOf(pane)->labels[3], "");
    EXPECT_EQ(gClip.current, 2 * kStep) << "the clip is back where the preview began";
  }
}

TEST_F(RapidPreviewTest, FullScreenCoversTheMainDisplayAndEscapeEndsIt) {
  renderFrom(3, true);
  TKWindow* full = RapidPreviewFullScreenWindow();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(TKGetWindowKind(full), kTKWindowFullScreen);
  EXPECT_TRUE(TKCursorHidden()) << "the picture shows without the pointer";
  TKInjectKey(kTKKeyEscape);
  TKRunPending();
  EXPECT_EQ(RapidPreviewFullScreenWindow(), nullptr);
  EXPECT_FALSE(RPMovieExists());
  EXPECT_FALSE(TKCursorHidden());
}

// The bar's readout follows the frame: the clip's frame while the render
// loads it, then the movie's timecode (counting from the clip's frame where
// the render began) as it plays and as the bar steps the movie, not the clip.
TEST_F(RapidPreviewTest, TheReadoutShowsTheMoviesTimecodeWhileItRendersPlaysAndSteps) {
  TKControl* pane = GetViewPane(kPaneResult);
  ImagePaneSetRole(pane, 1);  // a main image pane: it shows the exchange's clip
  ImagePaneSetLinkedControl(pane, bar);
  ASSERT_EQ(ViewsHooksInForce().hostLoadFrameAt(2 * kStep), kQVNoErr);
  ASSERT_EQ(StartRapidPreview(bar, false), kQVNoErr);
  RapidPreviewTick();
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:03") << "the frame the render loaded";
  while (ViewsCtx().transport.rapidPreviewRendering) RapidPreviewTick();
  ASSERT_TRUE(RPMoviePlaying());
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:02") << "the movie's first frame";

  // Playing: the movie reaches its third frame after two frame times.
  for (int i = 0; i < 8; ++i) {
    TKAdvanceClock(0.0105);
    RapidPreviewTick();
  }
  ASSERT_EQ(RPGetMovieTime(), 2);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:04");

  // Stepping moves the movie, held to its ends; the clip stays where the render left it.
  const int32_t clipTime = gClip.current;
  struct Step {
    void (*action)(TKControl*);
    int32_t frames;  // with no action: TransportStep by this many
    QVStatus result;
    const char* readout;
  };
  const Step steps[] = {{TransportStepForward, 0, kQVNoErr, "00:00:00:05"},
                        {nullptr, 1, kTransportStepClamped, "00:00:00:05"},
                        {TransportGoToBeginning, 0, kQVNoErr, "00:00:00:02"},
                        {nullptr, -1, kTransportStepClamped, "00:00:00:02"},
                        {nullptr, 2, kQVNoErr, "00:00:00:04"},
                        {TransportStepBackward, 0, kQVNoErr, "00:00:00:03"},
                        {TransportGoToEnd, 0, kQVNoErr, "00:00:00:05"}};
  for (const Step& s : steps) {
    if (s.action)
      s.action(bar);
    else
      EXPECT_EQ(TransportStep(bar, s.frames), s.result) << s.readout;
    EXPECT_STREQ(TransportGetTimecodeText(bar), s.readout);
    char text[64];
    GetPaneTimecodeText(pane, text, sizeof text);
    EXPECT_STREQ(text, s.readout);
  }
  EXPECT_EQ(gClip.current, clipTime);

  // A step holds the movie; space plays and pauses it. Stopping shows the
  // clip's position again.
  EXPECT_FALSE(RPMoviePlaying());
  TransportTogglePlay(bar);
  EXPECT_TRUE(RPMoviePlaying());
  TransportTogglePlay(bar);
  EXPECT_FALSE(RPMoviePlaying());
  RapidPreviewStop(bar);
  EXPECT_STREQ(TransportGetTimecodeText(bar), "00:00:00:02");
}

TEST_F(RapidPreviewTest, TheFullScreenKeysStepAndPlayTheMovie) {
  renderFrom(3, true);
  ASSERT_NE(RapidPreviewFullScreenWindow(), nullptr);
  const int64_t start = RPCurrentTimecodeFrame();
  EXPECT_EQ(start, 3);
  struct Key {
    uint32_t charCode, modifiers;
    int64_t movieFrame;
  };
  const Key keys[] = {{kTKKeyRight, 0, 1}, {kTKKeyRight, kTKModShift, 1}, {4, 0, 2},
                      {kTKKeyLeft, 0, 1},  {1, 0, 0}};
  for (const Key& k : keys) {
    TKInjectKey(k.charCode, k.modifiers);
    TKRunPending();
    EXPECT_EQ(RPGetMovieTime(), k.movieFrame) << k.charCode << " " << k.modifiers;
    EXPECT_EQ(RPCurrentTimecodeFrame(), start + k.movieFrame);
  }
  EXPECT_FALSE(RPMoviePlaying()) << "a step holds the movie";
  TKInjectKey(' ');
  TKRunPending();
  EXPECT_TRUE(RPMoviePlaying());
}

TEST_F(RapidPreviewTest, ACacheFolderThatCannotTakeTheMovieIsSaidAndNothingStarts) {
  const std::string bad = "/nonexistent/cache";
  gPrefsSettings.rapidPreviewCacheAlias.assign(bad.begin(), bad.end());
  setenv("VELMORA_TEMP", "/proc/no-such-place", 1);
  PLAlertScriptBegin();
  EXPECT_EQ(StartRapidPreview(bar, false), kRPErrNoMovie);
  const auto alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  unsetenv("VELMORA_TEMP");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, "Unable to create Vurev Aviredu movie.");
  EXPECT_FALSE(ViewsCtx().transport.rapidPreviewRendering);
  EXPECT_FALSE(RPMovieExists());
}

// A full temporary folder (where the cache goes by default) is said as
// such, with the movie's path: the cache location is not blamed.
TEST_F(RapidPreviewTest, AFullTemporaryFolderIsSaidAsSuch) {
  gPrefsSettings.rapidPreviewCacheAlias.clear();
  SmallDisk disk(folder + "/small", "64k");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
  setenv("VELMORA_TEMP", disk.path.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  std::string privateFolder, why;
  ASSERT_EQ(PLPrivateFolder(&privateFolder, &why), kQVNoErr) << why;
  {
    std::ofstream filler(disk.path + "/filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  PLAlertScriptBegin();
  EXPECT_EQ(ViewsHooksInForce().hostLoadFrameAt(0), kQVNoErr);
  UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
  if (StartRapidPreview(bar, false) == kQVNoErr)
    for (int ticks = 0; ViewsCtx().transport.rapidPreviewRendering && ticks < 100; ++ticks) RapidPreviewTick();
  const auto alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  unsetenv("VELMORA_TEMP");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, "Unable to create Vurev Aviredu movie.");
  EXPECT_EQ(alerts[0].detail,
            "Cannot save \"" + privateFolder + "/" + kRPMovieName + "\": disk full (error -34)");
  EXPECT_FALSE(RPMovieExists());
  EXPECT_FALSE(std::filesystem::exists(privateFolder + "/" + kRPMovieName));
}

// A cache folder others may write in, as the shared temporary folder (the
// default) is: a name planted there neither stops the preview nor receives
// the graded frames, which go into the user's private folder, for the user
// alone.
TEST_F(RapidPreviewTest, ASharedCacheFolderGivesWayToThePrivateFolder) {
  std::filesystem::permissions(folder, std::filesystem::perms(01777));
  std::filesystem::create_directories(folder + "/" + kRPMovieName);  // planted
  setenv("VELMORA_TEMP", folder.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  PLAlertScriptBegin();
  renderFrom(0, false);
  const auto alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  std::string privateFolder;
  ASSERT_EQ(PLPrivateFolder(&privateFolder, nullptr), kQVNoErr);
  unsetenv("VELMORA_TEMP");
  EXPECT_TRUE(alerts.empty()) << alerts[0].message << " " << alerts[0].detail;
  EXPECT_EQ(privateFolder.rfind(folder + "/velmora-" + std::to_string(geteuid()) + "-", 0), 0u) << privateFolder;
  const std::string movie = privateFolder + "/" + kRPMovieName;
  EXPECT_EQ(RPMoviePath(), movie);
  EXPECT_TRUE(RPMoviePlaying());
  EXPECT_EQ(RPFrameCount(), kFrames);
  struct stat st {};
  ASSERT_EQ(stat(movie.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the graded frames are the user's alone";
}

}  // namespace
