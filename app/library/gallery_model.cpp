// The gallery's item tree: lists, searches, new items, the file-kind table,
// ordering, button states and the enumeration that stores the tree.
#include "app/library/gallery_model.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <random>

#include "app/library/gallery_icons.h"
#include "app/library/library_context.h"
#include "media/media_file.h"
#include "platform/fourcc.h"
#include "platform/ui/ui_draw.h"
#include "settings/preset_file.h"
#include "support/alerts.h"
#include "support/folder_walk.h"

namespace {

// The 21 rows of image and movie kinds, then the frame files of film scans,
// which the media library reads as one clip when they are numbered.
const GalleryFileKind kKinds[] = {
    {QVFourCC("MooV"), "mov", "QuickTime Movie", true},
    {QVFourCC("AVIC"), "avi", "AVI Movie", true},
    {QVFourCC("mpg4"), "mp4", "MPEG-4", true},
    {QVFourCC("xx?x"), "zrx", "Zrn Image File", false},
    {QVFourCC("xx?x"), "zrn", "Zrn Image File", false},
    {QVFourCC("PICT"), "pct", "PICT", false},
    {QVFourCC("PICT"), "pict", "PICT", false},
    {QVFourCC("TIFF"), "tif", "TIFF", false},
    {QVFourCC("TIFF"), "tiff", "TIFF", false},
    {QVFourCC("PNTG"), "pnt", "MacPaint", false},
    {QVFourCC("QTIF"), "qt", "QuickTime Image", false},
    {QVFourCC("TPIC"), "tga", "Targa", false},
    {QVFourCC("BMPf"), "bmp", "BMP", false},
    {QVFourCC("PNGf"), "png", "PNG", false},
    {QVFourCC("8BPS"), "psd", "Photoshop", false},
    {QVFourCC(".SGI"), "sgi", "SGI", false},
    {QVFourCC("JPEG"), "jpg", "JPEG", false},
    {QVFourCC("JFIF"), "jpeg", "JPEG", false},
    {QVFourCC("JPEG"), "jpg", "JPEG", false},
    {QVFourCC("jp2 "), "jp2", "JPEG 2000", false},
    {QVFourCC("PDF "), "pdf", "Portable Document Format", false},
    {0, "dpx", kGalleryKindDPX, false},
    {0, "cin", kGalleryKindCineon, false},
};

constexpr const char* kAlertTitle = "Velmora 3 UI";

// Allocated with plain new, so a failed allocation throws rather than returning null; every item
// is entered in byRef here.
GalleryItem* NewItem() {
  auto* item = new GalleryItem;
  GalleryModel& model = Gallery();
  // Reference numbers wrap past the 32-bit range without reaching 0 or a live one.
  do {
    item->refNum = model.nextRefNum++;
    if (model.nextRefNum <= 0) model.nextRefNum = 1;
  } while (item->refNum <= 0 || model.byRef.count(item->refNum));
  model.byRef[item->refNum] = item;
  return item;
}


// Natural order of shown names: case-insensitive, runs of digits by value.
int CompareNames(const std::string& a, const std::string& b) {
  // "img2" sorts before "img10" because the digit runs are compared as numbers; "File" and "file"
  // compare equal here.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (std::isdigit(x) && std::isdigit(y)) {
      // Leading zeros are skipped, so "007" and "7" are equal, and the scan goes on after both
      // runs.
      size_t i2 = i, j2 = j;
      while (i2 < a.size() && a[i2] == '0') ++i2;
      while (j2 < b.size() && b[j2] == '0') ++j2;
      size_t ie = i2, je = j2;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      // With the zeros gone, a longer run is the larger number.
      if (ie - i2 != je - j2) return ie - i2 < je - j2 ? -1 : 1;
      // Runs of equal length compare by their digits as text, which matches their numeric order.
      int c = a.compare(i2, ie - i2, b, j2, je - j2);
      if (c) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    int cx = std::tolower(x), cy = std::tolower(y);
    if (cx != cy) return cx < cy ? -1 : 1;
    ++i;
    ++j;
  }
  // When one name is a prefix of the other, the shorter comes first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

// "/x/Photo.JPG" gives "jpg"; a name with no dot, or only a leading one such as ".hidden", gives
// an empty string.
std::string GalleryExtensionOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  const char* dot = std::strrchr(base, '.');
  if (!dot || dot == base) return {};
  // At most 64 characters are taken after the dot.
  std::string ext(dot + 1, strnlen(dot + 1, 64));
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

GalleryModel& Gallery() { return LibraryCtx().gallery.model; }
GalleryMediaHooks& GalleryMedia() { return LibraryCtx().gallery.media; }

void GalleryResetModel() {
  GalleryModel& model = Gallery();
  while (model.root) DisposeGalleryItem(model.root, true);
  // Resetting to a fresh model also resets its counters and cursors.
  model = GalleryModel{};
}

// An extension repeated in the table is listed once, e.g. ".mov, .avi, .mp4, ...".
std::string GalleryKnownExtensions() {
  std::string list;
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i; ++j) seen = seen || std::strcmp(kKinds[j].extension, kKinds[i].extension) == 0;
    if (seen) continue;
    if (!list.empty()) list += ", ";
    list += std::string(".") + kKinds[i].extension;
  }
  return list;
}

