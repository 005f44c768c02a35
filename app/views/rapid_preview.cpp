// The rapid preview's render pass: the host clip from the current frame to
// its last, each frame loaded, processed and then appended to the cache
// movie, one per timer tick; then the movie plays where the preferences
// and the button say (the pane, full screen, the secondary monitor or the
// video output) until it is stopped.
#include "app/views/rapid_preview.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "app/state/service_hooks.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/image_pane_internal.h"
#include "app/views/pictures.h"
#include "app/views/preview_outputs.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "core/frame_buffer.h"
#include "core/task_pool.h"
#include "media/movie_writer.h"
#include "media/output_job.h"
#include "media/timecode_text.h"
#include "platform/folders.h"
#include "platform/private_folder.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"
#include "support/alerts.h"
#include "support/output_file.h"

namespace {

constexpr int32_t kLabelCorner = 3;  // top right, where the transport bar labels its pane

// The render pass and the movie's place.
RapidPreviewPass& Pass() { return ViewsCtx().rapidPreview.pass; }
// The rapid preview's flags, beside the transport bars'.
ViewsContext::Transport& TransportState() { return ViewsCtx().transport; }

bool isDevice(uint32_t code) { return code != kPreviewDeviceNone && code != kPreviewDeviceExternal; }

void movieAlert(const std::string& explanation) {
  QVAlternativesAlert("Velmora", "Unable to create Vurev Aviredu movie.", explanation.c_str(), 1, "OK", nullptr);
}

// Whether other users may make names in the folder (the shared temporary
// folder is such a one).
bool othersMayWrite(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != ::geteuid();
}

// The folder chosen in the preferences when it is the user's own, else (as
// for the default, the shared temporary folder) the user's private folder,
// so that no other user can plant the cache's name or read the graded
// frames. Empty with the reason when the private folder is refused.
std::string cacheFolder(std::string* reason) {
  const PFHandle& alias = gPrefsSettings.rapidPreviewCacheAlias;
  if (!alias.empty()) {
    std::string path(alias.begin(), alias.end());
    if (PLPathIsFolder(path.c_str()) && !othersMayWrite(path)) return path;
  }
  std::string path;
  if (PLPrivateFolder(&path, reason) != kQVNoErr) return {};
  return path.size() <= 511 ? path : std::string();
}

void label(TKControl* pane, const char* text) {
  ImagePaneSetCornerLabel(pane, text, kLabelCorner);
  DrawOrInvalidateImagePane(pane, true);
}

void redrawLinkedControls() {
  for (ImagePaneMask bit : {kPaneResult, kPaneSource, kPaneReference, kPaneSplitSource, kPaneSplitRef})
    if (TKControl* pane = GetViewPane(bit)) DrawImagePaneLinkedControl(pane);
}


bool hostClip(int32_t* current, int32_t* step, int32_t* last) {
  ImagePaneRecord* r = ImagePaneRecordOf(Pass().pane);
  return r && !r->clip && ViewsHooksInForce().hostFrameTimes(current, step, last);
}

// The pane shows the play picture, of its own view size, with square pixels.
bool playInPane(TKControl* pane) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  if (!r) return false;
  const int32_t w = TKRectWidth(r->viewRect), h = TKRectHeight(r->viewRect);
  TKImage* picture = w > 0 && h > 0 ? TKImageCreate(w, h) : nullptr;
  if (!picture) return false;
  Pass().playPane = pane;
  Pass().playPicture = picture;
  Pass().savedPicture = ImagePaneGetImage(pane);
  Pass().savedAspect = ImagePaneGetPixelAspect(pane);
  QVIgnoreStatus(SetImagePaneImage(pane, picture));  // the pane keeps drawing into its window either way
  ImagePaneSetPixelAspect(pane, 1.0f);
  ImagePaneResetView(pane);
  return RPFitMovieBox(picture, TKMakeRect(0, 0, w, h), pane, nullptr) == kQVNoErr;
}

