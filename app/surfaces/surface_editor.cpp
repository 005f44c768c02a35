/*
 * Runs the modal editor for the control surface definitions: a window with a picture of the
 * surface, an overlay for the current page, and OK and Cancel buttons. Clicking the picture looks
 * up the control under the point in a key image and opens that control's or page's definition
 * dialog, with the overlay drawn inactive while the dialog is up. The editor record lives on
 * SurfaceEditorOpen's stack and is published in the surfaces context only while the modal loop
 * runs, which is how SurfaceEditorDraw and SurfaceEditorClick reach it. On OK the definitions are
 * written to the preferences folder; either way, the window position is saved in prefs.
 */
#include "app/surfaces/surface_editor.h"

#include <cstring>
#include <string>

#include "app/controls/bound_controls.h"
#include "app/state/interface_colors.h"
#include "app/state/save_failure.h"
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surface_dialogs.h"
#include "app/surfaces/surface_file.h"
#include "app/surfaces/surface_lights.h"
#include "app/surfaces/surface_pictures.h"
#include "app/surfaces/surfaces_context.h"
#include "platform/file_ref.h"
#include "platform/folders.h"
#include "platform/fourcc.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_window.h"
#include "settings/prefs.h"

namespace {

constexpr uint32_t kCommandOK = QVFourCC("ok  ");
constexpr uint32_t kCommandCancel = QVFourCC("not!");
constexpr TKControlID kPictureID{QVFourCC("HIiv"), 1};
// Height added below the picture to hold the OK and Cancel buttons.
constexpr int32_t kButtonBand = 48;

void DrawPicture(SurfaceEditor& e, TKContext* ctx) {
  const TKRect r = TKGetControlBounds(e.picture);
  // The overhead image is drawn first and the page overlay over it, both at the picture's full
  // size from the pane's top left.
  if (e.overhead) TKDrawImage(ctx, e.overhead, nullptr, TKMakeRect(r.left, r.top, kSurfacePictureWidth, kSurfacePictureHeight), true);
  if (e.overlay) TKDrawImage(ctx, e.overlay, nullptr, TKMakeRect(r.left, r.top, kSurfacePictureWidth, kSurfacePictureHeight), false);
}

// Runs a dialog with the overlay cleared, as the picture looks while it is open.
template <typename Fn>
void WithDialog(Fn&& run) {
  SurfaceEditorDraw(false);
  run();
  SurfaceEditorDraw(true);
}

void PlaceWindow(TKWindow* w) {
  const int32_t h = gPrefsSettings.surfaceDefWindowH, v = gPrefsSettings.surfaceDefWindowV;
  // A -1 in either coordinate means no saved position, so the window stays centred where
  // TKCenterWindow put it.
  if (h == -1 || v == -1) return;
  const TKRect bounds = TKGetWindowBounds(w);
  // Kept on the screen: the whole window, frame and all, where it fits, else its top left.
  TKSetWindowBounds(w, TKKeepOnDisplay(TKMakeRect(h, v, TKRectWidth(bounds), TKRectHeight(bounds)), -1));
}

}  // namespace

int32_t SurfaceEditorPage() { return SurfacesCtx().editor.page; }

void SetSurfaceEditorOpenedHook(void (*hook)(SurfaceEditor*)) { SurfacesCtx().editor.openedHook = hook; }

void SurfaceEditorDraw(bool active) {
  SurfaceEditor* e = SurfacesCtx().editor.open;
  // Does nothing when the editor is not open or when its overlay image could not be made.
  if (!e || !e->overlay) return;
  e->overlayActive = active;
  const SurfacePageDefinition* header = SurfacePageHeader(SurfacesCtx().editor.page);
  // Without a page header, the overlay shows four black trackball colours and empty lines.
  uint32_t colors[4] = {kSurfaceBlack, kSurfaceBlack, kSurfaceBlack, kSurfaceBlack};
  const char* lines[4] = {"", "", "", ""};
  std::string text[4];
  if (header) {
    for (int32_t i = 0; i < 4; ++i) colors[i] = header->trackballColor[i];
    const char* const raw[4] = {header->leftLine1, header->leftLine2, header->rightLine1, header->rightLine2};
    for (int32_t i = 0; i < 4; ++i) {
      // The length is bounded by kSurfaceDisplayLineBytes - 1, so a field that fills its buffer
      // without a terminator is clipped rather than overrun.
      text[i].assign(raw[i], strnlen(raw[i], kSurfaceDisplayLineBytes - 1));
      lines[i] = text[i].c_str();
    }
  }
  SurfaceEditorDrawOverlay(e->overlay, SurfacesCtx().editor.page, colors, lines, active);
  // Redraws the pane so that the new overlay shows at once.
  if (e->picture) TKDrawControl(e->picture);
}

