/*
 * Keeps the panes the window builder registers in ViewsCtx().panes, by single mask bit, by layout
 * (1 or 3) and by reference slot (1 or 2), and drives every redraw from them. UpdatePreview either
 * suspends (Caps Lock) or processes source into result, then RedrawImagePanes converts frames into
 * pictures by gImageViewMode, draws the panes of the mode's mask bits, the layout or analysis
 * panes, and feeds the preview outputs through the ViewsHooks in force. Panes must be set before
 * SetViewPanePictures and SetImageViewMode, which only reach panes already in place.
 * ProcessFrameWithSettings is the shared pass behind the working frame, processed-picture and
 * colour-sample helpers.
 */
#include "app/views/central_update.h"

#include <cstring>

#include "app/state/app_state.h"
#include "app/state/views_hooks.h"
#include "app/views/histogram.h"
#include "app/views/image_pane.h"
#include "app/views/pictures.h"
#include "app/views/views_context.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "core/task_pool.h"
#include "core/tonal_preview.h"
#include "platform/input_state.h"
#include "settings/prefs.h"

namespace {

// Maps a mask holding exactly one bit to its index, e.g. 1 << 3 gives 3; zero or several bits give
// -1, so the setters below ignore such masks and the getters return null.
int32_t bitIndex(ImagePaneMask bit) {
  for (int32_t i = 0; i < kImagePaneMaskBits; ++i)
    if (bit == (ImagePaneMask(1) << i)) return i;
  return -1;
}

// Called after every redraw, suspended or not, so the outputs follow whatever the panes show.
void feedOutputs(bool drawNow) {
  ViewsHooks& hooks = ViewsHooksInForce();
  hooks.outputExternalPreviewFrame();
  hooks.updateVideoOutputFrame(gPrefsSettings.externalPreviewDevice);
  hooks.updateSecondaryPreview(drawNow);
}

// Caps Lock down: the result stays as it is and the suspended picture takes
// its place in the view of the current mode.
void showSuspended(bool drawNow) {
  // The result picture is drawn as suspended in every mode; only the panes of the cases below are
  // redrawn.
  DrawUpdatesSuspended(gResultGWorld);
  ImagePaneMask pane = 0;
  switch (gImageViewMode) {
    case kImageViewSplitSource:
    case kImageViewSplitRef:
      // The source (or reference) side of the split stays live.
      DrawUpdatesSuspended(gSplitGWorld);
      // The split picture is marked suspended first, then the live side is copied over it through
      // the split mask.
      CopyWithSplitMask(gImageViewMode == kImageViewSplitSource ? gSourceGWorld : gReferenceGWorld, gSplitGWorld,
                        gSplitMaskGWorld);
      pane = gImageViewMode == kImageViewSplitSource ? kPaneSplitSource : kPaneSplitRef;
      break;
    case kImageViewResult:
      pane = kPaneResult;
      break;
    case kImageViewLumaRanges:
      DrawUpdatesSuspended(gSplitGWorld);
      pane = kPaneLumaRanges;
      break;
    default:
      break;
  }
  // The Source and Reference modes leave pane at 0, so no view pane is redrawn there.
  if (pane) InvalidateImagePanes(pane, drawNow);
  feedOutputs(drawNow);
  ViewsHooksInForce().drawAnalysisPanes(drawNow);
}

}  // namespace

void SetViewPane(ImagePaneMask bit, TKControl* pane) {
  const int32_t i = bitIndex(bit);
  // Bits with no index are ignored.
  if (i >= 0) ViewsCtx().panes.mask[i] = pane;
}

TKControl* GetViewPane(ImagePaneMask bit) {
  const int32_t i = bitIndex(bit);
  return i >= 0 ? ViewsCtx().panes.mask[i] : nullptr;
}

void SetLayoutImagePane(int32_t layout, TKControl* pane) {
  // Layout 1 fills slot 0 and layout 3 slot 1; other layouts have no extra pane.
  if (layout == 1 || layout == 3) ViewsCtx().panes.layout[layout == 3] = pane;
}

TKControl* GetLayoutImagePane(int32_t layout) {
  return layout == 1 || layout == 3 ? ViewsCtx().panes.layout[layout == 3] : nullptr;
}

