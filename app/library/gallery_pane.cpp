// The gallery pane: its list, the list's procedures and the layout of the
// columns kept in the preferences.
#include "app/library/gallery_pane.h"

#include <algorithm>
#include <cstring>

#include "app/controls/bound_controls.h"
#include "app/library/gallery_icons.h"
#include "app/library/gallery_presets.h"
#include "app/library/library_context.h"
#include "app/state/save_failure.h"
#include "platform/file_ref.h"
#include "platform/fourcc.h"
#include "platform/prefs_store.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"
#include "support/alerts.h"

namespace {

// Combined with the caller's control ID to form the pane's control ID in CreateGalleryControl.
constexpr uint32_t kPaneSignature = QVFourCC("VFgl");
// At most this many children of one folder get rows when it opens; any later siblings in its list
// get none.
constexpr int32_t kMaxChildrenShown = 499;
// Caps how many nested open folders are reopened in one cascade, counted in Pane().reopened, so a
// deep or wide tree of open folders stops reopening after 500.
constexpr int32_t kMaxReopened = 500;
// Button b's picture is registered under 27100 + b, and its bevel button is made with that same
// ID.
constexpr int32_t kButtonPictureBase = 27100;
// The index of each ID here is the list's column index: 0 name, 1 type, 2 comment, 3 date, 4 path.
// SetRow writes the date cell at index 3, so the order must not change.
const uint32_t kColumnIDs[5] = {QVFourCC("name"), QVFourCC("type"), QVFourCC("cmnt"), QVFourCC("date"),
                                QVFourCC("path")};
const char* const kColumnTitles[5] = {"Name", "Type", "Comment", "Date", "Path"};
// Stored sort order: 2 sorts descending; any other stored value sorts ascending. Saving writes
// only 1 or 2.
constexpr int32_t kDecreasing = 2;

using PaneState = LibraryContext::Pane;
PaneState& Pane() { return LibraryCtx().galleryPane; }

// Linear search of the five column IDs; -1 for anything else, such as a stored preference that
// names no column.
int32_t ColumnOf(uint32_t property) {
  for (int32_t i = 0; i < 5; ++i)
    if (kColumnIDs[i] == property) return i;
  return -1;
}

// Text cells are filled for every column but the date, which is set as a date cell from item->date
// at index 3.
void SetRow(TKControl* list, int32_t row, GalleryItem* item) {
  for (int32_t c = 0; c < 5; ++c)
    if (kColumnIDs[c] != QVFourCC("date")) TKListSetCell(list, row, c, GalleryColumnText(item, kColumnIDs[c]).c_str());
  TKListSetCellDate(list, row, 3, item->date);
  TKListSetRowIcon(list, row, item->icon);
}

void AddRowFor(TKControl* list, GalleryItem* item) {
  // Root items get parent ref 0; folders are added as containers so they can be opened.
  int32_t parentRef = item->parent ? item->parent->refNum : 0;
  int32_t row = TKListAddChildRow(list, parentRef, item->refNum, {}, item->folder != 0);
  if (row >= 0) SetRow(list, row, item);
}

// A folder opened in the list: its children are shown, and the open
// folders among them opened in turn.
void ShowChildren(TKControl* list, GalleryItem* folder) {
  folder->open = 1;
  int32_t shown = 0;
  std::vector<GalleryItem*> openKids;
  // The counter advances with each child visited, so children past the 499th are neither shown nor
  // checked for reopening.
  for (GalleryItem* c = folder->firstChild; c && shown < kMaxChildrenShown; c = c->next, ++shown) {
    AddRowFor(list, c);
    if (c->folder && c->open) openKids.push_back(c);
  }
  // Nested open folders are reopened only after all their siblings have rows. The list reports
  // each opening to Notify, which calls ShowChildren for that folder, so the cascade walks down
  // the tree.
  for (GalleryItem* c : openKids) {
    if (Pane().reopened >= kMaxReopened) break;
    ++Pane().reopened;
    c->open = 0;  // opening marks it open again
    TKListOpenContainer(list, c->refNum);
  }
}

void SortByPrefs(TKControl* list) {
  // The stored sort column is a column ID, not an index; an ID that names no column leaves the
  // list unsorted.
  int32_t column = ColumnOf(uint32_t(gPrefsSettings.gallerySortCol));
  if (column >= 0) TKListSort(list, column, gPrefsSettings.gallerySortOrder != kDecreasing);
}

void SelectionChanged(TKControl* pane) {
  std::vector<GalleryItem*> items = GallerySelectedItems(pane);
  // Only folders are renamed in the list.
  TKListSetColumnEditable(Pane().list, 0, items.size() == 1 && items[0]->folder);
  UpdateGalleryButtons(pane);
  TKDrawControl(pane);
}

void Notify(TKControl* list, TKListNotification note, int32_t ref) {
  // Null when the ref names no item, for example with notes that concern no row.
  GalleryItem* item = GalleryItemFromRef(ref);
  switch (note) {
    case kTKListEditStarted: Gallery().editing = true; break;
    case kTKListEditStopped: {
      Gallery().editing = false;
      // Editing can change only names and comments, so the list is re-sorted only when it is
      // sorted by one of those columns, keeping its current direction.
      int32_t column = TKListSortColumn(list);
      if (column >= 0 && (kColumnIDs[column] == QVFourCC("name") || kColumnIDs[column] == QVFourCC("cmnt")))
        TKListSort(list, column, TKListSortAscending(list));
      break;
    }
    case kTKListSelectionChanged: SelectionChanged(Pane().pane); break;
    case kTKListDoubleClick: {
      std::vector<GalleryItem*> items = GallerySelectedItems(Pane().pane);
      if (items.size() == 1) GalleryItemDoubleClicked(items[0], TKGetModifiers());
      break;
    }
    case kTKListContainerOpened:
      if (item && item->folder) {
        // A folder opened by the user starts a fresh count. During a reload the count is left
        // alone, so the 500 limit covers the whole reload.
        if (!Pane().reloading) Pane().reopened = 0;
        ShowChildren(list, item);
      }
      break;
    case kTKListContainerClosed:
      // Clearing the flag keeps the next reload from reopening this folder.
      if (item) item->open = 0;
      break;
  }
}

void CommitEdit(TKControl*, int32_t ref, uint32_t property, std::string& text) {
  GalleryItem* item = GalleryItemFromRef(ref);
  if (!item) return;
  // An emptied cell is stored as the ten-blank comment rather than as empty text.
  if (text.empty()) text = kGalleryBlankComment;
  if (property == QVFourCC("cmnt")) {
    // The text is written back from the stored copy, so the cell shows the value after it was cut
    // to 127 bytes.
    GalleryCopyText(item->comment, text.c_str());
    text = item->comment;
  } else if (property == QVFourCC("name") && item->folder) {
    GalleryCopyText(item->name, text.c_str());
    text = item->name;
    TKDrawControl(Pane().pane);
  }
}

void ReceiveDrag(TKControl*, const std::vector<int32_t>& refs, int32_t target, uint32_t) {
  // Target 0 means the root list. acceptDrag lets drops land only on the root or on folders.
  GalleryItem* folder = target ? GalleryItemFromRef(target) : nullptr;
  for (int32_t ref : refs)
    if (GalleryItem* item = GalleryItemFromRef(ref)) MoveGalleryItem(item, folder);
  GalleryReloadList(Pane().pane);
}

// A media file dragged onto the main image pane becomes the source, onto a
// reference pane the reference.
void DropOutside(TKControl* list, const std::vector<int32_t>& refs, TKPoint where, uint32_t) {
  std::vector<GalleryItem*> items;
  for (int32_t ref : refs)
    if (GalleryItem* item = GalleryItemFromRef(ref)) items.push_back(item);
  // Refs with no item are dropped; the user hears a beep when GalleryDropOnPane reports that
  // nothing was taken.
  if (!GalleryDropOnPane(items, TKGetControlWindow(list), where)) TKBeep();
}

void ReceiveFiles(TKControl*, const std::vector<std::string>& paths, int32_t target) {
  GalleryItem* folder = target ? GalleryItemFromRef(target) : nullptr;
  std::vector<QVFileRef> files;
  for (const std::string& path : paths) {
    QVFileRef ref{};
    // A path too long for a file reference is named as refused below.
    if (PLFileRefFromPath(path.c_str(), &ref) != kQVNoErr) std::snprintf(ref.path, sizeof ref.path, "%s", path.c_str());
    files.push_back(ref);
  }
  // A drop on a row that is not a folder, or on no row at all, imports into the root (ID 0).
  GalleryImportFiles(Pane().pane, files, folder && folder->folder ? folder->id : 0);
}

// Why a file of no kind the gallery knows was passed over.
std::string PassedOverReason(const char* path) {
  if (PLPathIsFolder(path)) return "it is a folder";
  const std::string extension = GalleryExtensionOf(path);
  if (extension.empty()) return "its name has no extension, so its kind is not known";
  return "the gallery takes no \"." + extension + "\" files";
}

// Whether the clip of a frame file is one already brought in by this import.
bool ClipAlreadyIn(const std::vector<GalleryItem*>& added, const std::string& first) {
  // Only items added by the current import are checked, matched by their stored first-frame path;
  // items already in the gallery before this import are not considered.
  for (const GalleryItem* item : added)
    if (GalleryKindIsFrameFile(item->kind) && first == item->file.path) return true;
  return false;
}

// The buttons' pictures, drawn once: import, apply, delete, new folder,
// preset, source.
void RegisterButtonPictures() {
  // One 16 by 16 picture per button; if the image cannot be created, that button's picture is
  // skipped.
  for (int32_t b = 0; b < kGalleryButtonCount; ++b) {
    TKImagePtr image(TKImageCreate(16, 16));
    if (!image) continue;
    TKContext* ctx = TKBeginDrawing(image.get());
    TKSetStrokeColor(ctx, TKColor{0.2, 0.2, 0.22, 1});
    TKSetFillColor(ctx, TKColor{0.2, 0.2, 0.22, 1});
    switch (b) {
      case 0:  // a picture with a plus
        TKFrameRect(ctx, TKRect{3, 1, 13, 11});
        TKDrawLine(ctx, 13, 8, 13, 15);
        TKDrawLine(ctx, 9.5, 11.5, 16, 11.5);
        break;
      case 1:  // an arrow into a box
        TKFrameRect(ctx, TKRect{8, 2, 15, 14});
        TKDrawLine(ctx, 8, 1, 8, 10);
        TKDrawLine(ctx, 5, 7, 8, 10);
        TKDrawLine(ctx, 11, 7, 8, 10);
        break;
      case 2:  // a bin
        TKFrameRect(ctx, TKRect{4, 4, 15, 12});
        TKDrawLine(ctx, 2, 3.5, 14, 3.5);
        TKDrawLine(ctx, 6.5, 6, 6.5, 13);
        TKDrawLine(ctx, 9.5, 6, 9.5, 13);
        break;
      case 3:  // a folder
        TKFrameRect(ctx, TKRect{4, 1, 14, 15});
        TKFillRect(ctx, TKRect{2, 1, 4, 7});
        break;
      case 4:  // a curve
        TKFrameRect(ctx, TKRect{1, 1, 15, 15});
        TKBeginPath(ctx);
        TKMoveTo(ctx, 2, 14);
        TKLineTo(ctx, 6, 8);
        TKLineTo(ctx, 14, 2);
        TKStrokePath(ctx);
        break;
      default:  // a strip of film with a play mark
        TKFrameRect(ctx, TKRect{3, 1, 13, 15});
        // y takes 4, 7 and 10, giving three sprocket holes on each side of the strip.
        for (int32_t y = 4; y < 13; y += 3) {
          TKFillRect(ctx, TKRect{y, 2, y + 1, 3});
          TKFillRect(ctx, TKRect{y, 13, y + 1, 14});
        }
        TKBeginPath(ctx);
        TKMoveTo(ctx, 6, 5);
        TKLineTo(ctx, 11, 8);
        TKLineTo(ctx, 6, 11);
        TKClosePath(ctx);
        TKFillPath(ctx);
        break;
    }
    TKEndDrawing(ctx);
    // A button picture that cannot be registered draws as nothing; the button still works.
    QVIgnoreStatus(TKRegisterPictureImage(kButtonPictureBase + b, std::move(image)));
  }
}

}  // namespace