// A type of 0 never matches by type, so the frame-file rows, whose type is 0, match only by
// extension.
const GalleryFileKind* GalleryKindForFile(uint32_t type, const char* extension) {
  std::string ext = extension ? extension : "";
  for (const GalleryFileKind& k : kKinds)
    if ((type != 0 && type == k.type) || (!ext.empty() && ext == k.extension)) return &k;
  return nullptr;
}

// A null folder means the top-level list, whose head is kept in the model.
GalleryItem** GalleryListHead(GalleryItem* folder) { return folder ? &folder->firstChild : &Gallery().root; }

GalleryItem* FindGalleryItemByID(GalleryItem* list, uint64_t id) {
  GalleryItem* found = nullptr;
  // The walk is not cut short; only the first item it meets with the ID is kept.
  GalleryForEach(list, [&](GalleryItem* i) {
    if (!found && i->id == id) found = i;
  });
  return found;
}

GalleryItem* FindGalleryItemByName(GalleryItem* list, const char* name) {
  GalleryItem* found = nullptr;
  if (!name) return nullptr;
  GalleryForEach(list, [&](GalleryItem* i) {
    if (!found && std::strcmp(i->name, name) == 0) found = i;
  });
  return found;
}

GalleryItem* GalleryItemFromRef(int32_t refNum) {
  const GalleryModel& model = Gallery();
  auto it = model.byRef.find(refNum);
  // Unknown and already disposed numbers give null, since disposal erases them from byRef.
  return it == model.byRef.end() ? nullptr : it->second;
}

// Sibling lists are doubly linked and their head sits in the parent or, for top level, in the
// model.
void GalleryLinkAtHead(GalleryItem* item, GalleryItem* folder) {
  GalleryItem** head = GalleryListHead(folder);
  item->prev = nullptr;
  item->next = *head;
  if (*head) (*head)->prev = item;
  *head = item;
  item->parent = folder;
}

// Appending walks the whole list to find its end.
void GalleryLinkAtTail(GalleryItem* item, GalleryItem* folder) {
  GalleryItem** head = GalleryListHead(folder);
  GalleryItem* last = *head;
  while (last && last->next) last = last->next;
  item->next = nullptr;
  item->prev = last;
  if (last) last->next = item;
  else *head = item;
  item->parent = folder;
}

void GalleryUnlink(GalleryItem* item) {
  // The head is found through item->parent, so the parent must still be correct when this is
  // called.
  GalleryItem** head = GalleryListHead(item->parent);
  if (item->prev) item->prev->next = item->next;
  else if (*head == item) *head = item->next;
  if (item->next) item->next->prev = item->prev;
  item->next = item->prev = nullptr;
  item->parent = nullptr;
}