void SurfaceEditorClick(TKPoint where) {
  // The key image maps each point of the picture to a control; a click on a point with no control
  // does nothing.
  const SurfaceKeyEntry* key = SurfaceEditorKeyAt(SurfaceEditorCachedImage("KnobwellKey.png"), where.x, where.y);
  if (!key) return;
  const int32_t id = int32_t(key->controlID);
  SurfaceControlDefinition* table = SurfacePageControls(SurfacesCtx().editor.page);
  switch (key->target) {
    case kSurfaceTargetButton:
      if (id >= kSurfacePageS1 && id <= kSurfacePageS7) {
        // Page buttons select their own page (S1 gives page 1, S1 + 2 gives page 3), and the page
        // is switched before the dialog opens so that the dialog edits that page's header.
        SurfacesCtx().editor.page = id - (kSurfacePageS1 - 1);
        WithDialog([] { SurfacePageDefinitionDialog(SurfacePageHeader(SurfacesCtx().editor.page)); });
      } else if (id == kSurfacePageS8) {
        // S8 has no page of its own and only beeps.
        TKBeep();
      } else {
        WithDialog([&] { SurfaceButtonDefinitionDialog(table, id, nullptr); });
      }
      break;
    case kSurfaceTargetKnob:
    // Knobs and their rings share one dialog.
    case kSurfaceTargetRing: WithDialog([&] { SurfaceKnobDefinitionDialog(table, id, nullptr); }); break;
    case kSurfaceTargetKnobPush: WithDialog([&] { SurfaceKnobLEDDefinitionDialog(table, id, nullptr); }); break;
    case kSurfaceTargetTrackball: WithDialog([&] { SurfaceTrackballDefinitionDialog(table, id, nullptr); }); break;
    case kSurfaceTargetPageDisplay:
      WithDialog([] { SurfacePageDefinitionDialog(SurfacePageHeader(SurfacesCtx().editor.page)); });
      break;
    default: break;
  }
}

