// What the views remember between calls: the analysis panes and the pane
// lists of the central update, the image pane registry, the transport bars
// and the rapid preview, the preview outputs, the scopes' kept backdrops,
// caches and scratch, and the handlers the parts above install. One record,
// held by the application state (app/state/folder_context.h); a fresh
// application starts from a fresh one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/state/view_state.h"
#include "app/views/histogram.h"
#include "app/views/rapid_preview.h"
#include "app/views/scope_backdrop.h"
#include "app/views/scope_kinds.h"
#include "app/views/transport_bar.h"
#include "core/frame_buffer.h"
#include "core/settings_record.h"
#include "platform/external_preview_abi.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_event.h"
#include "support/support_types.h"

struct QVMovie;
struct QVMovieWriter;
struct PLVideoDevice;
struct PLVideoDeviceKind;

// A transport bar's own record (transport_bar.cpp).
struct TransportRecord {
  TKControl* bar = nullptr;
  TKControl* pane = nullptr;
  uint32_t parts = 0;
  char timecode[64] = "00:00:00;00";
  // Media playback keeps the clip's time: the frame due at a moment is the
  // one the clip had when playing began plus the frames its rate fits into
  // the time since. Frames that could not be shown in time are dropped and
  // counted.
  double playStart = 0;        // clock time playing began
  int64_t playStartFrame = 0;  // the clip's frame then
  int64_t dropped = 0;         // frames skipped since
  // When playing ended with frames dropped: the count stays on the pane a
  // moment (kTransportDroppedLabelSeconds), then goes.
  double droppedLabelUntil = 0;
  bool droppedLabelShown = false;
};

// The rapid preview's render pass and the movie's place (rapid_preview.cpp).
struct RapidPreviewPass {
  TKControl* bar = nullptr;
  TKControl* pane = nullptr;     // the bar's pane, which renders
  bool fullScreen = false;
  bool savedHostTime = false;
  int32_t startTime = 0;
  // Where the movie plays: a pane whose picture is swapped for the play
  // picture (given back afterwards), or the video output.
  TKControl* playPane = nullptr;
  TKImage* playPicture = nullptr;
  TKImage* savedPicture = nullptr;
  float savedAspect = 1;
  TKWindow* fullScreenWindow = nullptr;
  TKHandlerRef keyHandler = 0;
  int32_t tick = 0;
};

// The rapid preview's one movie: its writer while frames are appended, then
// its reader and the play state (rapid_preview_movie.cpp).
struct RapidPreviewMovie {
  QVMovieWriter* writer = nullptr;
  QVMovie* reader = nullptr;
  std::string path;
  int32_t width = 0, height = 0;
  int32_t timeScale = 0, frameDuration = 0;
  int32_t framesPerSecond = 0;
  bool dropFrame = false;
  int32_t startFrame = 0;
  int64_t frameCount = 0;
  // Play state: the picture the frames go to, where, and who shows it.
  TKImage* world = nullptr;
  TKRect box{};
  TKControl* pane = nullptr;
  void (*present)() = nullptr;
  TKImage* frame = nullptr;  // one decoded frame at the movie's size
  double rate = 0;
  double clockStart = 0;    // when the movie time below was current
  double movieStart = 0;    // frames
  int64_t shown = -1;
  std::vector<RPShownFrame> shownLog;
  double shownLogStart = 0;
};

// The video output device in use (video_output.cpp).
struct VideoOutputState {
  const PLVideoDeviceKind* kind = nullptr;
  PLVideoDevice* device = nullptr;
  uint32_t code = 0;
  TKImage* staging = nullptr;  // a 32-bit picture of the output's size
  int32_t width = 0, height = 0;
  size_t frameBytes = 0;       // staging row bytes x height
  bool hostPreviewToggled = false;
  uint32_t held = 0;  // a device in use elsewhere, which Start leaves alone (0 none)
};

// The colour-difference tables of one matrix (scope_tables.cpp).
struct ScopeDifferenceBlock {
  int32_t matrix = -1;
  int32_t tables[6 * 256];
};

// The pixels a line of text gave over black: offsets from the whole-pixel
// part of its position, and the pixel written there (scope_text.cpp).
struct ScopeTextStamp {
  struct Dot {
    int32_t dx, dy;
    uint32_t pixel;
  };
  std::vector<Dot> dots;
  bool usable = false;  // false: the text reached the scratch's edge
};

// The grey ramp from 0 to 1 across a plot of one width and the frame the
// processing writes from it, kept between draws of that width (tone_curve.cpp).
struct ToneCurveRamp {
  FBFrameStruct* ramp = nullptr;
  FBFrameStruct* output = nullptr;
  int32_t width = 0;
  ~ToneCurveRamp() {
    FBDisposeFrameBuffer(ramp);
    FBDisposeFrameBuffer(output);
  }
};

