/*
 * Builds and tears down the main window's two tab selectors. The image selector gets six image
 * panes, each with its own transport bar. The analysis selector gets a reference pane, one pane
 * per scope kind, and the gallery. The scope panes all show the same scope picture, held in the
 * views context. Built controls are recorded in the shared window and views contexts and in
 * globals such as gCurrentImagePane. BuildImagePaneTabs must run before BuildAnalysisPaneTabs for
 * the two reference panes to be linked to each other. ForgetPaneSelectors clears those records and
 * frees the scope picture.
 */
#include "app/window/pane_selectors.h"

#include <algorithm>

#include "app/controls/tab_group.h"
#include "app/library/gallery_pane.h"
#include "app/state/view_state.h"
#include "app/views/analysis_panes.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "app/window/correction_tabs.h"
#include "app/window/main_window.h"
#include "app/window/main_window_geometry.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"

// The parts of each image view's transport bar, indexed like kImageViews. The third to fifth views
// get a reduced set and the others get every part.
const uint32_t kImageViewTransportParts[6] = {kTransportAllParts, kTransportAllParts, 15, 14, 14, kTransportAllParts};

namespace {

// The parts of the reference pane's bar in the analysis selector, the same set the Reference image
// view uses.
constexpr uint32_t kReferenceParts = 15;

}  // namespace

// The flags mark "Result" as the tab selected at first. The order must match kImageViewItems and
// kImageViewTransportParts.
const VFTabEntry kImageViews[6] = {{"Result", 1, 1},       {"Source", 1, 0},    {"Reference", 1, 0},
                                   {"Split Source", 1, 0}, {"Split Ref", 1, 0}, {"Luma Ranges", 1, 0}};

namespace {
// The analysis selector's tabs: the scope kinds' names, the first selected.
struct AnalysisDisplays {
  // There is one tab per scope kind, in kScopeKinds order.
  VFTabEntry entries[kScopeKindCount];
  // Building the table in a constexpr constructor fills it at compile time, with only the first
  // entry selected.
  constexpr AnalysisDisplays() : entries{} {
    for (int32_t i = 0; i < kScopeKindCount; ++i) entries[i] = VFTabEntry{kScopeKinds[i].name, 1, i == 0};
  }
};
// The table is a constant, so it is built once, and CreateTabGroup reads it from its entries
// field.
constexpr AnalysisDisplays kAnalysisDisplays;

// The frames sampling reads, as they are when asked (they are made anew).
FBFrameStruct* ResultFrame() { return gResultFrame; }
// These are called each time the frames are handed out rather than captured once, because
// gResultFrame and gSourceFrame are replaced when the frames are remade.
FBFrameStruct* SourceFrame() { return gSourceFrame; }

// One image view: the pane it puts in place, the frame sampling reads, and
// whether it shows the split line, uses the preview LUT and is the main image.
struct ImageViewItem {
  // The slot in the view-pane table where the created pane is recorded.
  ImagePaneMask pane;
  // A null frame means the view gets no frame buffer. Only the Reference view has none.
  FBFrameStruct* (*frame)();
  bool splitLine;
  bool previewLUT;
  bool mainImage;
};
// Indexed like kImageViews. The split views read the result frame and show the split line, and
// only Luma Ranges skips the preview LUT.
constexpr ImageViewItem kImageViewItems[6] = {
    {kPaneResult, ResultFrame, false, true, true},     {kPaneSource, SourceFrame, false, true, true},
    {kPaneReference, nullptr, false, true, false},     {kPaneSplitSource, ResultFrame, true, true, true},
    {kPaneSplitRef, ResultFrame, true, true, true},    {kPaneLumaRanges, ResultFrame, false, false, true},
};

}  // namespace

// The pane gets the primary LUT itself and also a pointer to the LUT index in the settings. Later
// changes to that index therefore reach the pane without another call.
void UsePrimaryPreviewLUT(TKControl* pane) {
  ImagePaneSetLUT(pane, gPrefsSettings.lut[kPFLUTPrimary]);
  ImagePaneSetLUTIndexRef(pane, &gPrefsSettings.lutIndex[kPFLUTPrimary]);
}

QVStatus CreateImagePaneWithBar(TKWindow* window, TKControl* content, const TKRect& paneRect, const TKRect& barRect,
                                uint32_t parts, TKControl** outPane, TKControl** outBar) {
  TKControl* pane = nullptr;
  // If the pane can't be made, the call returns before anything is embedded.
  if (QVStatus status = CreateImagePane(window, paneRect, &pane)) return status;
  TKEmbedControl(pane, content);
  ImagePaneSetTrackingEnabled(pane, true);
  TKControl* bar = nullptr;
  // Each bar takes the next value-control ID from the shared counter, so every bar's ID differs
  // from the others.
  if (QVStatus status = CreateTransportBar(window, barRect, WindowCtx().tabs.nextValueControlID++, parts, &bar))
    return status;
  TKEmbedControl(bar, content);
  // The bar and the pane are linked both ways: the bar drives the pane, and the pane knows its
  // bar.
  TransportSetPane(bar, pane);
  ImagePaneSetLinkedControl(pane, bar);
  *outPane = pane;
  // outBar is optional; *outPane is always written on success.
  if (outBar) *outBar = bar;
  return kQVNoErr;
}

