// Open, save and folder panels with remembered folders, on the toolkit's panels.
#include "settings/file_panels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/prefs_store.h"
#include "platform/ui/ui_dialogs.h"
#include "support/paths.h"

namespace {

// Builds the preference key "<what>:<kind>:<id>" with the id as a signed decimal, so
// "NSNavLastCurrentDirectory", kQVPanelKindGet and id 7 give
// "NSNavLastCurrentDirectory:GetFile:7"; snprintf cuts a key longer than the 160-byte buffer
// instead of overflowing it.
std::string Key(const char* what, const char* kind, int32_t dialogID) {
  char key[160];
  std::snprintf(key, sizeof key, "%s:%s:%d", what, kind, int(dialogID));
  return key;
}

// Reads HOME and strips trailing slashes but keeps a lone "/", so "/home/u//" becomes "/home/u";
// an unset HOME gives an empty string.
std::string Home() {
  const char* home = std::getenv("HOME");
  std::string h = home ? home : "";
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// The home folder at the start of a path becomes "~", and back.
std::string AbbreviateHome(const std::string& path) {
  std::string home = Home();
  // With no home, or a home of "/", every path would match the prefix, so nothing is abbreviated.
  if (home.empty() || home == "/") return path;
  if (path == home) return "~";
  // The prefix test includes the slash, so "/home/user2/x" is not taken for a path under
  // "/home/user"; with home "/home/u", "/home/u/Pics" becomes "~/Pics".
  if (path.compare(0, home.size() + 1, home + "/") == 0) {
    std::string abbreviated = "~";  // appended, not "~" + ...: GCC 12 at -O3 misreads that as an overlapping copy
    abbreviated += path.substr(home.size());
    return abbreviated;
  }
  return path;
}

// The inverse of AbbreviateHome: only a bare "~" or a leading "~/" expands, so "~/Pics" becomes
// Home() + "/Pics" while "~other/x" is returned unchanged.
std::string ExpandHome(const std::string& path) {
  if (path == "~") return Home();
  if (path.compare(0, 2, "~/") == 0) return Home() + path.substr(1);
  return path;
}

// The folder part of a path: "/a/b/c" gives "/a/b", "/c" gives "/", and a path with no slash comes
// back unchanged.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Walks the list up to its type-0 entry (a null list gives none), turning null names and
// extensions into empty strings and dropping one leading dot, so ".acv" becomes "acv"; separators
// are kept, so an index into the result is an index into the list.
std::vector<TKFileType> Types(const QVFileTypeListEntry* list) {
  std::vector<TKFileType> types;
  for (const QVFileTypeListEntry* e = list; e && e->type != 0; ++e) {
    TKFileType t;
    t.name = e->name ? e->name : "";
    std::string ext = e->extension ? e->extension : "";
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    t.extension = ext;
    types.push_back(t);
  }
  return types;
}

// The types a panel without a type popup allows: every entry but the separators.
std::vector<TKFileType> AllowedTypes(const QVFileTypeListEntry* list) {
  std::vector<TKFileType> allowed;
  // Separators are recognised by a leading "-" in the name; an entry with an empty name is kept.
  for (const TKFileType& t : Types(list))
    if (t.name.empty() || t.name[0] != '-') allowed.push_back(t);
  return allowed;
}

// Fills a panel request, leaving the request's own defaults wherever title, prompt or message is
// null; the start folder is the remembered one for this kind and id, with "~" expanded.
TKPanelRequest PanelRequest(TKPanelKind kind, const char* title, const char* prompt, const char* message, const char* prefKind,
                 int32_t dialogID) {
  TKPanelRequest request;
  request.kind = kind;
  if (title) request.title = title;
  if (prompt) request.prompt = prompt;
  if (message) request.message = message;
  // A save panel never used before opens where the last save panel saved,
  // so a session's exports, LUTs and presets keep to one folder.
  if (!GetOpenPanelFolder(prefKind, dialogID, &request.folder) && std::strcmp(prefKind, kQVPanelKindPut) == 0)
    GetOpenPanelFolder(kQVPanelKindPut, kQVAnySavePanelID, &request.folder);
  // When nothing is remembered, or the remembered value is empty, the panel starts in the home
  // folder.
  if (request.folder.empty()) request.folder = Home();
  return request;
}

// Runs the panel; on confirmation remembers the folder of the first choice.
QVStatus Run(const TKPanelRequest& request, const char* prefKind, int32_t dialogID, TKPanelResult* result) {
  // Any failure from the toolkit, not only a user cancel, is reported as kQVErrCancelled, and so
  // is a confirmed panel with no path or an empty first path; in every such case nothing is
  // remembered.
  QVStatus status = TKRunFilePanelWithResult(request, result);
  if (status != kQVNoErr) return kQVErrCancelled;
  if (result->paths.empty() || result->paths.front().empty()) return kQVErrCancelled;
  // Only the first choice's folder is stored, abbreviated, so choosing "/home/u/Pics/a.tif" stores
  // "~/Pics"; save panels also store it under kQVAnySavePanelID so an unused save id opens there.
  const std::string folder = AbbreviateHome(ParentOf(result->paths.front()));
  SaveOpenPanelPathPref(prefKind, dialogID, folder.c_str());
  if (std::strcmp(prefKind, kQVPanelKindPut) == 0) SaveOpenPanelPathPref(kQVPanelKindPut, kQVAnySavePanelID, folder.c_str());
  return kQVNoErr;
}

// A null buffer or zero size writes nothing. Otherwise the copy is always terminated: with size 5
// and "/a/bcd", "/a/b" is copied and kQVErrParam tells the caller the path was cut.
QVStatus CopyPath(const std::string& path, char* buffer, size_t size) {
  if (!buffer || size == 0) return kQVErrParam;
  size_t n = std::min(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return n == path.size() ? kQVNoErr : kQVErrParam;
}

// The single-file open panel shared by the plain and type-list variants.
QVStatus OpenOne(QVFileRef* file, int32_t* typeIndex, const char* title, const char* prompt, const char* message,
                 int32_t dialogID, const QVFileTypeListEntry* types, bool withTypeList) {
  TKPanelRequest request = PanelRequest(kTKPanelOpen, title, prompt, message, kQVPanelKindGet, dialogID);
  // With the type popup every entry is offered, separators included, so the
  // chosen index is the list's; without it every listed type is allowed at once.
  request.types = withTypeList ? Types(types) : AllowedTypes(types);
  TKPanelResult result;
  QVStatus status = Run(request, kQVPanelKindGet, dialogID, &result);
  if (status != kQVNoErr) return status;
  QVFileRef chosen;
  // The path is converted before any output is written, so a failed conversion leaves *file and
  // *typeIndex untouched, although Run has already remembered the folder.
  status = QVNativePathCFStringToFSRef(result.paths.front(), &chosen);
  if (status != kQVNoErr) return status;
  if (file) *file = chosen;
  if (typeIndex) *typeIndex = result.typeIndex;
  return kQVNoErr;
}

// The save panel; types (one kind without a popup, several with one) give
// the extension a name that lacks it gets. *typeIndex, when given, is the
// popup's first choice and receives the chosen one.
QVStatus PutOne(std::string* path, QVPutFileReply* reply, const char* title, const char* prompt,
                const char* message, int32_t dialogID, std::vector<TKFileType> types, const char* defaultName,
                int32_t* typeIndex = nullptr, bool folderAskedByCaller = false) {
  // Clears the reply before the panel runs, so a cancelled panel leaves no earlier selection
  // behind.
  if (reply) QVPutFileComplete(reply);
  TKPanelRequest request = PanelRequest(kTKPanelSave, title, prompt, message, kQVPanelKindPut, dialogID);
  request.folderAskedByCaller = folderAskedByCaller;
  request.types = std::move(types);
  if (typeIndex) request.typeIndex = *typeIndex;
  if (defaultName) request.fileName = defaultName;
  // The hide-extension checkbox starts from its remembered state for this id; the new state is
  // stored only after the user confirmed.
  request.hideExtension = GetOpenPanelHideExtensionPref(kQVPanelKindPut, dialogID);
  TKPanelResult result;
  QVStatus status = Run(request, kQVPanelKindPut, dialogID, &result);
  if (status != kQVNoErr) return status;
  SaveOpenPanelHideExtensionPref(kQVPanelKindPut, dialogID, result.hideExtension);
  *path = result.paths.front();
  if (reply) reply->replacing = result.replacing;
  if (typeIndex) *typeIndex = result.typeIndex;
  return kQVNoErr;
}

// A one-kind list whose name and extension are both the given text, so "tif" gives name "tif" and
// extension "tif"; a null or empty extension gives no types, so no extension is added.
std::vector<TKFileType> OneType(const char* extension) {
  if (extension && *extension) return {{extension, extension}};
  return {};
}

// The folder and name of a chosen path, into the caller's places.
QVStatus SplitChoice(const std::string& path, QVFileRef* folder, std::string* fileName, QVPutFileReply* reply) {
  // The folder reference is made first, so on failure none of the caller's outputs are written.
  QVFileRef parent;
  const QVStatus status = QVNativePathCFStringToFSRef(ParentOf(path), &parent);
  if (status != kQVNoErr) return status;
  // The name is everything after the last slash: "/x/y/a.tif" gives "a.tif". With no slash, npos +
  // 1 wraps to 0 and the whole path is the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (folder) *folder = parent;
  if (fileName) *fileName = name;
  if (reply) {
    reply->hasSelection = true;
    reply->selection = name;
  }
  return kQVNoErr;
}

}  // namespace

// A null kind or a missing key returns false and leaves *folder as it was; the value is returned
// exactly as stored.
bool GetOpenPanelPathPref(const char* kind, int32_t dialogID, std::string* folder) {
  if (!kind) return false;
  std::string value;
  if (!PLPrefsGetString(kQVPanelsDomain, Key("NSNavLastCurrentDirectory", kind, dialogID).c_str(), &value)) return false;
  if (folder) *folder = value;
  return true;
}

bool GetOpenPanelFolder(const char* kind, int32_t dialogID, std::string* folder) {
  std::string stored;
  if (!GetOpenPanelPathPref(kind, dialogID, &stored)) return false;
  if (folder) *folder = ExpandHome(stored);
  return true;
}

// Reports hidden when kind is null, but shown when the key is missing or does not hold a boolean.
bool GetOpenPanelHideExtensionPref(const char* kind, int32_t dialogID) {
  if (!kind) return true;
  PLPrefValue value;
  return PLPrefsGetValue(kQVPanelsDomain, Key("NSNavLastUserSetHideExtensionButtonState", kind, dialogID).c_str(),
                         &value) &&
         value.type == kPLPrefBool && value.boolean;
}

void SaveOpenPanelPathPref(const char* kind, int32_t dialogID, const char* folder) {
  if (!kind) return;
  // The panel's last folder is a convenience: one that cannot be kept leaves
  // the next panel where it would open anyway, and is not worth an alert.
  QVFirstFailure kept;
  // The synchronise below runs even when nothing was set or the set failed; the collected status
  // is passed to QVIgnoreStatus.
  if (folder)
    kept.Note(PLPrefsSetString(kQVPanelsDomain, Key("NSNavLastCurrentDirectory", kind, dialogID).c_str(), folder));
  kept.Note(PLPrefsSynchronize(kQVPanelsDomain));
  QVIgnoreStatus(kept.status);
}

void SaveOpenPanelHideExtensionPref(const char* kind, int32_t dialogID, bool hidden) {
  if (!kind) return;
  // As the last folder: a convenience, not worth an alert when it is not kept.
  QVFirstFailure kept;
  kept.Note(
      PLPrefsSetBool(kQVPanelsDomain, Key("NSNavLastUserSetHideExtensionButtonState", kind, dialogID).c_str(), hidden));
  kept.Note(PLPrefsSynchronize(kQVPanelsDomain));
  QVIgnoreStatus(kept.status);
}

QVStatus QVGetFileSelectionSingle(QVFileRef* file, const char* title, const char* prompt, const char* message,
                                  int32_t dialogID, const QVFileTypeListEntry* types) {
  // Without a popup every listed type except the separators is allowed at once, and no index is
  // returned.
  return OpenOne(file, nullptr, title, prompt, message, dialogID, types, false);
}

QVStatus QVGetFileSelectionSingleWithTypeList(QVFileRef* file, int32_t* typeIndex, const char* title,
                                              const char* prompt, const char* message, int32_t dialogID,
                                              const QVFileTypeListEntry* types) {
  return OpenOne(file, typeIndex, title, prompt, message, dialogID, types, true);
}

QVStatus QVGetFileSelectionSingleAsPath(char* path, size_t pathSize, const char* title, const char* prompt,
                                        const char* message, int32_t dialogID, const QVFileTypeListEntry* types,
                                        int32_t, int32_t) {
  QVFileRef file;
  QVStatus status = QVGetFileSelectionSingle(&file, title, prompt, message, dialogID, types);
  // The two trailing integers are accepted and not read; the path comes from the reference made by
  // the open panel.
  return status == kQVNoErr ? CopyPath(file.path, path, pathSize) : status;
}

QVStatus QVGetFileSelectionSingleAsPathWithTypeList(char* path, size_t pathSize, int32_t* typeIndex,
                                                    const char* title, const char* prompt, const char* message,
                                                    int32_t dialogID, const QVFileTypeListEntry* types, int32_t,
                                                    int32_t) {
  QVFileRef file;
  QVStatus status = QVGetFileSelectionSingleWithTypeList(&file, typeIndex, title, prompt, message, dialogID, types);
  return status == kQVNoErr ? CopyPath(file.path, path, pathSize) : status;
}

QVStatus QVGetFileSelectionMultiple(QVFileRef** files, int32_t* count, const char* title, const char* prompt,
                                    const char* message, int32_t dialogID, const QVFileTypeListEntry* types) {
  // Both outputs are reset first, so on cancel the array is null and the count is 0.
  if (files) *files = nullptr;
  if (count) *count = 0;
  TKPanelRequest request = PanelRequest(kTKPanelOpen, title, prompt, message, kQVPanelKindGet, dialogID);
  request.types = AllowedTypes(types);
  request.multiple = true;
  TKPanelResult result;
  QVStatus status = Run(request, kQVPanelKindGet, dialogID, &result);
  if (status != kQVNoErr) return status;
  std::vector<QVFileRef> refs;
  for (const std::string& p : result.paths) {
    QVFileRef ref;
    // A path that cannot be converted is dropped without an error, so *count can be smaller than
    // the number of files chosen.
    if (QVNativePathCFStringToFSRef(p, &ref) == kQVNoErr) refs.push_back(ref);
  }
  if (count) *count = int32_t(refs.size());
  // With a null files pointer or no convertible path only the count is reported, and no array is
  // allocated.
  if (!files || refs.empty()) return kQVNoErr;
  // The array comes from malloc, so the caller releases it with std::free.
  auto* array = static_cast<QVFileRef*>(std::malloc(refs.size() * sizeof(QVFileRef)));
  // A failed allocation still returns kQVNoErr, with the count set and *files left null.
  if (!array) return kQVNoErr;
  std::memcpy(array, refs.data(), refs.size() * sizeof(QVFileRef));
  *files = array;
  return kQVNoErr;
}

QVStatus QVGetFolderSelection(QVFileRef* folder, const char* title, const char* prompt, const char* message,
                              int32_t dialogID) {
  // The folder panel offers no types and is remembered under the Get kind, so it shares its last
  // folder with open panels of the same id.
  TKPanelRequest request = PanelRequest(kTKPanelFolder, title, prompt, message, kQVPanelKindGet, dialogID);
  TKPanelResult result;
  QVStatus status = Run(request, kQVPanelKindGet, dialogID, &result);
  if (status != kQVNoErr) return status;
  QVFileRef chosen;
  status = QVNativePathCFStringToFSRef(result.paths.front(), &chosen);
  // *folder is written only when the conversion succeeds, and the conversion's status is what the
  // caller gets.
  if (status == kQVNoErr && folder) *folder = chosen;
  return status;
}

QVStatus QVPutFileSelection(QVFileRef* folder, std::string* fileName, QVPutFileReply* reply, const char* title,
                            const char* prompt, const char* message, int32_t dialogID, const char* extension,
                            const char* defaultName, uint32_t, const QVFileTypeListEntry*, const char*, int32_t) {
  std::string path;
  // The creator, type list, filter text and flag are accepted and not read; the extension alone
  // decides what is added to the name.
  const QVStatus status = PutOne(&path, reply, title, prompt, message, dialogID, OneType(extension), defaultName);
  if (status != kQVNoErr) return status;
  return SplitChoice(path, folder, fileName, reply);
}

QVStatus QVPutNewFolderSelection(QVFileRef* folder, std::string* name, QVPutFileReply* reply, const char* title,
                                 const char* prompt, const char* message, int32_t dialogID, const char* defaultName) {
  std::string path;
  // With no types, no extension is added, and the last flag leaves an existing folder of the
  // chosen name for the caller to ask about.
  const QVStatus status = PutOne(&path, reply, title, prompt, message, dialogID, {}, defaultName, nullptr, true);
  if (status != kQVNoErr) return status;
  return SplitChoice(path, folder, name, reply);
}

QVStatus QVPutFileSelectionWithTypeList(QVFileRef* folder, std::string* fileName, QVPutFileReply* reply,
                                        int32_t* typeIndex, const char* title, const char* prompt,
                                        const char* message, int32_t dialogID, const QVFileTypeListEntry* types,
                                        const char* defaultName) {
  std::string path;
  const QVStatus status =
      PutOne(&path, reply, title, prompt, message, dialogID, Types(types), defaultName, typeIndex);
  if (status != kQVNoErr) return status;
  return SplitChoice(path, folder, fileName, reply);
}

QVStatus QVPutFileSelectionAsPath(char* path, size_t pathSize, QVPutFileReply* reply, const char* title,
                                  const char* prompt, const char* message, int32_t dialogID, const char* extension,
                                  const char* defaultName, uint32_t, const QVFileTypeListEntry*, const char*,
                                  int32_t) {
  std::string chosen;
  QVStatus status = PutOne(&chosen, reply, title, prompt, message, dialogID, OneType(extension), defaultName);
  if (status != kQVNoErr) return status;
  // The reply's selection stays cleared because SplitChoice is not called, and replacing is still
  // filled in by PutOne.
  return CopyPath(chosen, path, pathSize);
}

// PutOne also calls this before every save panel, so each reply starts empty.
void QVPutFileComplete(QVPutFileReply* reply) {
  if (reply) {
    reply->hasSelection = false;
    reply->selection.clear();
    reply->replacing = false;
  }
}
