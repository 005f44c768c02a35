// What happens when a tab of the main window changes (image view, analysis
// display, levels channel, correction tab), the picture pane, and the
// routines over all image panes.
#include "app/controls/bound_controls.h"
#include "app/controls/composite_controls.h"
#include "app/controls/control_pictures.h"
#include "app/controls/controls_context.h"
#include "app/controls/settings_sync.h"
#include "app/controls/tab_group.h"
#include "app/state/interface_colors.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "app/views/central_update.h"
#include "app/views/histogram.h"
#include "app/views/image_pane.h"
#include "app/views/pictures.h"
#include "app/views/scope_kinds.h"
#include "app/window/main_window.h"
#include "app/window/pane_selectors.h"
#include "app/window/window_context.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "core/task_pool.h"
#include "core/tonal_preview.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"

namespace {

constexpr int kPictureFill = 0;
constexpr int kPictureChoiceColor = 19;

// Secondary n's section bit is this shifted left by n, as the loop that runs on leaving the
// Secondary tab passes it in SyncControlsWithSettings' first mask.
constexpr uint32_t kSecondaryGroupBit = 1u << kVLMaskBitSecondary;
// Shifted left by n, this names geometry item n in SyncControlsWithSettings' second mask;
// kGeometryPreviewWord is the index, among that item's head words, of its preview flag.
constexpr uint32_t kGeometryItemBit = 0x1000;
constexpr int32_t kGeometryPreviewWord = 2;

// Calls the gallery's show hook only when one is installed; with none, a switch to or from the
// gallery changes only the recorded pane kind.
void ShowGallery(bool shown) {
  if (void (*show)(bool) = WindowCtx().hooks.gallery.show) show(shown);
}

// The split views: the mask from the visible split line, the result (or the
// suspended picture) with the source or reference through the mask.
void ShowSplit(ImageViewMode mode, TKControl* pane) {
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  // The picture is fitted first because the split line read next is the part of it that shows in
  // the pane.
  ImagePaneFitPicture(pane);
  GetVisibleSplitLine(pane, &x1, &y1, &x2, &y2);
  BuildSplitViewMask(gSplitMaskGWorld, x1, y1, x2, y2);
  // Frames and pictures are made together at one size; without them the picture stays as it is.
  QVIgnoreStatus(ConvertFrameToPicture(gSourceFrame, gSourceGWorld));
  if (gUpdatesSuspended)
    DrawUpdatesSuspended(gSplitGWorld);
  else
    QVIgnoreStatus(ConvertFrameToPicture(gResultFrame, gSplitGWorld));
  // The source or reference goes through the mask over the result already in gSplitGWorld, so one
  // side of the line shows the result and the other side the chosen picture.
  CopyWithSplitMask(mode == kImageViewSplitSource ? gSourceGWorld : gReferenceGWorld, gSplitGWorld, gSplitMaskGWorld);
}

// Renders the luma-range preview of the source straight into gSplitGWorld's pixels, but only when
// the source frame and that picture have the same width and height; a missing or mismatched one
// leaves the last picture in place.
void ShowLumaRanges() {
  if (gUpdatesSuspended) {
    DrawUpdatesSuspended(gSplitGWorld);
    return;
  }
  if (gSourceFrame && gSplitGWorld && int32_t(gSourceFrame->width) == TKImageWidth(gSplitGWorld) &&
      int32_t(gSourceFrame->height) == TKImageHeight(gSplitGWorld)) {
    ProcessHMSPreview(gSourceFrame, TKImagePixels(gSplitGWorld), uint32_t(TKImageRowBytes(gSplitGWorld)),
                      kFBPixFormat32ARGB, gNumProcessors, &gVLMPMaster);
    TKImageMarkDirty(gSplitGWorld);
  }
}

}  // namespace

MainWindowGalleryHooks& MainWindowGallery() { return WindowCtx().hooks.gallery; }

