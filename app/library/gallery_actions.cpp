// What the gallery does: its five buttons, applying an item, and the
// information panel over the list.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "app/controls/bound_controls.h"
#include "app/controls/settings_sync.h"
#include "app/library/gallery_icons.h"
#include "app/library/gallery_pane.h"
#include "app/library/gallery_presets.h"
#include "app/library/library_context.h"
#include "app/library/reference_images.h"
#include "app/state/interface_colors.h"
#include "app/state/undo_ring.h"
#include "app/state/view_state.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "core/settings_ranges.h"
#include "media/media_file.h"
#include "platform/alert_sound.h"
#include "platform/fourcc.h"
#include "platform/ui/toolkit.h"
#include "settings/file_panels.h"
#include "support/alerts.h"

namespace {

constexpr const char* kAlertTitle = "Velmora 3 UI";
constexpr int32_t kImportDialogID = int32_t(QVFourCC("GlIm"));

// Whether path lies inside folder (both absolute, without trailing slash).
bool Inside(const std::string& path, const std::string& folder) {
  // The length test needs at least one character after the separating slash, so a folder is not
  // inside itself, and the slash test stops a sibling that only shares a prefix from matching. For
  // folder "/p/User", "/p/User/a" is inside, while "/p/User" and "/p/UserOld/a" are not.
  return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// A user preset file, or a sub-folder of the user's preset tree, leaves
// the disk too; nothing outside the user's preset folder is ever removed.
void DeleteFromDisk(const GalleryItem* item) {
  // Only user presets are touched; for system presets and media items the caller only drops the
  // list entry.
  if (!item->settingsPreset || !item->userPresets) return;
  std::string path = item->file.path;
  if (!Inside(path, GalleryUserPresetsPath())) return;
  // Failures land in ec rather than throwing, so a file already gone or locked still lets the
  // caller remove the list entry.
  std::error_code ec;
  // A folder is removed with everything under it.
  if (item->folder) std::filesystem::remove_all(path, ec);
  else std::filesystem::remove(path, ec);
}

void DeleteSelected(TKControl* pane) {
  std::vector<GalleryItem*> selected = GallerySelectedItems(pane);
  // Reference numbers are taken before any deletion, because disposing a folder also frees its
  // children, which would leave later pointers in selected dangling; each number is looked up
  // again inside the loop.
  std::vector<int32_t> refs;
  for (GalleryItem* item : selected) refs.push_back(item->refNum);
  for (int32_t ref : refs) {
    // An item may have gone with a folder deleted before it.
    GalleryItem* item = GalleryItemFromRef(ref);
    // System presets are skipped without stopping the rest of the selection.
    if (!item || !GalleryItemDeletable(item)) continue;
    // Cancel is the default: only Delete's own click or Ctrl+D deletes.
    if (item->folder && item->firstChild &&
        !QVDiscardAlert("Are you sure you want to delete the folder and all of its contents?", nullptr, "Delete",
                        "Cancel"))
      break;
    // The disk goes first, while the item's path and flags can still be read. A declined
    // confirmation above ends the loop, so items deleted before it stay deleted and the later ones
    // are kept.
    DeleteFromDisk(item);
    DisposeGalleryItem(item, true);
  }
  // The list is rebuilt once, after all deletions or a cancel.
  GalleryReloadList(pane);
}

void Import(TKControl* pane) {
  // A single entry that accepts any type and any extension, ended by a zeroed row.
  static const QVFileTypeListEntry kTypes[] = {{QVFourCC("????"), ".*", "Images", nullptr}, {0, nullptr, nullptr, nullptr}};
  QVFileRef* files = nullptr;
  int32_t count = 0;
  if (QVGetFileSelectionMultiple(&files, &count, "Import Reference Images", "Import", nullptr, kImportDialogID,
                                 kTypes) != kQVNoErr || !files) {
    // The array is freed on every failure path, including a cancelled dialog, where it may still
    // be null.
    std::free(files);
    return;
  }
  // The refs are copied out before the array is freed; a count of 0 gives an empty list.
  const std::vector<QVFileRef> chosen(files, files + count);
  std::free(files);
  GalleryImportFiles(pane, chosen, 0);
}

void NewFolder(TKControl* pane) {
  // A null folder puts the new folder at the head of the top-level list.
  GalleryItem* folder = NewGalleryFolderItem(nullptr, "New Folder", kGalleryBlankComment);
  // NewGalleryFolderItem leaves the ID to its caller; a random nonzero one is set here, and stored
  // children refer to their folder by it.
  folder->id = GalleryNewID();
  // The list is rebuilt before selecting, so the new folder has a row to be found and edited.
  GalleryReloadList(pane);
  GallerySelectItems(pane, {folder});
  TKControl* list = GalleryListControl(pane);
  // A negative row means the folder has no visible row, and no edit starts.
  int32_t row = TKListFindRow(list, folder->refNum);
  // A cell that cannot be edited keeps its name.
  if (row >= 0) QVIgnoreStatus(TKListEditCell(list, row, 0));
}

// The working record replaced by a preset's, as loading the preset's file does.
void ApplyPreset(const VL_SettingsStruct& preset) {
  // The current record goes onto the undo ring before it is overwritten, and the new one is stored
  // after every update, so one undo returns to the state before the preset.
  UndoBufferPush(gUndoBuffer, &gUISettings);
  // The copy gives the control sync the previous values; if it cannot be allocated, a null pointer
  // is passed and the preset is still applied.
  std::unique_ptr<VL_SettingsStruct> before(new (std::nothrow) VL_SettingsStruct);
  if (before) std::memcpy(before.get(), &gUISettings, sizeof gUISettings);
  std::memcpy(&gUISettings, &preset, sizeof gUISettings);
  VL_HoldIncomingSettings(&gUISettings);
  SyncControlsWithSettings(&gUISettings, kVFSyncAll, kVFSyncAll, before.get(), kVFSyncApply);
  VFUpdatePreview();
  UndoBufferStore(gUndoBuffer, &gUISettings);
}

// Why a media file could not be taken: the media library's own words when
// it cannot open the file, else what the status says.
std::string MediaFailureReason(const char* path, QVStatus status) {
  // The file is opened again only to find out why it failed; the hook's status is reported only
  // when the file opens and holds video.
  QVMediaFileRef* ref = nullptr;
  const QVMediaErr opened = QVMediaOpenPath(path, &ref, kQVMediaOpenNotCacheable | kQVMediaOpenSingleImage);
  if (opened != QVMediaErr_NoErr) return GalleryMediaReason(path, opened);
  const bool video = QVMediaHasVideo(ref);
  // Closing fails only for a reference that is not open, and this one is.
  QVIgnoreStatus(QVMediaCloseFile(&ref));
  // Checked in this order: a file that will not open, then one without pictures, then memory, then
  // the bare status number.
  if (!video) return "it holds no pictures";
  if (status == kQVErrMemory) return "not enough memory";
  return "error " + std::to_string(int32_t(status));
}

void TellMediaFailure(const GalleryItem* item, const char* role, QVStatus status) {
  // For example: Cannot open "/a/b.png" as the source: not enough memory.
  const std::string message = std::string("Cannot open \"") + item->file.path + "\" as the " + role + ": " +
                              MediaFailureReason(item->file.path, status) + ".";
  QVErrorAlert(kAlertTitle, message.c_str(), 1);
}

}  // namespace

// The stored proc is what the Save Preset button calls; with none set, that button does nothing.
void SetGallerySavePresetProc(GallerySavePresetProc proc) { LibraryCtx().gallery.savePreset = proc; }

void ApplyGalleryItem(GalleryItem* item, bool redraw) {
  // A null item or a folder has no effect.
  if (!item || item->folder) return;
  if (item->settingsPreset) {
    // The preset is read on first use only; after one attempt, success or failure, later calls
    // reuse the result.
    GalleryLoadPreset(item);
    // A preset that could not be read still applies its copy (the defaults).
    if (item->settings) ApplyPreset(*item->settings);
    return;
  }
  // Without a registered hook, media items are ignored.
  if (!GalleryMedia().applyReference) return;
  // A file gone or unreadable since it was added is told, not passed over.
  const QVStatus status = GalleryMedia().applyReference(&item->file, item->sourceWidth, item->sourceHeight, redraw);
  if (status != kQVNoErr) TellMediaFailure(item, "reference image", status);
}

bool MakeGallerySource(GalleryItem* item) {
  // Returns false both for items that are not media and for failed opens; only the latter raise an
  // alert.
  if (!GalleryItemIsMedia(item) || !GalleryMedia().applySource) return false;
  const QVStatus status = GalleryMedia().applySource(&item->file);
  if (status == kQVNoErr) return true;
  TellMediaFailure(item, "source", status);
  return false;
}

void GalleryItemDoubleClicked(GalleryItem* item, uint32_t modifiers) {
  // Without Option, a media item becomes the source; with Option, or for presets, it is applied as
  // a reference or setting.
  if (GalleryItemIsMedia(item) && !(modifiers & kTKModOption)) MakeGallerySource(item);
  else ApplyGalleryItem(item, true);
}

bool GalleryDropOnPane(const std::vector<GalleryItem*>& items, TKWindow* window, TKPoint where) {
  // Drops of several items, or of a folder or preset, are declined at once.
  if (items.size() != 1 || !GalleryItemIsMedia(items[0])) return false;
  for (int32_t i = 0; i < ImagePaneRegisteredCount(); ++i) {
    TKControl* pane = ImagePaneRegistered(i);
    // Only a visible pane of the drop's window whose bounds hold the point is considered.
    if (TKGetControlWindow(pane) != window || !TKIsControlVisible(pane) ||
        !TKRectContains(TKGetControlBounds(pane), where))
      continue;
    // The result reports whether the file could be made the source.
    if (ImagePaneIsMainImage(pane)) return MakeGallerySource(items[0]);
    // A hit pane of any other kind is passed over and the search continues with the next
    // registered pane.
    if (pane == GetViewPane(kPaneReference) || pane == GetViewPane(kPaneReferenceAnalysis)) {
      ApplyGalleryItem(items[0], true);
      return true;
    }
  }
  // False tells the caller that no pane took the drop.
  return false;
}

void GalleryButtonHandler(TKControl* pane, GalleryButton button) {
  // Calls for a pane that is not the current gallery are ignored.
  if (!pane || pane != GalleryPane()) return;
  switch (button) {
    case kGalleryButtonImport: Import(pane); break;
    case kGalleryButtonApply: {
      std::vector<GalleryItem*> items = GallerySelectedItems(pane);
      // Apply acts only on a single selection; any other count gets the alert sound.
      if (items.size() == 1) ApplyGalleryItem(items[0], true);
      else PLAlertSound();
      break;
    }
    case kGalleryButtonDelete: DeleteSelected(pane); break;
    case kGalleryButtonNewFolder: NewFolder(pane); break;
    case kGalleryButtonSavePreset:
      // The working record is handed to the registered proc, which decides where it is saved.
      if (GallerySavePresetProc save = LibraryCtx().gallery.savePreset) save(&gUISettings);
      break;
    case kGalleryButtonSource: {
      std::vector<GalleryItem*> items = GallerySelectedItems(pane);
      if (items.size() == 1 && GalleryItemIsMedia(items[0])) MakeGallerySource(items[0]);
      else PLAlertSound();
      break;
    }
  }
  // After every button, the buttons are refreshed for the new selection and contents, and the pane
  // is redrawn.
  if (TKControl* p = GalleryPane()) {
    UpdateGalleryButtons(p);
    TKDrawControl(p);
  }
}

void DrawGalleryPane(TKControl* pane, TKContext* ctx) {
  TKRect bounds = TKGetControlBounds(pane);
  // Rectangles are given as top, left, bottom, right; this is the strip of height
  // kGalleryInfoHeight across the top.
  TKRect panel{bounds.top, bounds.left, bounds.top + kGalleryInfoHeight, bounds.right};
  bool active = TKIsControlActive(pane);
  // The panel's shade shows whether the pane is active.
  TKSetFillColor(ctx, VFColor(active ? kUIColorPaneBackground : kUIColorControlBackground));
  TKFillRect(ctx, panel);
  TKSetFillColor(ctx, VFColor(kUIColorPaneBackground));
  // The strip behind the button row at the bottom always uses the pane colour.
  TKFillRect(ctx, TKRect{bounds.bottom - kGalleryButtonRow, bounds.left, bounds.bottom, bounds.right});
  TKSetStrokeColor(ctx, TKColor{0.45, 0.45, 0.47, 1});
  TKDrawLine(ctx, panel.left, panel.bottom - 0.5, panel.right, panel.bottom - 0.5);
  std::vector<GalleryItem*> selected = GallerySelectedItems(pane);
  // Name, kind and picture appear only when exactly one item is selected.
  if (selected.size() != 1) return;
  GalleryItem* item = selected[0];
  TKColor text = VFColor(active ? kUIColorLabelTextActive : kUIColorLabelTextInactive);
  TKFont bold = VFControlFont();
  bold.bold = true;
  TKSetFillColor(ctx, text);
  // The text column begins 76 points in, to the right of the picture, which starts at 5 and is at
  // most 64 wide.
  TKDrawTextInRect(ctx, bold, GalleryShownName(item).c_str(),
                   TKRect{panel.top + 4, panel.left + 76, panel.top + 18, panel.left + 276}, kTKAlignLeft);
  if (item->settingsPreset && !item->folder) {
    // Thumbnails are made on first draw; thumbnailFailed stops a failed one being retried on every
    // redraw.
    GalleryLoadPreset(item);
    if (item->presetLoaded && !item->thumbnail && !item->thumbnailFailed) {
      item->thumbnail = GalleryPresetThumbnail(item->settings.get());
      if (!item->thumbnail) item->thumbnailFailed = true;
    }
  } else if (!item->folder && !item->thumbnail && !item->thumbnailFailed) {
    // Making a file's thumbnail also records the source size shown below and passed to the
    // reference hook.
    item->thumbnail = GalleryFileThumbnail(&item->file, item->movie != 0, &item->sourceWidth, &item->sourceHeight);
    if (!item->thumbnail) item->thumbnailFailed = true;
  }
  TKDrawTextInRect(ctx, VFControlFont(), item->kind,
                   TKRect{panel.top + 21, panel.left + 76, panel.top + 36, panel.right - 4}, kTKAlignLeft);
  // The thumbnail at its own size inside a 64 x 48 box, else the row's icon.
  TKImage* picture = item->thumbnail ? item->thumbnail.get() : item->icon.get();
  if (picture) {
    // The row icon is fitted into 48 x 48 with its shape kept: a 128 x 96 icon is drawn at 48 x
    // 36.
    int32_t w = std::min(64, TKImageWidth(picture)), h = std::min(48, TKImageHeight(picture));
    if (picture == item->icon.get()) GalleryFitSize(TKImageWidth(picture), TKImageHeight(picture), 48, 48, &w, &h);
    TKDrawImage(ctx, picture, nullptr, TKMakeRect(panel.left + 5, panel.top + 5, w, h), true);
  }
  if (!item->settingsPreset && !item->folder) {
    char size[64];
    // Media only, e.g. "1920 x 1080" centred in 9-point type under the picture.
    std::snprintf(size, sizeof size, "%ld x %ld", long(item->sourceWidth), long(item->sourceHeight));
    TKFont small = VFControlFont();
    small.size = 9;
    TKDrawTextInRect(ctx, small, size, TKRect{panel.top + 53, panel.left + 2, panel.top + 65, panel.left + 74},
                     kTKAlignCenter);
  }
}
