// The video output device: started for the device the preferences name,
// given the picture of the current view after every redraw, stopped when
// the device changes, the program steps back or the session ends.
#include <chrono>
#include <thread>

#include "app/state/interface_colors.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "app/views/pictures.h"
#include "app/views/preview_outputs.h"
#include "app/views/preview_outputs_internal.h"
#include "app/views/views_context.h"
#include "platform/video_output.h"
#include "settings/prefs.h"

namespace {

// The device in use.
VideoOutputState& Video() { return ViewsCtx().videoOutput; }

// Ticks are sixtieths of a second, so 25 ticks is about 0.42 s; the wait comes between the two
// begin attempts and after each stop.
constexpr double kRetryTicks = 25;

void waitTicks(double ticks) { std::this_thread::sleep_for(std::chrono::duration<double>(ticks / 60.0)); }

// The none and external codes name no device here, so starting, stopping and updating with them
// return at once.
bool isDevice(uint32_t code) { return code != kPreviewDeviceNone && code != kPreviewDeviceExternal; }

// Closes only when both kind and device are set, then clears both so VideoOutputIsOpen reports
// closed; the staging image and sizes are left to the caller.
void closeDevice() {
  VideoOutputState& video = Video();
  if (video.kind && video.device) video.kind->close(video.device);
  video.kind = nullptr;
  video.device = nullptr;
}

}  // namespace

// Any view mode other than result, source or reference shows the split image.
TKImage* PreviewViewPicture() {
  switch (gImageViewMode) {
    case kImageViewResult: return gResultGWorld;
    case kImageViewSource: return gSourceGWorld;
    case kImageViewReference: return gReferenceGWorld;
    default: return gSplitGWorld;
  }
}

// Scales 16-bit channels (0..65535) to 0..1, fully opaque.
TKColor PreviewPaneBackground() {
  const QVRGBColor& c = gInterfaceColors[kUIColorPaneBackground];
  return TKColor{c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1};
}

// Steps in order: open, set the display mode from the preferences, begin (tried again once after
// 25 ticks), then read the size and make the staging image; each failure after opening closes the
// device again.
void StartVideoOutput(uint32_t device) {
  VideoOutputState& video = Video();
  if (!isDevice(device) || device == video.held) return;
  // A device already open is stopped first, which also waits 25 ticks.
  if (video.device) StopVideoOutput(video.code);
  const PLVideoDeviceKind* kind = PLVideoFindDevice(device);
  PLVideoDevice* instance = nullptr;
  if (!kind || kind->open(&instance) != kQVNoErr || !instance) return;
  video.kind = kind;
  video.device = instance;
  video.code = device;
  if (kind->setDisplayMode(instance, gPrefsSettings.externalPreviewMode) != kQVNoErr) {
    closeDevice();
    return;
  }
  if (kind->begin(instance) != kQVNoErr) {
    waitTicks(kRetryTicks);
    if (kind->begin(instance) != kQVNoErr) {
      closeDevice();
      return;
    }
  }
  kind->size(instance, &video.width, &video.height);
  video.staging = video.width > 0 && video.height > 0 ? TKImageCreate(video.width, video.height) : nullptr;
  if (!video.staging) {
    kind->end(instance);
    closeDevice();
    video.width = video.height = 0;
    return;
  }
  // The byte size of one frame, e.g. row bytes 7680 and height 1080 give 8,294,400.
  video.frameBytes = size_t(TKImageRowBytes(video.staging)) * size_t(video.height);
}

// Besides ending and closing, turns the host's video preview back once if it was toggled, and
// clears that note.
void StopVideoOutput(uint32_t device) {
  VideoOutputState& video = Video();
  if (!isDevice(device) || !video.device) return;
  video.kind->end(video.device);
  closeDevice();
  TKImageDispose(video.staging);
  video.staging = nullptr;
  video.width = video.height = 0;
  video.frameBytes = 0;
  if (video.hostPreviewToggled) {
    video.hostPreviewToggled = false;
    ViewsHooksInForce().toggleHostVideoPreview();
  }
  waitTicks(kRetryTicks);
}

// A held code makes StartVideoOutput ignore that device.
void HoldVideoOutput(uint32_t device) { Video().held = device; }

void UpdateVideoOutputFrame(uint32_t device) {
  VideoOutputState& video = Video();
  if (!isDevice(device) || !video.device || video.width <= 0 || video.height <= 0 || !video.staging) return;
  TKImage* picture = PreviewViewPicture();
  TKImage* temporary = nullptr;
  // Without a view picture a blank frame in the pane background is sent, so the output still
  // changes.
  if (!picture) {
    temporary = TKImageCreate(video.width, video.height);
    if (!temporary) return;  // that frame is skipped
    const TKColor background = PreviewPaneBackground();
    EraseGWorldRect(temporary, nullptr, &background);
    picture = temporary;
  }
  // Only with matching size and row bytes and both scaling preferences at 1 can the picture go out
  // untouched.
  if (TKImageWidth(picture) == video.width && TKImageHeight(picture) == video.height &&
      gPrefsSettings.previewImageScaling == 1 && gPrefsSettings.previewAspectConversion == 1 &&
      TKImageRowBytes(picture) == TKImageRowBytes(video.staging)) {
    // Same size, nothing to convert: straight to the output, without the LUT.
    QVIgnoreStatus(video.kind->showFrame(video.device, TKImagePixels(picture), TKImageRowBytes(picture)));
  } else {
    // Otherwise the picture is fitted into the staging image through the external LUT before it is
    // shown.
    ConvertGWorldForVideoOutput(picture, video.staging, true, false, gPrefsSettings.lut[kPFLUTExternal]);
    VideoOutputShowPicture();
  }
  // Frees the blank frame, if one was made.
  TKImageDispose(temporary);
}

void VideoOutputShowPicture() {
  VideoOutputState& video = Video();
  if (!video.device || !video.staging) return;
  // A device that drops a frame shows the next one; nothing more follows.
  QVIgnoreStatus(video.kind->showFrame(video.device, TKImagePixels(video.staging), TKImageRowBytes(video.staging)));
}

bool VideoOutputIsOpen() { return Video().device != nullptr; }

// Both sizes read 0 while no device is open.
void VideoOutputSize(int32_t* width, int32_t* height) {
  VideoOutputState& video = Video();
  *width = video.device ? video.width : 0;
  *height = video.device ? video.height : 0;
}

TKImage* VideoOutputPicture() { return Video().staging; }

// Makes the next StopVideoOutput toggle the host preview back.
void VideoOutputNoteHostPreviewToggled() { Video().hostPreviewToggled = true; }