// Null when no pane was made or its control is no longer alive, so every entry point below can
// ignore a stale pane.
TKControl* GalleryPane() { return Pane().pane && TKIsControlAlive(Pane().pane) ? Pane().pane : nullptr; }
void ForgetGalleryPane() { Pane() = PaneState{}; }
TKControl* GalleryListControl(TKControl* pane) { return pane && pane == GalleryPane() ? Pane().list : nullptr; }
bool GalleryEditingText() { return Gallery().editing; }

// The order of work here: pane, list, columns, stored layout, list procedures, buttons, then fill,
// sort and button states. The pane state is reset, so any earlier pane's list and buttons are
// forgotten.
QVStatus CreateGalleryControl(TKWindow* window, const TKRect& bounds, TKControl* parent, int32_t controlID,
                              TKControl** out) {
  if (!window) return kQVErrParam;
  TKUserPaneProcs procs;
  procs.draw = [](TKControl* c, TKContext* ctx) { DrawGalleryPane(c, ctx); };
  TKControl* pane = TKNewUserPane(window, bounds, procs);
  if (!pane) return kQVErrMemory;
  if (parent) TKEmbedControl(pane, parent);
  TKSetControlID(pane, TKControlID{kPaneSignature, controlID});
  Pane() = PaneState{};
  Pane().pane = pane;
  TKRect listRect = bounds;
  // The list fills the pane between the info strip at the top and the button row at the bottom.
  listRect.top += kGalleryInfoHeight;
  listRect.bottom -= kGalleryButtonRow;
  TKControl* list = TKNewList(window, listRect);
  TKEmbedControl(list, pane);
  Pane().list = list;
  std::vector<TKListColumn> columns;
  for (int32_t c = 0; c < 5; ++c) {
    TKListColumn col;
    col.title = kColumnTitles[c];
    col.property = kColumnIDs[c];
    // Only the comment column is editable from the start; the name column is switched on per
    // selection.
    col.editable = kColumnIDs[c] == QVFourCC("cmnt");
    col.kind = kColumnIDs[c] == QVFourCC("date") ? kTKListColumnDate : kTKListColumnText;
    col.width = 100;
    columns.push_back(col);
  }
  TKListSetColumns(list, columns);
  TKListAllowMultipleSelection(list, true);
  // The stored layout: each stored column ID takes its width and position.
  std::vector<std::pair<int32_t, int32_t>> positions;
  // Each of the five stored slots holds a column ID, a width and a position. Slots whose ID names
  // no column are skipped, and widths are clamped to 16–2000.
  for (int i = 0; i < 5; ++i) {
    int32_t column = ColumnOf(uint32_t(gPrefsSettings.galleryColID[i]));
    if (column < 0) continue;
    TKListSetColumnWidth(list, column, std::clamp(gPrefsSettings.galleryColWidth[i], 16, 2000));
    positions.push_back({gPrefsSettings.galleryColPosition[i], column});
  }
  // Positions are ranked rather than used as stored, so gaps and repeats collapse. For example,
  // stored positions 3, 0 and 3 for name, type and comment give type 0, name 1, comment 2, because
  // the stable sort keeps slot order when positions tie.
  std::stable_sort(positions.begin(), positions.end());
  for (size_t p = 0; p < positions.size(); ++p) TKListSetColumnPosition(list, positions[p].second, int32_t(p));
  TKListProcs lp;
  lp.compare = [](TKControl*, int32_t a, int32_t b, uint32_t property) {
    GalleryItem* x = GalleryItemFromRef(a);
    GalleryItem* y = GalleryItemFromRef(b);
    // Rows with no item order by ref number, so the comparison stays consistent during a sort.
    if (!x || !y) return a < b ? -1 : a > b;
    return GalleryCompare(x, y, property);
  };
  lp.notify = Notify;
  lp.commitEdit = CommitEdit;
  lp.acceptDrag = [](TKControl*, const std::vector<int32_t>&, int32_t target, uint32_t) {
    GalleryItem* folder = target ? GalleryItemFromRef(target) : nullptr;
    return target == 0 || (folder && folder->folder);
  };
  lp.receiveDrag = ReceiveDrag;
  lp.receiveFiles = ReceiveFiles;
  lp.dropOutside = DropOutside;
  TKListSetProcs(list, lp);

  RegisterButtonPictures();
  static const char* const kHelp[kGalleryButtonCount] = {
      "Import images, movies, DPX and Cineon frames",
      "Apply the selected gallery item (an image or movie becomes the reference)",
      "Delete the selected gallery items",
      "Make a new gallery folder",
      "Save the current correction as a user preset",
      "Use the selected clip as the source"};
  // Buttons are 24 wide, laid left to right along the bottom. The refcon b + 1 is the one-based
  // GalleryButton value, matching buttons[button - 1] below.
  for (int32_t b = 0; b < kGalleryButtonCount; ++b) {
    TKRect r = TKMakeRect(bounds.left + b * 24, bounds.bottom - kGalleryButtonRow, 24, kGalleryButtonRow);
    TKControl* button = TKNewBevelButton(window, r, "", kButtonPictureBase + b, false);
    TKEmbedControl(button, pane);
    TKSetHelpTag(button, kHelp[b]);
    TKSetControlRefCon(button, b + 1);
    TKInstallControlHandler(button, [button](TKEvent& e) {
      if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
      // The pane is looked up at click time, so a click after the pane is gone does nothing.
      if (TKControl* p = GalleryPane()) GalleryButtonHandler(p, GalleryButton(TKGetControlRefCon(button)));
      return kQVNoErr;
    });
    Pane().buttons[b] = button;
  }
  GalleryReloadList(pane);
  SortByPrefs(list);
  UpdateGalleryButtons(pane);
  if (out) *out = pane;
  return kQVNoErr;
}