void SetReferenceImagePane(int32_t slot, TKControl* pane) {
  // Slots are numbered from 1, stored from 0.
  if (slot == 1 || slot == 2) ViewsCtx().panes.reference[slot - 1] = pane;
}

TKControl* GetReferenceImagePane(int32_t slot) {
  return slot == 1 || slot == 2 ? ViewsCtx().panes.reference[slot - 1] : nullptr;
}

void ClearViewPanes() {
  // Value-initialised, so every stored pane is null; the current pane is dropped too, so nothing
  // keeps pointing into the closing window.
  ViewsCtx().panes = ViewsContext::Panes{};
  gCurrentImagePane = nullptr;
}

namespace {

// Each pane's picture and the frame its readouts read, as members of the
// application state.
struct PanePicture {
  ImagePaneMask pane;
  TKImage* UIAppState::*picture;
  FBFrameStruct* UIAppState::*readout;
};
// The split, split-reference and luma-ranges panes share the split picture; only the source and
// result panes get frames for their readouts.
constexpr PanePicture kPanePictures[] = {
    {kPaneSource, &UIAppState::sourcePicture, &UIAppState::sourceFrame},
    {kPaneResult, &UIAppState::resultPicture, &UIAppState::resultFrame},
    {kPaneReference, &UIAppState::referencePicture, nullptr},
    {kPaneSplitSource, &UIAppState::splitPicture, nullptr},
    {kPaneSplitRef, &UIAppState::splitPicture, nullptr},
    {kPaneLumaRanges, &UIAppState::splitPicture, nullptr},
    {kPaneReferenceAnalysis, &UIAppState::referencePicture, nullptr},
};

// The view pane of each mode.
const ImagePaneMask kModePane[] = {kPaneResult,      kPaneSource,   kPaneReference,
                                   kPaneSplitSource, kPaneSplitRef, kPaneLumaRanges};

}  // namespace

void SetViewPanePictures() {
  for (const PanePicture& p : kPanePictures) {
    TKControl* pane = GetViewPane(p.pane);
    // Panes not built in this layout are skipped.
    if (!pane) continue;
    // On failure the pane keeps drawing into its window.
    QVIgnoreStatus(SetImagePaneImage(pane, gUIState.*p.picture));
    // Panes without a readout frame are given null.
    ImagePaneSetFrameBuffer(pane, p.readout ? gUIState.*p.readout : nullptr);
  }
  // On failure the pane keeps drawing into its window.
  for (int32_t layout : {1, 3}) QVIgnoreStatus(SetImagePaneImage(GetLayoutImagePane(layout), gResultGWorld));
}

void SetViewPanesPixelAspect(float aspect) {
  // Covers every mask slot and both layout slots; the reference-image panes are not given the
  // aspect here.
  for (TKControl* pane : ViewsCtx().panes.mask) ImagePaneSetPixelAspect(pane, aspect);
  for (TKControl* pane : ViewsCtx().panes.layout) ImagePaneSetPixelAspect(pane, aspect);
}

TKControl* GetModeViewPane(ImageViewMode mode) {
  // kModePane is indexed by the mode value, so its order must follow ImageViewMode from Result to
  // LumaRanges.
  return mode >= kImageViewResult && mode <= kImageViewLumaRanges ? GetViewPane(kModePane[mode]) : nullptr;
}

void SetImageViewMode(ImageViewMode mode) {
  // An out-of-range mode leaves the mode, the current pane and the visibility unchanged.
  if (mode < kImageViewResult || mode > kImageViewLumaRanges) return;
  gImageViewMode = mode;
  gCurrentImagePane = GetModeViewPane(mode);
  for (ImagePaneMask bit : kModePane)
    if (TKControl* pane = GetViewPane(bit)) TKSetControlVisible(pane, pane == gCurrentImagePane);
  const bool split = mode == kImageViewSplitSource || mode == kImageViewSplitRef;
  ImagePaneSetSplitLineShown(gCurrentImagePane, split);
  RedrawImagePanes(true);
}