void givePaneBack() {
  RapidPreviewPass& pass = Pass();
  if (pass.playPane && TKIsControlAlive(pass.playPane)) {
    // A pane whose floating window will not open keeps drawing in its own.
    QVIgnoreStatus(SetImagePaneImage(pass.playPane, pass.savedPicture));
    ImagePaneSetPixelAspect(pass.playPane, pass.savedAspect);
  }
  TKImageDispose(pass.playPicture);
  pass.playPane = nullptr;
  pass.playPicture = nullptr;
  pass.savedPicture = nullptr;
}

void closeFullScreen() {
  RapidPreviewPass& pass = Pass();
  if (pass.keyHandler) TKRemoveHandler(pass.keyHandler);
  pass.keyHandler = 0;
  if (!pass.fullScreenWindow) return;
  TKDisposeWindow(pass.fullScreenWindow);
  pass.fullScreenWindow = nullptr;
  TKHideCursor(false);
  ViewsHooksInForce().showPaneLayoutControls(true);
}

// Keys in the full-screen window, without modifiers: Escape stops the
// preview, the transport keys move and play the movie.
QVStatus FullScreenPreviewEventHandler(TKEvent& e) {
  constexpr uint32_t kModifierKeys = kTKModCommand | kTKModShift | kTKModOption | kTKModControl;
  if (e.kind != kTKEventKeyDown || (e.modifiers & kModifierKeys)) return kQVErrNotHandled;
  if (e.charCode == kTKKeyEscape) {
    RapidPreviewStop(Pass().bar);
    return kQVNoErr;
  }
  if (TransportAction action = TransportKeyAction(e.charCode, e.keyCode)) {
    action(Pass().bar);
    return kQVNoErr;
  }
  return kQVErrNotHandled;
}

// The full-screen window on the main display with a pane over all of it.
TKControl* openFullScreen() {
  TKWindow* window = TKCreateFullScreenWindow(TKGetMainDisplay());
  if (!window) return nullptr;
  const TKRect bounds = TKGetWindowBounds(window);
  TKControl* pane = nullptr;
  if (CreateImagePane(window, TKMakeRect(0, 0, TKRectWidth(bounds), TKRectHeight(bounds)), &pane) != kQVNoErr) {
    TKDisposeWindow(window);
    return nullptr;
  }
  ImagePaneResetViewRect(pane, false);
  // A pane just made for the picture takes it: only a missing pane refuses.
  QVIgnoreStatus(SetImagePaneImage(pane, gResultGWorld));
  Pass().fullScreenWindow = window;
  Pass().keyHandler = TKInstallWindowHandler(window, FullScreenPreviewEventHandler);
  ViewsHooksInForce().showPaneLayoutControls(false);
  // The picture alone: black around it, no pointer over it.
  TKHideCursor(true);
  TKShowWindow(window);
  TKSelectWindow(window);
  DrawImagePane(pane);
  return pane;
}

void playbackWork() {
  RapidPreviewTick();
  if (void (*work)() = ViewsCtx().rapidPreview.otherPlaybackWork) work();
}

}  // namespace

uint32_t RPCodecForDevice(uint32_t device, int32_t deviceCodec) {
  const uint32_t named = uint32_t(deviceCodec);
  if (!isDevice(device) || named == 0 || !*QVMovieWriterEncoderName(named)) return kQVCodecJPEG;
  return named;
}