// Indexes outside Result to Luma Ranges are ignored and change nothing. Example: leaving Source
// for Split Ref reprocesses the result, builds the split picture, then redraws the analysis panes
// because the old view was Source and updates are not suspended, and only then draws the pane and
// feeds the external outputs.
void ImageViewModeSwitchProc(int32_t oldIndex, int32_t newIndex) {
  if (newIndex < kImageViewResult || newIndex > kImageViewLumaRanges) return;
  ViewsHooks& hooks = ViewsHooksInForce();
  const auto mode = ImageViewMode(newIndex);
  gImageViewMode = mode;
  // Source and Luma Ranges leave the result as it was: bring it up to date.
  if (oldIndex == kImageViewSource || oldIndex == kImageViewLumaRanges) {
    // The source and result frames are made together: the pass cannot refuse them.
    QVIgnoreStatus(ProcessFrameWithSettings(gSourceFrame, gResultFrame, &gUISettings));
    RedrawImagePanes(false);
  }
  // Set before the switch because ShowSplit works on this pane and the transport keys look here.
  gCurrentImagePane = GetModeViewPane(mode);
  switch (mode) {
    case kImageViewSource:
      // Frames and pictures are made together at one size; without them the picture stays as it is.
      QVIgnoreStatus(ConvertFrameToPicture(gSourceFrame, gSourceGWorld));
      hooks.drawAnalysisPanes(true);
      break;
    case kImageViewReference:
      hooks.drawAnalysisPanes(true);
      break;
    case kImageViewSplitSource:
    case kImageViewSplitRef:
      ShowSplit(mode, gCurrentImagePane);
      break;
    case kImageViewLumaRanges:
      ShowLumaRanges();
      break;
    default:
      break;
  }
  // Source and Reference redraw the analysis panes in their own cases; leaving either of them for
  // another view redraws them once more for the new picture.
  if (mode != kImageViewSource && mode != kImageViewReference &&
      (oldIndex == kImageViewSource || oldIndex == kImageViewReference) && !gUpdatesSuspended)
    hooks.drawAnalysisPanes(true);
  DrawOrInvalidateImagePane(gCurrentImagePane, false);
  hooks.outputExternalPreviewFrame();
  hooks.updateVideoOutputFrame(gPrefsSettings.externalPreviewDevice);
  hooks.updateSecondaryPreview(true);
}

// Kinds that ScopeKindOfPane rejects are ignored. The gallery is shown or hidden only when the
// switch crosses into or out of it, so gallery to gallery does neither.
void AnalysisPaneSwitchProc(int32_t, int32_t newIndex) {
  if (!ScopeKindOfPane(newIndex)) return;
  // Against the kind last recorded: the old index given may be stale.
  if (gAnalysisPaneKind == kAnalysisGallery && newIndex != kAnalysisGallery) ShowGallery(false);
  if (gAnalysisPaneKind != kAnalysisGallery && newIndex == kAnalysisGallery) ShowGallery(true);
  gAnalysisPaneKind = AnalysisPaneKind(newIndex);
  ViewsHooksInForce().drawAnalysisPanes(false);
}

void LevelsChannelSwitchProc(int32_t, int32_t newIndex) {
  // Indexes 0 to 3 count up from Master, so 2 gives kLevelsChannelMaster + 2; the histograms then
  // refresh for whatever channel is current.
  if (newIndex >= 0 && newIndex <= 3) gLevelsChannel = kLevelsChannelMaster + newIndex;
  RefreshLevelsHistograms(gLevelsChannel, true, false);
  WindowCtx().main.levelsTabIndex = newIndex;
}

// Leaving the Secondary tab turns off the preview of each of the six secondaries and six geometry
// items; each flag is cleared before its controls are synced, so they show it off, and each
// cleared flag re-renders the preview once.
void CorrectionTabSwitchProc(int32_t oldIndex, int32_t newIndex) {
  if (oldIndex == kCorrectionTabSecondary) {
    // Previews of the secondaries show only while their tab does.
    for (uint32_t n = 0; n < 6; ++n) {
      if (!gUISettings.secondary[n].preview) continue;
      gUISettings.secondary[n].preview = 0;
      SyncControlsWithSettings(&gUISettings, kSecondaryGroupBit << n, 0, nullptr, 0);
      UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
    }
    for (uint32_t n = 0; n < 6; ++n) {
      uint32_t& preview = gUISettings.secondaryGeometry[n].head[kGeometryPreviewWord];
      if (!preview) continue;
      preview = 0;
      SyncControlsWithSettings(&gUISettings, 0, kGeometryItemBit << n, nullptr, 0);
      UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true);
    }
  }
  if (newIndex == kCorrectionTabLevels) RefreshLevelsHistograms(gLevelsChannel, true, true);
  // Gets the new index, since gCorrectionTab still holds the old one until the next line.
  SetMatchColorMode(newIndex);
  gCorrectionTab = newIndex;
}