TKControl* FloatableImagePane() {
  // In pane layout 1 the large view's pane is the one that floats.
  if (gPaneLayout == 1) return WindowCtx().main.largeImagePane;
  for (const ImageViewItem& item : kImageViewItems)
    if (GetViewPane(item.pane) == gCurrentImagePane) return gCurrentImagePane;
  return nullptr;
}

QVStatus ToggleFloatingImagePane() {
  TKControl* pane = FloatableImagePane();
  // When nothing can float, kQVErrParam is returned and nothing changes.
  if (!pane) return kQVErrParam;
  if (ImagePaneIsFloating(pane)) {
    ImagePaneDock(pane);
    return kQVNoErr;
  }
  const char* title = "Large Image";
  // The float window takes the matching view's name. A pane matching no view, such as the layout-1
  // large pane, keeps "Large Image".
  for (int32_t i = 0; i < 6; ++i)
    if (GetViewPane(kImageViewItems[i].pane) == pane) title = kImageViews[i].name;
  return ImagePaneFloat(pane, title);
}

// For example, a stored 4 gives index 3 ("Split Source"), while 0 or 7 give -1.
int32_t RestoredImageViewItem(int32_t stored) { return stored >= 1 && stored <= 6 ? stored - 1 : -1; }

// The stored value must be below kScopeKindCount, so the last item (index kScopeKindCount - 1) can
// never be restored.
int32_t RestoredAnalysisItem(int32_t stored) {
  return stored >= 1 && stored < kScopeKindCount ? stored - 1 : -1;
}

QVStatus BuildImagePaneTabs(TKWindow* window, TKControl* root, const MainWindowGeometry& geometry) {
  TKControl* group = nullptr;
  // The six tabs come from kImageViews, with the Result tab selected.
  if (QVStatus status = CreateTabGroup(window, geometry.imageSelector, 6, kImageViews, false, &group)) return status;
  TKEmbedControl(group, root);
  // The switch proc runs when the user changes tabs.
  TabGroupSetSwitchProc(group, ImageViewModeSwitchProc);
  WindowCtx().panes.imageTabs = group;
  for (int32_t i = 0; i < 6; ++i) {
    const ImageViewItem& item = kImageViewItems[i];
    TKControl* pane = nullptr;
    // Each pane goes in its own tab's content pane, and its bar pointer is kept in
    // imageTransportBars at the same index.
    if (QVStatus status = CreateImagePaneWithBar(window, TabGroupGetPane(group, i), geometry.imagePane,
                                                 geometry.imageTransport, kImageViewTransportParts[i], &pane,
                                                 &WindowCtx().panes.imageTransportBars[i]))
      return status;
    SetViewPane(item.pane, pane);
    // Role 1 is given to every view marked mainImage, which means all but Reference.
    if (item.mainImage) ImagePaneSetRole(pane, 1);
    if (item.previewLUT) UsePrimaryPreviewLUT(pane);
    ImagePaneSetSplitLineShown(pane, item.splitLine);
  }
  // The result pane alone takes the custom cursors.
  ImagePaneSetCustomCursors(GetViewPane(kPaneResult), true, kTKCursorArrow, kTKCursorCrosshair, kTKCursorHand);
  // This must run after every pane is recorded, since it looks the panes up by slot.
  SetMainWindowPanePictures();
  // The mode and current pane start on Result before any restored tab is selected.
  gImageViewMode = kImageViewResult;
  gCurrentImagePane = GetViewPane(kPaneResult);
  const int32_t restored = RestoredImageViewItem(gPrefsSettings.rightPaneDefault);
  // Index 0 is already selected by the tab table, so only a later index needs selecting; -1
  // selects nothing.
  if (restored > 0) TabGroupSelect(group, restored);
  return kQVNoErr;
}