void DisposeGalleryItem(GalleryItem* item, bool withChildren) {
  if (!item) return;
  GalleryModel& model = Gallery();
  if (withChildren) {
    // Without recursion: a stored tree may nest very deep.
    std::vector<GalleryItem*> below;
    // Everything below the item is gathered first, then unregistered, then freed, so no pointer is
    // freed while still being walked.
    GalleryForEach(item->firstChild, [&](GalleryItem* i) { below.push_back(i); });
    for (GalleryItem* i : below) {
      model.byRef.erase(i->refNum);
      // An enumeration resting on a freed item is stopped.
      if (model.enumCursor == i) model.enumCursor = nullptr;
    }
    for (GalleryItem* i : below) delete i;
    item->firstChild = nullptr;
  } else {
    // Children left behind move up to the item's own list rather than being lost.
    while (GalleryItem* child = item->firstChild) {
      // Each child is taken from the front and pushed onto the front of the item's own list, so
      // children A, B, C end up as C, B, A.
      GalleryUnlink(child);
      GalleryLinkAtHead(child, item->parent);
    }
  }
  if (model.enumCursor == item) model.enumCursor = nullptr;
  // The item is unlinked while its parent is still set.
  GalleryUnlink(item);
  model.byRef.erase(item->refNum);
  delete item;
}

bool MoveGalleryItem(GalleryItem* item, GalleryItem* folder) {
  if (!item) return false;
  // Moving an item into itself or into one of its descendants is refused.
  for (GalleryItem* f = folder; f; f = f->parent)
    if (f == item) return false;
  // A target that is not a folder puts the item at top level.
  if (folder && !folder->folder) folder = nullptr;
  GalleryUnlink(item);
  GalleryLinkAtHead(item, folder);
  return true;
}

void GalleryCopyText(char (&to)[kGalleryTextBytes], const char* from) {
  // At most kGalleryTextBytes - 1 bytes are copied, and a null source gives an empty string.
  size_t n = from ? strnlen(from, kGalleryTextBytes - 1) : 0;
  // Never end inside a UTF-8 character.
  if (from && n == kGalleryTextBytes - 1 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
    while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) --n;
  // E.g. if "é" (two bytes) would be cut after its first byte, n moves back to its lead byte and
  // the whole character is dropped.
  if (n) std::memcpy(to, from, n);
  to[n] = '\0';
}

uint64_t GalleryNewID() {
  std::unique_ptr<std::random_device>& source = LibraryCtx().gallery.idSource;
  if (!source) source = std::make_unique<std::random_device>();
  std::random_device& device = *source;
  uint64_t id = 0;
  while (id == 0) id = (uint64_t(device()) << 32) | uint64_t(device());
  return id;
}

int64_t GalleryLocalSeconds1904(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm local{};
  localtime_r(&t, &local);
  // The local offset, taken from the time being converted so that daylight saving counts, moves
  // the value to local time, and 2082844800 seconds lie between 1904 and 1970.
  return unixSeconds + int64_t(local.tm_gmtoff) + 2082844800LL;
}

int64_t GalleryNowSeconds1904() { return GalleryLocalSeconds1904(int64_t(time(nullptr))); }

// The new folder goes to the head of the given list; its ID is left for the caller to set.
GalleryItem* NewGalleryFolderItem(GalleryItem* folder, const char* name, const char* comment) {
  GalleryItem* item = NewItem();
  std::snprintf(item->kind, sizeof item->kind, "%s", kGalleryKindFolder);
  GalleryCopyText(item->name, name);
  GalleryCopyText(item->comment, comment);
  item->date = GalleryNowSeconds1904();
  item->folder = 1;
  item->icon = GalleryFolderIcon();
  GalleryLinkAtHead(item, folder);
  return item;
}

GalleryItem* NewGalleryFileItem(const QVFileRef* file, bool transient, uint64_t parentID) {
  GalleryItem* parent = nullptr;
  if (parentID != 0) {
    parent = FindGalleryItemByID(Gallery().root, parentID);
    // An unknown parent ID, or one naming a non-folder item, creates nothing.
    if (!parent || !parent->folder) return nullptr;
  }
  return GalleryNewFileItemIn(file, transient, parent);
}