void ShowGalleryWindow(TKControl* pane) {
  if (!pane || pane != GalleryPane()) return;
  TKSetControlVisible(pane, true);
  TKDrawControl(pane);
}

void HideGalleryWindow(TKControl* pane) {
  if (!pane || pane != GalleryPane()) return;
  // Any cell edit is ended before the pane is hidden.
  TKListEndEditing(Pane().list, true);
  TKSetControlVisible(pane, false);
}

// Rebuilds every row from the model. The selection is kept by item, root rows are re-added, and
// open root folders are reopened, which cascades down through Notify. Finally the selection is
// restored.
void GalleryReloadList(TKControl* pane) {
  if (!pane || pane != GalleryPane()) return;
  TKControl* list = Pane().list;
  std::vector<GalleryItem*> selected = GallerySelectedItems(pane);
  if (TKListEditingRow(list) >= 0) TKListEndEditing(list, true);
  TKListRemoveAll(list);
  // While this is set, openings do not reset the reopened count, so the cap spans the whole
  // cascade.
  Pane().reloading = true;
  Pane().reopened = 0;
  std::vector<GalleryItem*> open;
  for (GalleryItem* i = Gallery().root; i; i = i->next) {
    AddRowFor(list, i);
    if (i->folder && i->open) open.push_back(i);
  }
  for (GalleryItem* f : open) {
    // Cleared because ShowChildren sets it again when the container opens.
    f->open = 0;
    TKListOpenContainer(list, f->refNum);
  }
  Pane().reloading = false;
  GallerySelectItems(pane, selected);
  UpdateGalleryButtons(pane);
  TKDrawControl(pane);
}

