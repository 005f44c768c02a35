// File > Export > Lay Off to Tape... on the headless correction window: the
// clip loaded as the source goes out to the in-memory video output after
// its leader while a deck played over a pseudo-terminal records it; what
// keeps the job from starting, or ends it, is said.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/app_commands.h"
#include "app/commands/infill_command.h"
#include "app/library/reference_images.h"
#include "app/state/ui_state.h"
#include "app/views/preview_outputs.h"
#include "app/window/infill_dialog.h"
#include "core/frame_buffer.h"
#include "media/frame_cache.h"
#include "media/media_file.h"
#include "platform/alert_script.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"
#include "platform/video_output.h"
#include "settings/comm_block.h"
#include "settings/prefs.h"
#include "tests/app/commands/command_window.h"
#include "tests/media/fake_deck.h"
#include "tests/media/media_test_files.h"

namespace {

// What the dialog is given when it opens: the line, the leader's fields,
// and whether Cancel follows Lay Off (when Lay Off cannot be taken).
struct Filling {
  std::string line;
  std::string leader[3] = {"2", "1", "0"};
  bool cancelAfter = false;
};
Filling gFilling;
// The dialog's problem line as Cancel is pressed after a refused Lay Off;
// stays empty when Lay Off had ended the dialog by then.
std::string gProblem;

TKPoint Centre(const TKRect& r) { return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Fill(InfillDialog* d) {
  TKSetEditText(d->line, gFilling.line.c_str());
  for (int i = 0; i < 3; ++i) TKSetEditText(d->leader[i], gFilling.leader[i].c_str());
  TKInjectClick(d->window, Centre(TKGetControlBounds(d->ok)));
  if (!gFilling.cancelAfter) return;
  // A Lay Off that is refused leaves the dialog open, saying why, for
  // Cancel. Both clicks are queued at once, so the dialog's loop is asked
  // whether it still runs.
  TKInstallControlHandler(d->cancel, [d](TKEvent& e) {
    if (e.kind == kTKEventControlHit && !d->window->modalDone) gProblem = TKGetEditText(d->problem);
    return kQVErrNotHandled;
  });
  TKInjectClick(d->window, Centre(TKGetControlBounds(d->cancel)));
}

class InfillCommandTest : public CommandWindowTest {
 protected:
  void SetUp() override {
    CommandWindowTest::SetUp();
    // The job plays out at the clip's rate: the loop waits on the real clock.
    TKUseFakeClock(false);
    ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    PLMemoryVideoReset();
    gPrefsSettings.externalPreviewDevice = kPLVideoMemoryDevice;
    gPrefsSettings.externalPreviewWidth = 720;
    gPrefsSettings.externalPreviewHeight = 486;
    gFilling = Filling{};
    gProblem.clear();
    SetInfillDialogOpenedHook(Fill);
  }
  void TearDown() override {
    StopInfillJob();
    SetInfillDialogOpenedHook(nullptr);
    SetSourceMedia(nullptr);
    CommandWindowTest::TearDown();
  }

  // Twelve 64 x 36 frames at 24 a second as the source, opened with the
  // flags given (the whole run, unless a single image is asked for).
  void LoadClip(uint8_t openFlags = 0) {
    const std::string clips = folder + "/clip";
    std::filesystem::create_directories(clips);
    const std::string first = WriteTestClip(clips, 64, 36, 12, [](uint32_t x, uint32_t, int c, uint32_t n) {
      return float((x * 9 + uint32_t(c) * 200 + n * 40) % 1024) / 1023.0f;
    });
    QVMediaFileRef* ref = nullptr;
    ASSERT_EQ(QVMediaOpenPath(first.c_str(), &ref, openFlags), QVMediaErr_NoErr);
    SetSourceMedia(ref);
  }

  // The command, and the loop run until the lay-off it started has ended
  // and its end has been shown (at most a minute of the loop's clock);
  // `during` runs once the command has returned, before the end is shown.
  void LayOff(const std::function<void()>& during = {}) {
    EXPECT_EQ(HandleAppCommand(kAppCmdLayOffToTape, nullptr), kQVErrNotHandled);
    if (during) during();
    const double end = TKNow() + 60.0;
    while (InfillJobRunning() && TKNow() < end) TKRunOnce(0.01);
    EXPECT_FALSE(InfillJobRunning());
  }

  // A lay-off to a deck that plays `script`, tried a few times: the deck
  // answers from a thread, and on a loaded machine it can miss a byte's
  // 10 ms deadline (the command opens the line itself, with the protocol's
  // deadline), which the job rightly reports. A try counts when `endedRight`
  // holds once it has ended, alerts and output included; the last try's
  // deck is returned.
  std::unique_ptr<Deck> LayOffTried(const std::vector<Exchange>& script,
                                    const std::function<bool(const Deck&)>& endedRight,
                                    const std::function<void()>& during = {}) {
    std::unique_ptr<Deck> deck;
    for (int t = 0; t < 4; ++t) {
      PLAlertScriptEnd();
      PLAlertScriptBegin();
      PLMemoryVideoReset();
      deck = std::make_unique<Deck>();
      gFilling.line = deck->path();
      deck->Play(script, 60000);
      LayOff(during);
      deck->Finish();
      if (endedRight(*deck)) break;
    }
    return deck;
  }

  // A lay-off the deck records; true when the deck was told what it should
  // be and the output showed `frames` frames.
  bool LayOffRecorded(size_t frames, const std::function<void()>& during = {}) {
    const std::vector<Bytes> commands{kSense, kRecord, kStill};
    bool recorded = false;
    LayOffTried(
        {{kSense, kStatusReady}, {kRecord, kAck}, {kStill, kAck}},
        [&](const Deck& deck) {
          return recorded = deck.received() == commands && PLMemoryVideoRecorded().frames.size() == frames;
        },
        during);
    return recorded;
  }
};

// The clip follows two frames of bars and one of multiburst to the output;
// the deck is asked for its status, told to record, and to hold still at
// the end. A deck whose record-inhibit is set gets nothing played, and the
// end says why.
TEST_F(InfillCommandTest, TheSourceClipIsLaidOffWhileTheDeckRecords) {
  LoadClip();
  struct Case {
    const char* what;
    std::vector<Exchange> deck;
    size_t framesShown;
    std::vector<Bytes> commands;
    const char* alert;  // nullptr: none
  };
  const Case cases[] = {
      {"the deck records", {{kSense, kStatusReady}, {kRecord, kAck}, {kStill, kAck}}, 15, {kSense, kRecord, kStill},
       nullptr},
      {"record inhibit", {{kSense, kStatusInhibit}}, 0, {kSense}, "(error 1033)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Deck> deck = LayOffTried(c.deck, [&c](const Deck& played) {
      const std::vector<PLRecordedAlert> said = PLAlertScriptRecorded();
      const bool alertAsTheCase = c.alert ? said.size() == 1 && said[0].message.find(c.alert) != std::string::npos
                                          : said.empty();
      return played.received() == c.commands && PLMemoryVideoRecorded().frames.size() == c.framesShown &&
             alertAsTheCase;
    });
    EXPECT_EQ(deck->received(), c.commands);
    const PLMemoryVideoRecord& shown = PLMemoryVideoRecorded();
    EXPECT_EQ(shown.frames.size(), c.framesShown);
    EXPECT_FALSE(shown.running) << "the output is ended";
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    if (!c.alert) {
      EXPECT_TRUE(alerts.empty()) << alerts.front().message;
      ASSERT_EQ(shown.frames.size(), 15u);
      EXPECT_EQ(shown.mode, QVFourCC("ntsc"));
      // Bars first: 75% white at the left, bytes B, G, R, A.
      EXPECT_NEAR(shown.frames.front()[(size_t(10) * 720 + 10) * 4 + 1], 191, 8);
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].message.find("Laying \"shot_0100.dpx\" off to tape through the deck on " + deck->path() +
                                       " failed"),
                std::string::npos)
          << alerts[0].message;
      EXPECT_NE(alerts[0].message.find(c.alert), std::string::npos) << alerts[0].message;
    }
  }
}