QVStatus StartRapidPreview(TKControl* bar, bool fullScreen) {
  TKControl* pane = TransportGetPane(bar);
  if (!pane) return kQVNoErr;
  if (TransportState().rapidPreviewRendering || RPMovieExists()) RapidPreviewStop(Pass().bar);
  ViewsHooks& hooks = ViewsHooksInForce();
  int32_t current = 0, step = 0, last = 0;
  int32_t rate100 = 0, mode = 0, drop = 0, field = 0, perFoot = 0;
  const bool hostFrames = hooks.hostFrameTimes(&current, &step, &last);
  hooks.hostTimecodeFormat(&rate100, &mode, &drop, &field, &perFoot);
  TKImage* picture = ImagePaneGetImage(pane);
  // The host's drop word is 1 for drop-frame counting, 0 for non-drop; a
  // movie's timecode counts drop-frame only at the 1000/1001 rates.
  const bool dropFrame = drop != 0 && (rate100 == 2997 || rate100 == 5994);
  std::string refused;
  const std::string folder = cacheFolder(&refused);
  if (folder.empty() && !refused.empty()) {
    movieAlert("The cache folder is refused: " + refused + ".");
    return kRPErrNoMovie;
  }
  const uint32_t codec = RPCodecForDevice(gPrefsSettings.externalPreviewDevice, gPrefsSettings.externalPreviewCodec);
  const QVStatus status = CreateRapidPreviewMovie(picture, codec, folder, rate100, kRPSoundRate,
                                                  (rate100 + 50) / 100, dropFrame, step != 0 ? current / step : 0);
  if (status != kQVNoErr) return status;
  Pass() = RapidPreviewPass{};
  Pass().bar = bar;
  Pass().pane = pane;
  Pass().fullScreen = fullScreen;
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  if (r && !r->clip && hostFrames) {
    Pass().savedHostTime = true;
    Pass().startTime = current;
  }
  label(pane, fullScreen ? "Preparing Full Screen Preview" : "Preparing Preview");
  hooks.setPaneTabGroupsActive(false);
  RenderRapidPreviewFrame(pane);
  TransportState().rapidPreviewRendering = true;
  redrawLinkedControls();
  return kQVNoErr;
}

void RenderRapidPreviewFrame(TKControl* pane) {
  ImagePaneRecord* r = ImagePaneRecordOf(pane);
  TKImage* picture = ImagePaneGetImage(pane);
  if (!r || !picture) return;
  // A frame the movie refuses is missing from it; the pass goes on.
  if (isDevice(gPrefsSettings.externalPreviewDevice) || !r->lut || !r->lutIndex || *r->lutIndex == 0) {
    QVIgnoreStatus(RPAddFrame(picture));
    return;
  }
  TKImage* copy = TKImageCreate(TKImageWidth(picture), TKImageHeight(picture));
  if (!copy) return;
  std::memcpy(TKImagePixels(copy), TKImagePixels(picture), size_t(TKImageRowBytes(picture)) * size_t(TKImageHeight(picture)));
  FBTransformWithLUTPix(TKImagePixels(copy), uint32_t(TKImageWidth(copy)), uint32_t(TKImageHeight(copy)),
                        uint32_t(TKImageRowBytes(copy)), r->lut, kFBPixFormat32ARGB, gNumProcessors, &gVLMPMaster);
  TKImageMarkDirty(copy);
  QVIgnoreStatus(RPAddFrame(copy));
  TKImageDispose(copy);
}

void TransportRenderStep(TKControl* bar) {
  if (!TransportState().rapidPreviewRendering || bar != Pass().bar) return;
  int32_t current = 0, step = 0, last = 0;
  if (!hostClip(&current, &step, &last)) return;  // a media clip waits for Play
  const int64_t next = int64_t(current) + step;
  if (step > 0 && next <= last) {
    // The frame is loaded first and appended after, so every frame from the
    // start to the last goes into the movie once.
    if (ShowHostFrameAt(int32_t(next))) {
      RenderRapidPreviewFrame(Pass().pane);
      TransportSyncPosition(Pass().pane);
    }
    return;
  }
  TransportState().rapidPreviewRendering = false;
  TransportState().previewPlaying = true;
  FinishRapidPreview(bar);
}