void UpdatePreview(FBFrameStruct* source, FBFrameStruct* result, const VL_SettingsStruct* settings, bool drawNow) {
  // Checked at each update, so releasing Caps Lock resumes processing at the next one.
  if (PLGetKeyboardModifiers() & kPLModifierCapsLock) {
    gUpdatesSuspended = true;
    showSuspended(drawNow);
    return;
  }
  gUpdatesSuspended = false;
  // When the tables cannot be built no processing runs, but the panes are still redrawn from the
  // frames as they are.
  if (settings && source && result && VL_UpdateProcessingTables(settings) == kQVNoErr) {
    // The frames are made together at one size: the pass cannot refuse them.
    if (!ProcessFromKeptStage(source, result, settings)) QVIgnoreStatus(ProcessImage(source, result, 0, 0));
    // Noted only after processing ran, so the next drag step compares against the record really
    // shown.
    NoteProcessedRecord(settings);
  }
  RedrawImagePanes(drawNow);
}

void RedrawImagePanes(bool drawNow) {
  ViewsHooks& hooks = ViewsHooksInForce();
  // Frames and pictures are made together at one size; before the first frame
  // there is nothing to convert and the picture stays as it is.
  QVIgnoreStatus(ConvertFrameToPicture(gResultFrame, gResultGWorld));
  ImagePaneMask mask = 0;
  switch (gImageViewMode) {
    case kImageViewSplitSource:
      // Split Source: the result goes into the split picture and the source is copied over it
      // through the mask.
      QVIgnoreStatus(ConvertFrameToPicture(gSourceFrame, gSourceGWorld));
      QVIgnoreStatus(ConvertFrameToPicture(gResultFrame, gSplitGWorld));
      CopyWithSplitMask(gSourceGWorld, gSplitGWorld, gSplitMaskGWorld);
      mask = kPaneSplitSource;
      break;
    case kImageViewReference:
      mask = kPaneReference;
      break;
    case kImageViewSplitRef:
      QVIgnoreStatus(ConvertFrameToPicture(gResultFrame, gSplitGWorld));
      // The reference picture is used as it stands; only the result side is converted.
      CopyWithSplitMask(gReferenceGWorld, gSplitGWorld, gSplitMaskGWorld);
      mask = kPaneSplitRef;
      break;
    case kImageViewSource:
      QVIgnoreStatus(ConvertFrameToPicture(gSourceFrame, gSourceGWorld));
      mask = kPaneSource;
      break;
    case kImageViewResult:
      mask = kPaneResult;
      break;
    case kImageViewLumaRanges:
      // The preview is written straight into the split picture's pixels, so it runs only when the
      // sizes match; otherwise the pane is still redrawn with the picture unchanged.
      if (gSourceFrame && gSplitGWorld && int32_t(gSourceFrame->width) == TKImageWidth(gSplitGWorld) &&
          int32_t(gSourceFrame->height) == TKImageHeight(gSplitGWorld)) {
        ProcessHMSPreview(gSourceFrame, TKImagePixels(gSplitGWorld), uint32_t(TKImageRowBytes(gSplitGWorld)),
                          kFBPixFormat32ARGB, gNumProcessors, &gVLMPMaster);
        TKImageMarkDirty(gSplitGWorld);
      }
      mask = kPaneLumaRanges;
      break;
  }
  if (gCorrectionTab == kCorrectionTabLevels) RefreshLevelsHistograms(gLevelsChannel, true, true);
  if (gCorrectionTab == kCorrectionTabLumaRange) {
    hooks.drawLumaRangeControl();
    // The Luma Range tab also redraws the luma-ranges pane, whatever the view mode.
    mask |= kPaneLumaRanges;
  }
  if (gAnalysisPaneKind == kAnalysisReference) mask |= kPaneReferenceAnalysis;
  hooks.drawColorMatchGroup(drawNow);
  // Layouts 1 and 3 have the extra result pane; layout 2 has the analysis panes instead.
  if (gPaneLayout == 3 || gPaneLayout == 1) DrawOrInvalidateImagePane(GetLayoutImagePane(gPaneLayout), drawNow);
  if (gPaneLayout == 2) hooks.drawAnalysisPanes(drawNow);
  // The view panes are drawn last, in bit order, after the tab controls and layout panes.
  InvalidateImagePanes(mask, drawNow);
  feedOutputs(drawNow);
}

void InvalidateImagePanes(ImagePaneMask mask, bool drawNow) {
  for (int32_t i = 0; i < kImagePaneMaskBits; ++i)
    if (mask & (ImagePaneMask(1) << i)) DrawOrInvalidateImagePane(ViewsCtx().panes.mask[i], drawNow);
}