// Without a clip, a video output or a line that opens, the job does not
// start and the alert says what is missing; a leader that is no number
// keeps the dialog open saying so.
TEST_F(InfillCommandTest, WhatKeepsTheJobFromStartingIsSaid) {
  const std::string missing = folder + "/ttyMissing";
  struct Case {
    const char* what;
    bool clip;
    uint32_t device;
    const char* line;
    const char* bars;
    const char* alert;    // the alert's words, or nullptr
    const char* problem;  // the dialog's words, or nullptr
  };
  const Case cases[] = {
      {"no clip", false, kPLVideoMemoryDevice, "", "2", "needs a clip loaded as the source", nullptr},
      {"no video output", true, QVFourCC("NoNE"), "", "2", "needs a video output device", nullptr},
      {"a line that is not there", true, kPLVideoMemoryDevice, missing.c_str(), "2", "No such file", nullptr},
      {"no line", true, kPLVideoMemoryDevice, "  ", "2", nullptr, "Name the serial line"},
      {"bars not a number", true, kPLVideoMemoryDevice, "/dev/ttyS0", "two", nullptr, "whole numbers of frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PLAlertScriptEnd();
    PLAlertScriptBegin();
    PLMemoryVideoReset();
    if (c.clip) LoadClip();
    else SetSourceMedia(nullptr);
    gPrefsSettings.externalPreviewDevice = c.device;
    gFilling = Filling{};
    gFilling.line = c.line;
    gFilling.leader[0] = c.bars;
    gFilling.cancelAfter = c.problem != nullptr;
    gProblem.clear();
    LayOff();
    EXPECT_EQ(PLMemoryVideoRecorded().opens, 0) << "nothing reached the output";
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    if (c.alert) {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].message.find(c.alert), std::string::npos) << alerts[0].message;
      if (c.line[0]) {
        EXPECT_NE(alerts[0].message.find(c.line), std::string::npos) << "the line is named";
      }
    } else {
      EXPECT_TRUE(alerts.empty());
      EXPECT_NE(gProblem.find(c.problem), std::string::npos) << gProblem;
    }
  }
}