std::string GalleryMediaReason(const char* path, uint32_t error) {
  // The library says "not found" of a file it cannot read at all.
  if (error == QVMediaErr_FileNotFound) {
    // These checks tell the library's one "not found" answer apart: a missing file, a folder, a
    // damaged frame file, or any other unreadable file.
    if (!PLPathExists(path)) return "there is no such file";
    if (PLPathIsFolder(path)) return "it is a folder";
    const GalleryFileKind* kind = GalleryKindForFile(0, GalleryExtensionOf(path).c_str());
    if (kind && GalleryKindIsFrameFile(kind->kindName))
      return "its header is damaged or cut short, or it is no DPX or Cineon file";
    return "it cannot be read as a picture or a movie";
  }
  char message[256];
  // Other errors are given in the media library's own words.
  QVMediaGetErrorText(error, nullptr, message, sizeof message);
  return message;
}

bool GalleryFrameFileClip(const char* path, std::string* first, bool* sequence, std::string* reason) {
  QVMediaFileRef* ref = nullptr;
  // The file is opened only to learn whether it is a readable clip and how it is stored.
  const QVMediaErr opened = QVMediaOpenPath(path, &ref, kQVMediaOpenNotCacheable);
  if (opened != QVMediaErr_NoErr || !QVMediaHasVideo(ref)) {
    // Closing fails only for a reference that is not open, and this one is.
    if (opened == QVMediaErr_NoErr) QVIgnoreStatus(QVMediaCloseFile(&ref));
    if (reason) *reason = opened != QVMediaErr_NoErr ? GalleryMediaReason(path, opened) : "it holds no pictures";
    return false;
  }
  // For a numbered frame sequence, the library reports the path of the clip's first frame.
  if (first) *first = ref->path;
  if (sequence) *sequence = (ref->flags & kQVMediaSequence) != 0;
  QVIgnoreStatus(QVMediaCloseFile(&ref));  // open, as above
  return true;
}

bool GalleryKindIsFrameFile(const char* kind) {
  // A prefix comparison, so kinds with " Sequence" added also count as frame files.
  return std::strncmp(kind, kGalleryKindDPX, std::strlen(kGalleryKindDPX)) == 0 ||
         std::strncmp(kind, kGalleryKindCineon, std::strlen(kGalleryKindCineon)) == 0;
}

const GalleryFileKind* GalleryKindOfFile(const QVFileRef* file) {
  uint32_t type = 0, creator = 0;
  // It gives 0 where none is kept; the kind then follows the extension.
  QVIgnoreStatus(GetFSRefTypeAndCreator(file, &type, &creator));
  // The extension is used only when the type has no table row.
  return GalleryKindForFile(type, GalleryExtensionOf(file->path).c_str());
}

GalleryItem* GalleryNewFileItemIn(const QVFileRef* file, bool transient, GalleryItem* parent, std::string* reason) {
  if (!file) return nullptr;
  GalleryItem* item = NewItem();
  // The item is linked at once, so that the disposal on the failure paths can unlink it.
  GalleryLinkAtHead(item, parent);
  item->file = *file;
  // The copied path is always ended within its field.
  item->file.path[kQVMaxPath - 1] = '\0';
  item->transient = transient ? 1 : 0;
  if (const GalleryFileKind* k = GalleryKindOfFile(&item->file)) {
    std::snprintf(item->kind, sizeof item->kind, "%s", k->kindName);
    item->movie = k->movie ? 1 : 0;
  }
  QVCatalogInfo info;
  // The date stays unset if the catalog cannot be read.
  if (QVGetCatalogInfo(&item->file, kQVCatInfoContentMod, &info) == kQVNoErr)
    item->date = GalleryLocalSeconds1904(info.contentModSeconds);
  // A file whose kind is in no table row is not kept; an alert is shown only when no reason is
  // wanted and no bulk add is running.
  if (item->kind[0] == '\0') {
    DisposeGalleryItem(item, true);
    if (reason) *reason = "Velmora doesn't recognize that image format";
    else if (!Gallery().adding) QVErrorAlert(kAlertTitle, "Sorry, Velmora doesn't recognize that image format.", 1);
    return nullptr;
  }
  // One the user brings in must be readable; a stored one is kept whatever
  // its state, as files of other kinds are.
  if (GalleryKindIsFrameFile(item->kind)) {
    std::string first;
    bool sequence = false;
    // A reason pointer marks a file the user is bringing in: a failure then drops the item and
    // leaves the reason there. Without one, the item is kept as it is.
    if (GalleryFrameFileClip(item->file.path, &first, &sequence, reason)) {
      if (sequence) {
        // A sequence is stored by its first frame, and its kind becomes, e.g., "<kind> Sequence".
        std::snprintf(item->file.path, sizeof item->file.path, "%s", first.c_str());
        const std::string kind = std::string(item->kind) + " Sequence";
        std::snprintf(item->kind, sizeof item->kind, "%s", kind.c_str());
      }
    } else if (reason) {
      DisposeGalleryItem(item, true);
      return nullptr;
    }
  }
  // The icon comes last and may be null if no picture can be made.
  item->icon = GalleryFileIcon(&item->file, item->movie != 0, &item->sourceWidth, &item->sourceHeight);
  return item;
}