QVStatus BuildAnalysisPaneTabs(TKWindow* window, TKControl* root, const MainWindowGeometry& geometry) {
  TKControl* group = nullptr;
  if (QVStatus status = CreateTabGroup(window, geometry.analysisSelector, kScopeKindCount,
                                       kAnalysisDisplays.entries, false, &group))
    return status;
  TKEmbedControl(group, root);
  TabGroupSetSwitchProc(group, AnalysisPaneSwitchProc);
  WindowCtx().panes.analysisTabs = group;
  // The analysis kind starts at the combo display, whatever tab is restored below.
  gAnalysisPaneKind = kAnalysisCombo;

  // The reference pane, drawn together with the image selector's.
  TKControl* reference = nullptr;
  // The reference pane sits in the analysis selector's Reference tab, with a bar of
  // kReferenceParts.
  if (QVStatus status = CreateImagePaneWithBar(window, TabGroupGetPane(group, kAnalysisReference),
                                               geometry.analysisPane, geometry.analysisTransport, kReferenceParts,
                                               &reference, &WindowCtx().panes.referenceTransportBar))
    return status;
  UsePrimaryPreviewLUT(reference);
  SetViewPane(kPaneReferenceAnalysis, reference);
  // On failure the pane keeps drawing into its window.
  QVIgnoreStatus(SetImagePaneImage(reference, gReferenceGWorld));
  // The two reference panes are linked to each other only if the image selector has already made
  // its own.
  if (TKControl* other = GetViewPane(kPaneReference)) {
    ImagePaneSetSecondLinkedControl(reference, other);
    ImagePaneSetSecondLinkedControl(other, reference);
  }

  // One scope picture for every display, the size of a pane's view area.
  if (ViewsCtx().analysis.scopePicture) TKImageDispose(ViewsCtx().analysis.scopePicture);
  const TKRect view = TKRectInset(geometry.analysisPane, 2, 2);
  // The picture matches the pane inset by 2 on each side, and is never smaller than 1 x 1, even
  // for an empty rectangle.
  ViewsCtx().analysis.scopePicture = TKImageCreate(std::max(1, TKRectWidth(view)), std::max(1, TKRectHeight(view)));
  if (ViewsCtx().analysis.scopePicture) {
    TKContext* ctx = TKBeginDrawing(ViewsCtx().analysis.scopePicture);
    // It starts black so that a scope pane shows black before anything is drawn.
    TKClear(ctx, TKColor{0, 0, 0, 1});
    TKEndDrawing(ctx);
  }
  // A pane for every kind drawn on the scope picture, the combo's last.
  auto makePane = [&](const ScopeKind& kind) -> QVStatus {
    TKControl* pane = nullptr;
    if (QVStatus status = CreateImagePane(window, geometry.analysisPane, &pane)) return status;
    TKEmbedControl(pane, TabGroupGetPane(group, kind.pane));
    // Without a scope picture the panes stay empty.
    // On failure the pane keeps drawing into its window.
    if (ViewsCtx().analysis.scopePicture) QVIgnoreStatus(SetImagePaneImage(pane, ViewsCtx().analysis.scopePicture));
    ViewsCtx().analysis.panes[kind.pane] = pane;
    SetViewPane(kind.viewPane, pane);
    return kQVNoErr;
  };
  // Kinds with no view-pane slot are skipped, and the combo is made separately below.
  for (const ScopeKind& kind : kScopeKinds)
    if (kind.viewPane != 0 && kind.pane != kAnalysisCombo)
      if (QVStatus status = makePane(kind)) return status;
  // The combo pane is made last, after every other scope pane.
  if (QVStatus status = makePane(kScopeKinds[kAnalysisCombo])) return status;
  InstallAnalysisPanes();
  // The gallery sits in the analysis selector's "Gallery" pane.
  WindowCtx().panes.gallery = nullptr;
  if (QVStatus status = CreateGalleryControl(window, geometry.analysisPane, TabGroupGetPane(group, kAnalysisGallery),
                                             WindowCtx().tabs.nextValueControlID++, &WindowCtx().panes.gallery))
    return status;

  // A stored value of 1, the first item, leaves the selection as the tab table made it.
  const int32_t restored = RestoredAnalysisItem(gPrefsSettings.leftPaneDefault);
  if (restored > 0) TabGroupSelect(group, restored);
  return kQVNoErr;
}

void SetMainWindowPanePictures() {
  // The view-pane pictures are set first, and then each image view's frame buffer is replaced by
  // calling its frame function.
  SetViewPanePictures();
  for (const ImageViewItem& item : kImageViewItems)
    ImagePaneSetFrameBuffer(GetViewPane(item.pane), item.frame ? item.frame() : nullptr);
  // The large view of layout 1 always shows the result frame.
  ImagePaneSetFrameBuffer(GetLayoutImagePane(1), gResultFrame);
}

void ForgetPaneSelectors() {
  // The gallery is forgotten before the pane records it lives in are reset.
  ForgetGalleryPane();
  WindowCtx().panes = WindowContext::PaneSelectors{};
  // The scope panes are cleared because they died with the window. The scope picture is separate
  // and must be freed here.
  for (TKControl*& pane : ViewsCtx().analysis.panes) pane = nullptr;
  if (ViewsCtx().analysis.scopePicture) TKImageDispose(ViewsCtx().analysis.scopePicture);
  ViewsCtx().analysis.scopePicture = nullptr;
}