QVStatus ProcessFrameWithSettings(FBFrameStruct* source, FBFrameStruct* result, const VL_SettingsStruct* settings) {
  // Every argument is required; a null one returns kQVErrParam before any table is touched.
  if (!source || !result || !settings) return kQVErrParam;
  // The tables are rebuilt unless they already hold this very correction:
  // the same address may hold another record by now.
  if (!VL_ProcessingTablesBuiltFrom(settings))
    if (QVStatus status = VL_UpdateProcessingTables(settings)) return status;
  return ProcessImage(source, result, 0, 0);
}

void ShowWorkingFrame() {
  // The Source view needs no result, so it skips processing; a failed pass returns before any
  // redraw.
  if (gImageViewMode != kImageViewSource &&
      ProcessFrameWithSettings(gSourceFrame, gResultFrame, &gUISettings) != kQVNoErr)
    return;
  RedrawImagePanes(true);
}

bool ShowHostFrameAt(int32_t time) {
  if (ViewsHooksInForce().hostLoadFrameAt(time) != kQVNoErr) return false;
  ShowWorkingFrame();
  return true;
}

QVStatus ProcessFrameIntoGWorld(FBFrameStruct* source, FBFrameStruct* result, TKImage* target,
                                const VL_SettingsStruct* settings, bool drawNow) {
  if (QVStatus status = ProcessFrameWithSettings(source, result, settings)) return status;
  ShowProcessedFrame(result, target, drawNow);
  return kQVNoErr;
}

void ShowProcessedFrame(const FBFrameStruct* frame, TKImage* target, bool drawNow) {
  // A frame and its picture are made together at one size; without them the picture stays as it is.
  QVIgnoreStatus(ConvertFrameToPicture(frame, target));
  TKControl* const* reference = ViewsCtx().panes.reference;
  // With drawNow false only the reference panes are invalidated; the current pane is left for the
  // next redraw.
  if (drawNow) {
    DrawOrInvalidateImagePane(reference[0], true);
    DrawOrInvalidateImagePane(reference[1], true);
    DrawOrInvalidateImagePane(gCurrentImagePane, true);
  } else {
    DrawOrInvalidateImagePane(reference[0], false);
    DrawOrInvalidateImagePane(reference[1], false);
  }
  // The outputs are fed only for the result frame, not for other frames shown in target.
  if (frame && frame == gResultFrame) feedOutputs(drawNow);
}

void ProcessColorSample(float* red, float* green, float* blue, float* luma, const VL_SettingsStruct* settings) {
  FBFrameStruct* frame = nullptr;
  // Fails when any colour pointer or settings is null or the 4×1 frame cannot be made (nonzero
  // status); every non-null output then becomes 0.
  if (!red || !green || !blue || !settings || FBCreateRGBFrameBuffer(4, 1, &frame, kFBPixFormatPlanarFloat)) {
    for (float* out : {red, green, blue, luma})
      if (out) *out = 0;
    return;
  }
  // The fourth plane gets the Rec. 601 luma of the input, e.g. pure red (1, 0, 0) gives 0.299.
  const float in[4] = {*red, *green, *blue, 0.299f * *red + 0.587f * *green + 0.114f * *blue};
  // Each plane holds four equal pixels, so every pixel of the frame carries the same colour.
  for (uint32_t plane = 0; plane < 4; ++plane) {
    float* row = reinterpret_cast<float*>(frame->baseAddr + size_t(plane) * frame->planeBytes);
    for (int x = 0; x < 4; ++x) row[x] = in[plane];
  }
  float out[4] = {0, 0, 0, 0};
  // The frame is processed in place, as both source and result.
  if (ProcessFrameWithSettings(frame, frame, settings) == kQVNoErr) {
    // Only the first pixel of each plane is read; if the pass fails the outputs stay 0.
    for (uint32_t plane = 0; plane < 4; ++plane)
      out[plane] = reinterpret_cast<const float*>(frame->baseAddr + size_t(plane) * frame->planeBytes)[0];
  }
  // The values are already in out, so the frame is disposed before the caller's floats are
  // written.
  FBDisposeFrameBuffer(frame);
  *red = out[0];
  *green = out[1];
  *blue = out[2];
  if (luma) *luma = out[3];
}