// A waveform counting strip (waveform.cpp), freed there.
struct WaveformStrip;
struct WaveformStripFree {
  void operator()(WaveformStrip* strip) const;
};
using WaveformStripPtr = std::unique_ptr<WaveformStrip, WaveformStripFree>;

// The values the central update keeps while a drag lasts: those after the
// pass's stages before `stage`, in three planes of the source's geometry
// (central_update_stages.cpp).
struct KeptPassStage {
  struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeBlock> block;
  size_t blockBytes = 0;
  FBFrameStruct planes{};          // the three planes over the block
  uint32_t stage = 0;              // 0: nothing kept
  const FBFrameStruct* source = nullptr;
  FBFrameStruct sourceGeometry{};  // the source's record when the values were kept
  std::unique_ptr<VL_SettingsStruct> settings;  // the record they were made with
  // The record the last picture was made with: the first edit of a drag is
  // told from it.
  std::unique_ptr<VL_SettingsStruct> last;
};

struct ViewsContext {
  // The analysis panes: the picture the current kind draws into, its pane
  // of each kind, and the vectorscope's zoom alone and in the combo.
  struct Analysis {
    TKImage* scopePicture = nullptr;
    TKControl* panes[kScopeKindCount] = {};
    int32_t vectorscopeZoom = 1;
    int32_t comboVectorscopeZoom = 1;
  } analysis;

  // The central update's panes: one a mask bit, the large views of layouts
  // 1 and 3, the reference slots 1 and 2.
  struct Panes {
    TKControl* mask[kImagePaneMaskBits] = {};
    TKControl* layout[2] = {};
    TKControl* reference[2] = {};
  } panes;

  // The image panes: the first 300 in creation order, and the cursor the
  // pane under the pointer (or a control's graph) asks for.
  struct ImagePanes {
    std::vector<TKControl*> registry;
    int32_t requestedCursor = 0;
  } imagePanes;

  // The transport bars (they live as long as the program, like their
  // windows' controls), the ones playing, the last unreadable frame named to
  // the user and the frame held in its place, and the rapid preview's two flags: its movie plays, or its
  // frames are being rendered.
  struct Transport {
    std::deque<std::unique_ptr<TransportRecord>> bars;
    TKControl* playing[kTransportMaxPlaying] = {};
    int32_t playingCount = 0;
    std::string lastUnreadable;
    // A media clip standing on a frame that could not be read keeps the
    // picture of the frame shown before: the readouts name that frame (its
    // timecode text) while the clip stays there.
    struct HeldFrame {
      const void* clip = nullptr;
      int64_t frame = -1;
      std::string text;
    } held;
    bool previewPlaying = false;
    bool rapidPreviewRendering = false;
  } transport;

  // The rapid preview: its render pass, the playback work of the parts
  // above, and its movie (while movieExists).
  struct RapidPreview {
    RapidPreviewPass pass;
    void (*otherPlaybackWork)() = nullptr;
    RapidPreviewMovie movie;
    bool movieExists = false;
  } rapidPreview;

  // The preview outputs: the external-preview library's connection (and its
  // access count when first found), the secondary monitor's window and pane,
  // the video output.
  struct ExternalPreview {
    VUZerEConnection connection{0, 0};
    bool countKept = false;
    int32_t startCount = 0;
  } externalPreview;
  struct SecondaryPreview {
    TKWindow* window = nullptr;
    TKControl* pane = nullptr;
  } secondaryPreview;
  VideoOutputState videoOutput;

  // The progress windows' job list control.
  TKControl* jobList = nullptr;

  // The scopes: the accent colours and the Caps Lock query the parts above
  // install, the levels control's histogram refresher, the colour-difference
  // tables of the last matrix, remembered text, and the kept backdrops and
  // scratch of each display.
  struct Scopes {
    const QVRGBColor* accents = nullptr;
    bool (*updatesSuspendedQuery)() = nullptr;
    LevelsHistogramRefresher levelsRefresher = nullptr;
    ScopeDifferenceBlock difference;
    std::unordered_map<std::string, ScopeTextStamp> textStamps;
    std::unordered_map<std::string, TKTextMetrics> textMetrics;
    ScopeBackdrop histogramStrips;
    ToneCurveRamp toneCurveRamp;
    ScopeBackdrop toneCurveScale;
    ScopeBackdrop vectorscopeGraticule;
    std::vector<uint8_t> vectorscopeCounts;  // zero between draws
    ScopeBackdrop waveformGraticule;
    std::vector<WaveformStripPtr> waveformStrips;  // zero counts between draws
  } scopes;

  KeptPassStage keptStage;
};

// The views' record, made on first use. Main thread only.
ViewsContext& ViewsCtx();