QVStatus SurfaceEditorOpen() {
  SurfaceEditor e;
  // The window is the picture plus the button band, so its height is the picture's height + 48.
  const int32_t width = kSurfacePictureWidth, height = kSurfacePictureHeight + kButtonBand;
  e.window = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, width, height), "Control Surface Definitions");
  if (!e.window) return kQVErrMemory;
  // The window is centred first so that it has a place when no position was saved; PlaceWindow
  // then moves it to the saved spot, if there is one.
  TKCenterWindow(e.window, nullptr);
  TKSetWindowContentColor(e.window, VFColor(kUIColorControlBackground));
  PlaceWindow(e.window);

  e.overhead = SurfaceEditorLoadImage("KnobwellOverhead.png");
  e.overlay = TKImageCreate(kSurfacePictureWidth, kSurfacePictureHeight);
  // The key image is loaded into the cache up front; SurfaceEditorClick reads it from there.
  SurfaceEditorCachedImage("KnobwellKey.png");
  TKUserPaneProcs procs;
  // Captures the local record by reference; the pane is drawn only while this function is inside
  // its modal loop.
  procs.draw = [&e](TKControl*, TKContext* ctx) { DrawPicture(e, ctx); };
  procs.track = [](TKControl* pane, TKPoint down, uint32_t) -> int16_t {
    // The click acts once the button is up, so the dialog it opens starts clean.
    TKPoint p = down;
    uint32_t mods = 0;
    // The click is resolved at the point where the button went down, not where it was released.
    while (TKTrackMouse(TKGetControlWindow(pane), 0.05, &p, &mods) != kTKTrackMouseUp) {
    }
    const TKRect r = TKGetControlBounds(pane);
    // Converted to picture coordinates: a press at (130, 40) in a pane whose top left is (10, 20)
    // is looked up at (120, 20).
    SurfaceEditorClick(TKPoint{down.x - r.left, down.y - r.top});
    return kTKPartNone;
  };
  e.picture = TKNewUserPane(e.window, TKMakeRect(0, 0, kSurfacePictureWidth, kSurfacePictureHeight), procs);
  TKSetControlID(e.picture, kPictureID);
  // The fields go top, left, bottom, right: a 70 by 20 OK button sits 13 pixels in from the bottom
  // right, and Cancel is the same size 83 pixels to its left, leaving a 13-pixel gap.
  const TKRect ok{height - 13 - 20, width - 13 - 70, height - 13, width - 13};
  e.ok = TKNewPushButton(e.window, ok, "OK", kCommandOK);
  e.cancel =
      TKNewPushButton(e.window, TKRect{ok.top, ok.left - 83, ok.bottom, ok.right - 83}, "Cancel", kCommandCancel);
  TKSetDefaultButton(e.window, e.ok);
  TKSetCancelButton(e.window, e.cancel);
  TKInstallWindowHandler(e.window, [&e](TKEvent& ev) -> QVStatus {
    // The overlay shows the page only while the editor is in front.
    if (ev.kind == kTKEventWindowActivated) SurfaceEditorDraw(true);
    if (ev.kind == kTKEventWindowDeactivated) SurfaceEditorDraw(false);
    if (ev.kind != kTKEventCommand) return kQVErrNotHandled;
    if (ev.command != kCommandOK && ev.command != kCommandCancel) return kQVErrNotHandled;
    // Either button ends the modal loop; the record keeps which one did, so the save below runs
    // only for OK.
    e.cancelled = ev.command == kCommandCancel;
    TKEndModal(e.window, 0);
    return kQVNoErr;
  });

  const int32_t current = SurfacesCtx().definitions.currentPage;
  // An out-of-range current page, such as 0, opens the editor on page 1.
  SurfacesCtx().editor.page = current >= 1 && current <= kSurfacePageCount ? current : 1;
  // Published only for the length of the modal run, and cleared again before the window and images
  // are disposed.
  SurfacesCtx().editor.open = &e;
  SurfaceEditorDraw(true);
  // The hook runs with the window and controls built, just before the modal loop starts.
  if (SurfacesCtx().editor.openedHook) SurfacesCtx().editor.openedHook(&e);
  TKRunModal(e.window);

  QVStatus status = kQVNoErr;
  if (!e.cancelled) {
    // The edits stay in memory either way; a file that could not be
    // written is told, so the user knows they will not outlive the session.
    QVFileRef folder;
    char path[kQVMaxPath] = "";
    status = PLFindFolder(kPLFolderPreferences, true, &folder);
    // A path that does not fit the buffer becomes a parameter error, and then nothing is written.
    if (status == kQVNoErr && !PLJoinPath(folder.path, kSurfaceDefinitionsFileName, path, sizeof path))
      status = kQVErrParam;
    if (status == kQVNoErr) status = SurfaceWriteDefinitions(path, kSurfaceDefinitionsFileName);
    // The report is given the bare file name when no path was built.
    UIReportSaveFailure(path[0] ? path : kSurfaceDefinitionsFileName, status);
  }
  const TKRect bounds = TKGetWindowBounds(e.window);
  // The position is saved even after Cancel, so the next opening reuses it through PlaceWindow.
  gPrefsSettings.surfaceDefWindowH = bounds.left;
  gPrefsSettings.surfaceDefWindowV = bounds.top;
  SurfacesCtx().editor.open = nullptr;
  TKDisposeWindow(e.window);
  TKImageDispose(e.overhead);
  TKImageDispose(e.overlay);
  const int32_t shown = SurfacesCtx().definitions.currentPage;
  // The main display returns to the current page, or to the page last edited when no current page
  // is set.
  SurfaceShowPageHeader(shown >= 1 ? shown : SurfacesCtx().editor.page);
  return status;
}