std::string GalleryShownName(const GalleryItem* item) {
  // Folders and presets show their stored name; files show the last part of their path.
  if (item->folder || item->settingsPreset) return item->name;
  const char* slash = std::strrchr(item->file.path, '/');
  return slash ? slash + 1 : item->file.path;
}

int GalleryCompare(const GalleryItem* a, const GalleryItem* b, uint32_t property) {
  int c = 0;
  if (property == QVFourCC("cmnt")) c = std::strcmp(a->comment, b->comment);
  else if (property == QVFourCC("type")) c = std::strcmp(a->kind, b->kind);
  else if (property == QVFourCC("date")) c = a->date < b->date ? -1 : a->date > b->date ? 1 : 0;
  else if (property == QVFourCC("name")) c = CompareNames(GalleryShownName(a), GalleryShownName(b));
  else if (property == QVFourCC("path")) c = std::strcmp(a->file.path, b->file.path);
  // Only the sign of the comparison is returned.
  if (c) return c < 0 ? -1 : 1;
  // Ties, and properties not handled above, fall back to refNum order, so every two items have a
  // fixed order.
  return a->refNum < b->refNum ? -1 : a->refNum > b->refNum ? 1 : 0;
}

std::string GalleryColumnText(const GalleryItem* item, uint32_t property) {
  if (property == QVFourCC("name")) return GalleryShownName(item);
  if (property == QVFourCC("type")) return item->kind;
  if (property == QVFourCC("cmnt")) return item->comment;
  // Folders and presets have no path to show; properties not handled here, such as the date, give
  // an empty string.
  if (property == QVFourCC("path")) return (item->folder || item->settingsPreset) ? std::string() : item->file.path;
  return {};
}

bool GalleryItemDeletable(const GalleryItem* item) { return item && !item->systemPresets; }

bool GalleryItemIsMedia(const GalleryItem* item) { return item && !item->folder && !item->settingsPreset; }

GalleryButtonState GalleryButtonStates(const std::vector<GalleryItem*>& selected) {
  GalleryButtonState s;
  // Nothing selected leaves every button at its default.
  if (selected.empty()) return s;
  s.apply = true;
  // Apply is on for any selection; Source only for a single media file.
  s.source = selected.size() == 1 && GalleryItemIsMedia(selected[0]);
  for (const GalleryItem* i : selected) {
    bool plainFile = !i->folder && !i->settingsPreset;
    bool userPreset = !i->folder && i->settingsPreset && i->userPresets;
    bool ownFolder = i->folder && !i->systemPresets && !i->userPresets;
    // Delete turns on when any selected item is a media file, a user preset or a folder of the
    // user's own.
    if (plainFile || userPreset || ownFolder) s.remove = true;
  }
  return s;
}