std::vector<GalleryItem*> GallerySelectedItems(TKControl* pane) {
  std::vector<GalleryItem*> items;
  if (!pane || pane != GalleryPane()) return items;
  for (int32_t row : TKListSelectedRows(Pane().list))
    if (GalleryItem* item = GalleryItemFromRef(TKListRowID(Pane().list, row))) items.push_back(item);
  return items;
}

void GallerySelectItems(TKControl* pane, const std::vector<GalleryItem*>& items) {
  if (!pane || pane != GalleryPane()) return;
  TKListSelectRow(Pane().list, -1);
  for (GalleryItem* item : items) {
    int32_t row = TKListFindRow(Pane().list, item->refNum);
    if (row >= 0) TKListSetRowSelected(Pane().list, row, true);
  }
  // Items in closed folders have no row and stay unselected, but they still count toward whether
  // one folder is selected.
  TKListSetColumnEditable(Pane().list, 0, items.size() == 1 && items[0]->folder);
}

void UpdateGalleryButtons(TKControl* pane) {
  if (!pane || pane != GalleryPane()) return;
  GalleryButtonState s = GalleryButtonStates(GallerySelectedItems(pane));
  // Button slots are indexed by enum value minus one. Import, new folder and save preset are
  // always enabled.
  TKSetControlEnabled(Pane().buttons[kGalleryButtonApply - 1], s.apply);
  TKSetControlEnabled(Pane().buttons[kGalleryButtonDelete - 1], s.remove);
  TKSetControlEnabled(Pane().buttons[kGalleryButtonImport - 1], true);
  TKSetControlEnabled(Pane().buttons[kGalleryButtonNewFolder - 1], true);
  TKSetControlEnabled(Pane().buttons[kGalleryButtonSavePreset - 1], true);
  TKSetControlEnabled(Pane().buttons[kGalleryButtonSource - 1], s.source);
}