// While a lay-off runs, nothing that starts the preview output (the program
// gaining the focus with an exchange attached, an exchange attaching, a new
// device in the preferences) reaches its device: the tape gets the lay-off's
// frames alone. Once it has ended the output starts there again.
TEST_F(InfillCommandTest, ThePreviewOutputStaysOffTheDeviceWhileALayOffRuns) {
  LoadClip();
  gPrefsSettings.externalPreviewMode = QVFourCC("ntsc");
  auto block = std::make_unique<CCUIComm>();
  const auto activate = [&] {
    gUIComm.block = block.get();
    TKEvent activated;
    activated.kind = kTKEventAppActivated;
    EXPECT_EQ(HandleApplicationEvents(activated), kQVErrNotHandled);
    gUIComm.block = nullptr;
  };
  bool opened = true;
  EXPECT_TRUE(LayOffRecorded(15, [&] {
    ASSERT_TRUE(InfillJobRunning());
    activate();
    opened = VideoOutputIsOpen();
    UIHooks().startVideoOutput(kPLVideoMemoryDevice);
    opened = opened || VideoOutputIsOpen();
  }));
  EXPECT_FALSE(opened) << "the preview output started on the lay-off's device";
  EXPECT_EQ(PLMemoryVideoRecorded().opens, 1) << "the lay-off's own";
  EXPECT_TRUE(PLAlertScriptRecorded().empty());

  activate();
  EXPECT_TRUE(VideoOutputIsOpen()) << "the device is free again";
  EXPECT_EQ(PLMemoryVideoRecorded().opens, 2);
  UIHooks().stopVideoOutput(kPLVideoMemoryDevice);
}

// The job reads the source as it was opened, through a reference of its
// own that keeps its frames out of the frame cache the views use and
// leaves theirs there: a run of numbered images goes out whole, one of
// them imported alone goes out as one frame after the leader's three.
TEST_F(InfillCommandTest, TheSourceIsLaidOffAsItWasOpenedAndLeftOutOfTheFrameCache) {
  struct Case {
    const char* what;
    uint8_t openFlags;
    size_t framesShown;
  };
  const Case cases[] = {
      {"the sequence", 0, 15},
      {"one numbered image alone", kQVMediaOpenSingleImage, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadClip(c.openFlags);
    // The frame the user is looking at, in the cache.
    QVMediaFileRef* source = SourceMedia();
    FBFrameStruct* frame = nullptr;
    ASSERT_EQ(FBCreateRGBFrameBuffer(64, 36, &frame, kFBPixFormatPlanarFloat), kQVNoErr);
    EXPECT_EQ(QVMediaFetchFrame(source, frame), QVMediaErr_NoErr);
    FBDisposeFrameBuffer(frame);
    ASSERT_TRUE(QVFrameCacheHoldsFrame(source, 0));
    const uint32_t cached = QVFrameCacheGetStats().entries;
    EXPECT_TRUE(LayOffRecorded(c.framesShown)) << PLMemoryVideoRecorded().frames.size() << " frames";
    EXPECT_TRUE(PLAlertScriptRecorded().empty());
    EXPECT_TRUE(QVFrameCacheHoldsFrame(source, 0)) << "the user's frame is still there";
    EXPECT_EQ(QVFrameCacheGetStats().entries, cached) << "the lay-off's frames stay out of the cache";
  }
}

}  // namespace