int32_t GetGalleryItemInfo(int32_t index, GalleryItemInfo* info, GalleryItem** out) {
  GalleryModel& m = Gallery();
  if (out) *out = nullptr;
  // Index 1 starts the walk over: top level first, then each folder's list in the order the
  // folders were passed.
  if (index == 1) {
    m.enumCursor = m.root;
    m.pendingHead = m.pendingTail = nullptr;
  }
  // When one list is done, the next queued child list begins.
  if (!m.enumCursor && m.pendingHead) {
    m.enumCursor = m.pendingHead;
    m.pendingHead = m.pendingHead->enumLink;
    if (!m.pendingHead) m.pendingTail = nullptr;
  }
  GalleryItem* item = m.enumCursor;
  if (!item) return 0;
  m.enumCursor = item->next;
  // A folder's child list is queued through enumLink on its first item; root [A(a1, a2), B] gives
  // A, B, a1, a2.
  if (item->folder && item->firstChild) {
    GalleryItem* head = item->firstChild;
    head->enumLink = nullptr;
    if (m.pendingTail) m.pendingTail->enumLink = head;
    else m.pendingHead = head;
    m.pendingTail = head;
  }
  if (out) *out = item;
  // Transient items are walked, and their children queued, but return 0 like the end of the walk;
  // only *out tells them apart.
  if (item->transient) return 0;
  if (info) {
    info->file = item->file;
    // An empty comment is given as kGalleryBlankComment.
    info->comment = item->comment[0] ? item->comment : kGalleryBlankComment;
    info->date = item->date;
    info->folder = item->folder != 0;
    info->name = item->name;
    info->settingsPreset = item->settingsPreset != 0;
    info->id = item->id;
    // Top-level items report parent ID 0.
    info->parentID = item->parent ? item->parent->id : 0;
  }
  return 1;
}

void GalleryLoadPreset(GalleryItem* item) {
  // Each preset file is read at most once; a later call after success or failure does nothing.
  if (!item || !item->settingsPreset || item->folder || item->presetLoaded || item->presetLoadFailed) return;
  if (!item->settings) {
    item->settings.reset(new (std::nothrow) VL_SettingsStruct);
    if (!item->settings) return;
    // A fresh record is zeroed and set to defaults, so a file that fails to load leaves the
    // defaults in place.
    std::memset(item->settings.get(), 0, sizeof(VL_SettingsStruct));
    VL_SetDefaultControlValues(item->settings.get(), kVLMaskAll);
  }
  if (CCLoadSettingsFromRef(&item->file, item->settings.get()) == kQVNoErr) item->presetLoaded = 1;
  else item->presetLoadFailed = 1;
}

std::vector<GalleryItem*> GalleryAddFootage(int32_t count, const CCFootageRecord* records) {
  std::vector<GalleryItem*> added;
  if (count < 1 || !records) return added;
  // At most kGalleryMaxFootage records are taken.
  if (count > kGalleryMaxFootage) count = kGalleryMaxFootage;
  GalleryModel& model = Gallery();
  bool wasAdding = model.adding;
  // The adding flag suppresses per-file alerts; its previous value is restored afterwards, so
  // calls can nest.
  model.adding = true;
  for (int32_t n = 0; n < count; ++n) {
    // The path is bounded by its field whether or not it carries its NUL.
    char path[kCCFootagePathBytes + 1];
    // The path is read only up to its field size, so a record without a NUL stays in bounds.
    size_t len = strnlen(records[n].path, kCCFootagePathBytes);
    std::memcpy(path, records[n].path, len);
    path[len] = '\0';
    if (len == 0) continue;
    QVFileRef ref{};
    // Paths too long for a file reference are skipped, as are empty ones.
    if (len >= sizeof ref.path) continue;
    std::memcpy(ref.path, path, len + 1);
    // Footage items are transient and go to the top level; files that cannot be added are left out
    // of the result.
    if (GalleryItem* item = NewGalleryFileItem(&ref, true, 0)) {
      GalleryCopyText(item->comment, kGalleryFootageComment);
      added.push_back(item);
    }
  }
  model.adding = wasAdding;
  return added;
}