TKControl* GalleryButtonControl(TKControl* pane, GalleryButton button) {
  // Only values from Import to Source map to a button slot.
  if (!pane || pane != GalleryPane() || button < kGalleryButtonImport || button > kGalleryButtonSource)
    return nullptr;
  return Pane().buttons[button - 1];
}

// Imports into the folder with parentID; an unknown ID, or one that is not a folder, imports into
// the root. Each refused file adds one line, the list is rebuilt with the new items selected, and
// a single alert names all refusals.
std::vector<GalleryItem*> GalleryImportFiles(TKControl* pane, const std::vector<QVFileRef>& files,
                                             uint64_t parentID) {
  std::vector<GalleryItem*> added;
  GalleryItem* folder = parentID ? FindGalleryItemByID(Gallery().root, parentID) : nullptr;
  if (folder && !folder->folder) folder = nullptr;
  std::string refused;
  bool namedKinds = false;  // a file passed over for its kind: the kinds taken are listed
  for (const QVFileRef& file : files) {
    std::string reason;
    // Another frame of a clip already in is passed over before its picture is made.
    const GalleryFileKind* kind = GalleryKindOfFile(&file);
    // Frame files are first resolved to their clip. For example, picking frames 1 and 2 of one run
    // adds the clip for frame 1; frame 2 resolves to the same first frame and is skipped silently,
    // without a refusal line.
    if (kind && GalleryKindIsFrameFile(kind->kindName)) {
      std::string first;
      if (!GalleryFrameFileClip(file.path, &first, nullptr, &reason)) {
        refused += std::string("\n\"") + file.path + "\": " + reason + ".";
        continue;
      }
      if (ClipAlreadyIn(added, first)) continue;
    }
    // Files of no known kind are passed over as in any bulk add, and named
    // with the others that did not come in.
    if (!kind) {
      const std::string why = PassedOverReason(file.path);
      refused += std::string("\n\"") + file.path + "\": " + why + ".";
      // Set only for the unknown-extension reason, found by its prefix, so that the list of
      // accepted extensions is added once at the end.
      namedKinds = namedKinds || why.rfind("the gallery takes no", 0) == 0;
      continue;
    }
    GalleryItem* item = GalleryNewFileItemIn(&file, false, folder, &reason);
    if (!item) {
      refused += std::string("\n\"") + file.path + "\": " + reason + ".";
      continue;
    }
    // Imported items start with the ten-blank comment.
    GalleryCopyText(item->comment, kGalleryBlankComment);
    added.push_back(item);
  }
  GalleryReloadList(pane);
  GallerySelectItems(pane, added);
  UpdateGalleryButtons(pane);
  if (TKControl* shown = GalleryPane()) TKDrawControl(shown);
  if (namedKinds) refused += "\nThe gallery takes files named " + GalleryKnownExtensions() + ".";
  if (!refused.empty()) QVErrorAlert("Velmora 3 UI", ("These files could not be imported:" + refused).c_str(), 1);
  return added;
}