// Fills the pane with colour kPictureFill, then picks the dark artwork when the red of interface
// colour kPictureChoiceColor is at most 32768 and the light one otherwise, drawing it along the
// bottom edge at its own height across the pane's full width.
void DrawPicturePane(TKControl* pane, TKContext* ctx) {
  const TKRect b = TKGetControlBounds(pane);
  TKSetFillColor(ctx, VFColor(kPictureFill));
  TKFillRect(ctx, b);
  const int32_t id = gInterfaceColors[kPictureChoiceColor].red <= 32768 ? kVFPaneArtworkDarkID : kVFPaneArtworkLightID;
  if (TKImage* picture = TKGetPicture(id)) {
    const int32_t height = TKImageHeight(picture);
    TKDrawImage(ctx, picture, nullptr, TKRect{b.bottom - height, b.left, b.bottom, b.right}, true);
  }
}

// Only 1 and 2 are taken: 1 shows the large frame, hides both pane selectors and draws the large
// pane; 2 hides the large frame, redraws the analysis panes and shows the selectors.
// ShowPaneLayoutControls reapplies the layout recorded in gPaneLayout.
void SetMainWindowPaneLayout(int32_t layout) {
  if (layout != 1 && layout != 2) return;
  const bool large = layout == 1;
  gPaneLayout = layout;
  const WindowContext& window = WindowCtx();
  if (window.main.largeImageFrame) TKSetControlVisible(window.main.largeImageFrame, large);
  if (!large) ViewsHooksInForce().drawAnalysisPanes(true);
  for (TKControl* selector : {window.panes.imageTabs, window.panes.analysisTabs})
    if (selector) TKSetControlVisible(selector, !large);
  if (large) DrawOrInvalidateImagePane(window.main.largeImagePane, false);
}

// Hiding leaves gPaneLayout unchanged, so showing again brings back the same layout.
void ShowPaneLayoutControls(bool shown) {
  if (shown) {
    SetMainWindowPaneLayout(gPaneLayout);
    return;
  }
  const WindowContext& window = WindowCtx();
  for (TKControl* control : {window.main.largeImageFrame, window.panes.imageTabs, window.panes.analysisTabs})
    if (control) TKSetControlVisible(control, false);
}

// The correction tabs and seven sub-tab groups; any not yet created is null and skipped.
void SetCorrectionTabsEnabled(bool enable) {
  TKControl* groups[] = {WindowCtx().main.correctionTabs, ControlsCtx().tabGroups.hslSubTabs, ControlsCtx().tabGroups.ranges[0],
                         ControlsCtx().tabGroups.ranges[1],          ControlsCtx().tabGroups.ranges[2],  ControlsCtx().tabGroups.ranges[3],
                         ControlsCtx().tabGroups.levelsChannels,     ControlsCtx().tabGroups.secondaries};
  for (TKControl* group : groups)
    if (group) TabGroupSetActive(group, enable, true, true);
}

void SetPanesPixelAspect(float aspect) {
  for (ImagePaneMask bit : {kPaneResult, kPaneSource, kPaneSplitSource, kPaneSplitRef, kPaneLumaRanges})
    ImagePaneSetPixelAspect(GetViewPane(bit), aspect);
  ImagePaneSetPixelAspect(WindowCtx().main.largeImagePane, aspect);
}

// The Luma Ranges pane is not reset here. Transport bars are redrawn only when asked and in layout
// 2, where the selectors show: the current pane's, plus the reference analysis pane's when that
// display is chosen.
void ShowImagePanes(bool redraw) {
  for (ImagePaneMask bit : {kPaneResult, kPaneSource, kPaneSplitSource, kPaneSplitRef})
    ImagePaneResetView(GetViewPane(bit));
  ImagePaneResetView(WindowCtx().main.largeImagePane);
  if (!redraw || gPaneLayout != 2) return;
  if (TKControl* bar = ImagePaneGetLinkedControl(gCurrentImagePane)) TKDrawControl(bar);
  if (gAnalysisPaneKind == kAnalysisReference)
    if (TKControl* bar = ImagePaneGetLinkedControl(GetViewPane(kPaneReferenceAnalysis))) TKDrawControl(bar);
}