void FinishRapidPreview(TKControl* bar) {
  if (bar != Pass().bar || !RPMovieExists()) return;
  TransportState().rapidPreviewRendering = false;
  TransportState().previewPlaying = true;
  ViewsHooks& hooks = ViewsHooksInForce();
  TKControl* fullScreenPane = Pass().fullScreen ? openFullScreen() : nullptr;
  hooks.setCorrectionTabsEnabled(false);
  if (const QVStatus finished = RPFinishMovie(); finished != kQVNoErr) {
    // A write that failed is said with its reason (a full disk above all).
    movieAlert(finished == kQVErrIO || finished == kRPErrNoMovie || finished == kQVErrMemory
                   ? RPMoviePath() + " could not be finished or read back."
                   : QVWriteFailureText(RPMoviePath().c_str(), finished));
    RapidPreviewStop(bar);
    return;
  }
  const uint32_t device = gPrefsSettings.externalPreviewDevice;
  if (!isDevice(device) || fullScreenPane) {
    if (fullScreenPane) {
      label(Pass().pane, "Preview");
      playInPane(fullScreenPane);
    } else if (SecondaryPreviewPane()) {
      label(Pass().pane, "Preview on Secondary Monitor");
      playInPane(SecondaryPreviewPane());
    } else {
      label(Pass().pane, "Preview");
      playInPane(Pass().pane);
    }
  } else {
    label(Pass().pane, "Preview on External Monitor");
    EraseGWorld(gResultGWorld, nullptr);
    DrawImagePane(Pass().pane);
    int32_t w = 0, h = 0;
    VideoOutputSize(&w, &h);
    // The movie was finished just above; only a missing movie is refused.
    if (TKImage* output = VideoOutputPicture())
      QVIgnoreStatus(RPFitMovieBox(output, TKMakeRect(0, 0, w, h), nullptr, VideoOutputShowPicture));
  }
  TransportSyncPosition(Pass().pane);
  redrawLinkedControls();
}

void RapidPreviewStop(TKControl* bar) {
  if (!TransportState().rapidPreviewRendering && !RPMovieExists() && !TransportState().previewPlaying) return;
  (void)bar;
  RPStop();
  TransportState().rapidPreviewRendering = false;
  TransportState().previewPlaying = false;
  givePaneBack();
  closeFullScreen();
  RPDisposeMovie();
  ViewsHooks& hooks = ViewsHooksInForce();
  TKControl* pane = Pass().pane;
  if (pane && TKIsControlAlive(pane)) ImagePaneSetCornerLabel(pane, "", kLabelCorner);
  hooks.setCorrectionTabsEnabled(true);
  hooks.setPaneTabGroupsActive(true);
  // Back to the frame the preview started on; without a host the frame
  // stays as it is.
  if (!Pass().savedHostTime || !ShowHostFrameAt(Pass().startTime)) ShowWorkingFrame();
  redrawLinkedControls();
  Pass() = RapidPreviewPass{};
  if (pane && TKIsControlAlive(pane)) TransportSyncPosition(pane);  // the clip's position again
}

void RapidPreviewButton(TKControl* bar, bool on, bool optionKey) {
  if (on) {
    QVIgnoreStatus(StartRapidPreview(bar, optionKey));  // a movie that cannot be made has said so
  } else {
    RapidPreviewStop(bar);
  }
}

TKControl* RapidPreviewBar() {
  return TransportState().rapidPreviewRendering || RPMovieExists() ? Pass().bar : nullptr;
}
TKWindow* RapidPreviewFullScreenWindow() { return Pass().fullScreenWindow; }

void RapidPreviewTick() {
  if (TransportState().rapidPreviewRendering) {
    TransportRenderStep(Pass().bar);
    return;
  }
  if (!TransportState().previewPlaying || (++Pass().tick % 2) != 0) return;
  const int64_t shown = RPGetMovieTime();
  RPMoviesTask();
  // The pane's readouts follow the movie's timecode.
  if (RPGetMovieTime() != shown) TransportSyncPosition(Pass().pane);
}

void InstallRapidPreviewHooks() {
  UIServiceHooks& hooks = UIHooks();
  if (hooks.deferredPlaybackWork != playbackWork) {
    ViewsCtx().rapidPreview.otherPlaybackWork = hooks.deferredPlaybackWork;
    hooks.deferredPlaybackWork = playbackWork;
  }
}