int32_t AddGalleryFileItem(TKControl* pane, const QVFileRef* file, const char* comment, uint64_t parentID) {
  GalleryModel& m = Gallery();
  bool wasAdding = m.adding;
  // Bulk mode suppresses the unknown-format alert, and the earlier mode is restored afterwards so
  // that nested bulk adds keep theirs.
  m.adding = true;
  GalleryItem* item = NewGalleryFileItem(file, false, parentID);
  m.adding = wasAdding;
  if (!item) return 0;
  GalleryCopyText(item->comment, comment);
  // Only root items get a row here; children appear when their folder opens. The function returns
  // 0 whether or not an item was made.
  if (pane && pane == GalleryPane() && !item->parent) AddRowFor(Pane().list, item);
  return 0;
}

GalleryItem* AddGalleryFolderItem(TKControl* pane, const char* name, const char* comment, int64_t date, uint64_t id,
                                  uint64_t parentID) {
  GalleryItem* parent = nullptr;
  if (parentID != 0) {
    parent = FindGalleryItemByID(Gallery().root, parentID);
    // A parent ID that is missing or names a non-folder makes nothing.
    if (!parent || !parent->folder) return nullptr;
  }
  GalleryItem* folder = NewGalleryFolderItem(parent, name, comment);
  folder->date = date;
  // The caller's date and ID replace the new folder's own, so items stored under this folder's ID
  // can find it.
  folder->id = id;
  if (pane && pane == GalleryPane() && !parent) AddRowFor(Pane().list, folder);
  return folder;
}

void AddProjectFootageToGallery(int32_t count, const CCFootageRecord* records, TKControl* pane) {
  for (GalleryItem* item : GalleryAddFootage(count, records))
    if (pane && pane == GalleryPane()) AddRowFor(Pane().list, item);
}

void RebuildPresetGalleryFolders() {
  GalleryRebuildPresetFolders();
  if (TKControl* pane = GalleryPane()) GalleryReloadList(pane);
}

void SortAndRedrawGallery(TKControl* pane) {
  if (!pane || pane != GalleryPane()) return;
  // The edit is ended and bulk mode is set around the sort, then the earlier mode is restored.
  TKListEndEditing(Pane().list, true);
  GalleryModel& m = Gallery();
  bool wasAdding = m.adding;
  m.adding = true;
  SortByPrefs(Pane().list);
  TKDrawControl(pane);
  m.adding = wasAdding;
}

void SaveGalleryColumnPrefs(TKControl* pane, PrefsSettings* prefs) {
  if (!pane || pane != GalleryPane() || !prefs) return;
  TKListEndEditing(Pane().list, true);
  // All five columns are written in column order together with their IDs, so a later load maps
  // each slot back by ID.
  for (int32_t c = 0; c < 5; ++c) {
    prefs->galleryColID[c] = int32_t(kColumnIDs[c]);
    prefs->galleryColWidth[c] = TKListGetColumnWidth(Pane().list, c);
    prefs->galleryColPosition[c] = TKListGetColumnPosition(Pane().list, c);
  }
  int32_t sorted = TKListSortColumn(Pane().list);
  // When the list is unsorted, the stored sort column and order are left as they were.
  if (sorted >= 0) {
    prefs->gallerySortCol = int32_t(kColumnIDs[sorted]);
    prefs->gallerySortOrder = TKListSortAscending(Pane().list) ? 1 : kDecreasing;
  }
}

// The tree is stored, and any failure is reported against the preferences domain path.
void PFSaveGallery(TKControl*) { UIReportSaveFailure(PLPrefsDomainPath(kPFDomain), GalleryStoreTree()); }

void PFLoadGallery(TKControl* pane) {
  // The tree is loaded before the preset folders are rebuilt; the list is then refilled and sorted
  // by the stored column.
  GalleryLoadTree();
  GalleryRebuildPresetFolders();
  GalleryReloadList(pane);
  SortAndRedrawGallery(pane);
}
