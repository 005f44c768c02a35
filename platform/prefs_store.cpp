/*
 * Keeps preference domains in memory, each backed by a property-list file in the preferences
 * folder, all guarded by one mutex. Setters only record pending changes. Getters load a domain's
 * file on first use, then look in its pending changes before its values as last read.
 * Synchronizing takes the file's lock, rereads the file, applies the pending changes over it,
 * writes the file back and rereads it, so changes that other processes made to other keys survive.
 * Damaged files are renamed aside. Their reports are queued under the mutex and shown as alerts
 * only after it is released.
 */
#include "platform/prefs_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "platform/alerts.h"
#include "platform/file_contents.h"
#include "platform/file_ref.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/prefs_plist.h"

namespace {

// loaded stays true until the domain is discarded; pending changes override values for every read.
struct Domain {
  bool loaded = false;
  PLPrefDictionary values;                                 // as last read from the file
  std::map<std::string, std::optional<PLPrefValue>> pending;  // changes not yet written; nullopt removes
};

// The one mutex guards both domains and reports.
struct Store {
  std::mutex lock;
  std::map<std::string, Domain> domains;
  std::vector<std::string> reports;  // damaged files found, shown once the lock is released
};

Store& TheStore() {
  static Store store;
  return store;
}

// Adds ".plist" unless the name already ends in it, and turns '/' into ':' so a domain stays a
// single file name in the folder. For example, "a/b" gives "a:b.plist".
std::string FileName(const std::string& domain) {
  const std::string ext = ".plist";
  bool has = domain.size() >= ext.size() && domain.compare(domain.size() - ext.size(), ext.size(), ext) == 0;
  std::string name = has ? domain : domain + ext;
  for (char& c : name)
    if (c == '/') c = ':';
  return name;
}

// Returns "" when the folder cannot be found, or cannot be made when create is true.
std::string FolderPath(bool create) {
  QVFileRef ref;
  if (PLFindFolder(kPLFolderPreferences, create, &ref) != kQVNoErr) return "";
  return ref.path;
}

// Holds the domain's lock file locked for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    // Never through a link (another user's, planted at the name, would have
    // the file it names made or locked), and never waiting on a pipe there.
    fd_ = open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    struct stat st;
    // Only a regular file is locked. errno is set here so that a caller using PLStatusFromErrno
    // reports a failure.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd_);
      fd_ = -1;
      errno = EINVAL;
      return;
    }
    int rc;
    // Waits for any other holder of the lock, retrying when a signal interrupts the wait.
    while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {  // not locked: say so rather than write unprotected
      int err = errno;
      close(fd_);
      fd_ = -1;
      // errno is restored after close so the caller sees flock's error.
      errno = err;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Renames a damaged file aside and queues its report; the caller reads the
// domain as empty.
void KeepAside(const std::string& path, const std::string& why) {
  // Picks the first of ".corrupt", ".corrupt-2", ".corrupt-3" and so on that does not exist yet.
  std::string aside;
  for (int n = 1; n < 1000; ++n) {
    aside = path + ".corrupt";
    if (n > 1) {  // appended bit by bit: GCC 12 at -O3 misreads "-" + to_string(n) as an overlapping copy
      aside += '-';
      aside += std::to_string(n);
    }
    if (access(aside.c_str(), F_OK) != 0) break;
  }
  if (rename(path.c_str(), aside.c_str()) != 0) return;  // another process moved it first
  // Paths long enough to overflow the buffer are truncated by snprintf.
  char message[2048];
  std::snprintf(message, sizeof message,
                "The preferences file \"%s\" could not be read (%s). It was kept as \"%s\" and the "
                "default preferences are used.",
                path.c_str(), why.c_str(), aside.c_str());
  // Callers reach this through LoadFile with the store's lock held, and that lock guards reports.
  TheStore().reports.push_back(message);
}

// Shows the queued reports; called without the store's lock held, since an
// alert may run an event loop that reads preferences again.
void ShowReports() {
  std::vector<std::string> reports;
  {
    std::lock_guard<std::mutex> g(TheStore().lock);
    // The queue is taken out under the lock and the alerts are shown without it.
    reports.swap(TheStore().reports);
  }
  for (const std::string& message : reports) {
    PLLogWrite("prefs", message.c_str());
    PLAlertRequest r{kPLAlertError, 1, "Preferences", message.c_str(), nullptr, "OK", nullptr};
    PLShowAlert(r);
  }
}

// Reads the domain's file under its lock into values.
void LoadFile(const std::string& path, PLPrefDictionary* values) {
  values->clear();
  std::string text;
  // A missing file is an empty domain and is not reported. A file too large or unreadable, or one
  // that does not parse, is moved aside, leaving values empty.
  QVStatus r = PLReadFileContents(path.c_str(), kPLPrefMaxFileBytes, &text);
  if (r == kQVErrFileNotFound) return;
  std::string why = "too large or not readable";
  if (r == kQVNoErr && PLPlistParse(text, values, &why)) return;
  KeepAside(path, why);
}

Domain& Loaded(Store& s, const std::string& name) {
  // Reads do not create the folder. loaded is set even when there is no folder, so the file is not
  // looked for again until a synchronize or a discard.
  Domain& d = s.domains[name];
  if (!d.loaded) {
    std::string folder = FolderPath(false);
    if (!folder.empty()) {
      std::string path = folder + "/" + FileName(name);
      FileLock lock(path);
      // Leftovers are cleared only under the same lock that SynchronizeLocked holds while writing.
      // The file is read even when the lock could not be taken.
      if (lock.held()) PLRemoveLeftReplacements(path.c_str());
      LoadFile(path, &d.values);
    }
    d.loaded = true;
  }
  return d;
}

QVStatus Set(const char* domain, const char* key, PLPrefValue value) {
  if (domain == nullptr || key == nullptr) return kQVErrParam;
  // The key's length and the value's size are checked here; the file's total size is checked only
  // when it is written.
  if (std::strlen(key) > kPLPrefMaxValueBytes || value.text.size() > kPLPrefMaxValueBytes ||
      value.data.size() > kPLPrefMaxValueBytes)
    return kQVErrParam;
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  // A later change to the same key replaces an earlier pending one. The domain is not loaded here.
  s.domains[domain].pending[key] = std::move(value);
  return kQVNoErr;
}

}  // namespace

std::string PLPrefsDomainPath(const char* domain) {
  QVFileRef folder;
  // Uses PLFolderPath rather than PLFindFolder.
  if (domain == nullptr || PLFolderPath(kPLFolderPreferences, &folder) != kQVNoErr) return "";
  return std::string(folder.path) + "/" + FileName(domain);
}

QVStatus PLPrefsSetInt32(const char* domain, const char* key, int32_t value) {
  PLPrefValue v;
  v.type = kPLPrefInt32;
  v.i32 = value;
  return Set(domain, key, std::move(v));
}

QVStatus PLPrefsSetInt64(const char* domain, const char* key, int64_t value) {
  // A value that fits 32 bits is stored exactly as PLPrefsSetInt32 would store it.
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
    return PLPrefsSetInt32(domain, key, int32_t(value));
  PLPrefValue v;
  v.type = kPLPrefInt64;
  v.i64 = value;
  v.i32 = value < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return Set(domain, key, std::move(v));
}

QVStatus PLPrefsSetFloat32(const char* domain, const char* key, float value) {
  PLPrefValue v;
  v.type = kPLPrefFloat32;
  v.f32 = value;
  return Set(domain, key, std::move(v));
}

QVStatus PLPrefsSetString(const char* domain, const char* key, const std::string& value) {
  PLPrefValue v;
  v.type = kPLPrefString;
  // The text is cut at its first NUL and then cleaned. For example, "ab\0cd" gives "ab". Set's
  // size check applies to the cleaned text, which stray bytes can lengthen.
  v.text = PLPlistCleanText(value.substr(0, value.find('\0')));
  return Set(domain, key, std::move(v));
}

QVStatus PLPrefsSetData(const char* domain, const char* key, const void* bytes, size_t length) {
  PLPrefValue v;
  v.type = kPLPrefData;
  // Null bytes with a non-zero length store empty data.
  if (length > kPLPrefMaxValueBytes) return kQVErrParam;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (p != nullptr) v.data.assign(p, p + length);
  return Set(domain, key, std::move(v));
}

QVStatus PLPrefsSetBool(const char* domain, const char* key, bool value) {
  PLPrefValue v;
  v.type = kPLPrefBool;
  v.boolean = value;
  return Set(domain, key, std::move(v));
}

void PLPrefsRemove(const char* domain, const char* key) {
  if (domain == nullptr || key == nullptr) return;
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  // A nullopt hides the file's value from reads, and SynchronizeLocked erases the key from the
  // file.
  s.domains[domain].pending[key] = std::nullopt;
}

namespace {

bool GetLocked(const char* domain, const char* key, PLPrefValue* out) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  Domain& d = Loaded(s, domain);
  auto p = d.pending.find(key);
  if (p != d.pending.end()) {
    // A pending removal reports the key as missing even when the file has it.
    if (!p->second) return false;
    if (out) *out = *p->second;
    return true;
  }
  auto v = d.values.find(key);
  if (v == d.values.end()) return false;
  if (out) *out = v->second;
  return true;
}

// Declared ahead so that PLPrefsSynchronize can call it before its definition.
QVStatus SynchronizeLocked(const char* domain);

}  // namespace

bool PLPrefsGetValue(const char* domain, const char* key, PLPrefValue* out) {
  if (domain == nullptr || key == nullptr) return false;
  bool found = GetLocked(domain, key, out);
  // Called after GetLocked has released the lock.
  ShowReports();
  return found;
}

bool PLPrefsGetInt32(const char* domain, const char* key, int32_t* out) {
  PLPrefValue v;
  if (!PLPrefsGetValue(domain, key, &v)) return false;
  int32_t r;
  switch (v.type) {
    case kPLPrefInt32:
    case kPLPrefInt64: r = v.i32; break;  // a 64-bit value clamped
    case kPLPrefBool: r = v.boolean ? 1 : 0; break;
    case kPLPrefFloat32:
      // NaN gives 0 and out-of-range values are clamped; everything else truncates toward zero, so
      // -2.7 gives -2. 2147483647.0f rounds to 2^31.
      if (std::isnan(v.f32)) r = 0;
      else if (v.f32 >= 2147483647.0f) r = std::numeric_limits<int32_t>::max();
      else if (v.f32 <= -2147483648.0f) r = std::numeric_limits<int32_t>::min();
      else r = int32_t(v.f32);
      break;
    // Strings and data are not converted.
    default: return false;
  }
  if (out) *out = r;
  return true;
}

bool PLPrefsGetInt64(const char* domain, const char* key, int64_t* out) {
  PLPrefValue v;
  if (!PLPrefsGetValue(domain, key, &v)) return false;
  int64_t r;
  switch (v.type) {
    case kPLPrefInt32: r = v.i32; break;
    case kPLPrefInt64: r = v.i64; break;
    case kPLPrefBool: r = v.boolean ? 1 : 0; break;
    // Floats are not converted to 64-bit integers.
    default: return false;
  }
  if (out) *out = r;
  return true;
}

bool PLPrefsGetFloat32(const char* domain, const char* key, float* out) {
  PLPrefValue v;
  if (!PLPrefsGetValue(domain, key, &v)) return false;
  float r;
  switch (v.type) {
    case kPLPrefFloat32: r = v.f32; break;
    case kPLPrefInt32: r = float(v.i32); break;
    // Large 64-bit values may round to the nearest float.
    case kPLPrefInt64: r = float(v.i64); break;
    case kPLPrefBool: r = v.boolean ? 1.0f : 0.0f; break;
    default: return false;
  }
  if (out) *out = r;
  return true;
}

bool PLPrefsGetString(const char* domain, const char* key, std::string* out) {
  PLPrefValue v;
  if (!PLPrefsGetValue(domain, key, &v) || v.type != kPLPrefString) return false;
  if (out) *out = v.text;
  return true;
}

bool PLPrefsGetData(const char* domain, const char* key, std::vector<uint8_t>* out) {
  PLPrefValue v;
  if (!PLPrefsGetValue(domain, key, &v) || v.type != kPLPrefData) return false;
  // Moves the data out of the local copy.
  if (out) *out = std::move(v.data);
  return true;
}

bool PLPrefsGetBool(const char* domain, const char* key, bool* out) {
  PLPrefValue v;
  if (!PLPrefsGetValue(domain, key, &v)) return false;
  bool r;
  switch (v.type) {
    case kPLPrefBool: r = v.boolean; break;
    case kPLPrefInt32: r = v.i32 != 0; break;
    case kPLPrefInt64: r = v.i64 != 0; break;
    // Floats, strings and data are not converted.
    default: return false;
  }
  if (out) *out = r;
  return true;
}

QVStatus PLPrefsSynchronize(const char* domain) {
  if (domain == nullptr) return kQVErrParam;
  QVStatus st = SynchronizeLocked(domain);
  ShowReports();
  return st;
}

namespace {

QVStatus SynchronizeLocked(const char* domain) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  Domain& d = s.domains[domain];
  // The folder is created only when there are changes to write. With no folder and nothing
  // pending, the domain reads as empty.
  std::string folder = FolderPath(!d.pending.empty());
  if (folder.empty()) {
    if (!d.pending.empty()) return kQVErrFileNotFound;
    d.values.clear();  // no folder, no file: an empty domain
    d.loaded = true;
    return kQVNoErr;
  }
  std::string path = folder + "/" + FileName(domain);
  FileLock lock(path);
  // With nothing pending, a lock that cannot be taken still lets the file be read, unlocked.
  if (!lock.held() && !d.pending.empty()) return PLStatusFromErrno(errno);
  if (lock.held()) PLRemoveLeftReplacements(path.c_str());
  PLPrefDictionary merged;
  LoadFile(path, &merged);
  QVStatus st = kQVNoErr;
  if (!d.pending.empty()) {
    // Pending changes win over whatever is on disk, key by key.
    for (const auto& [key, change] : d.pending) {
      if (change)
        merged[key] = *change;
      else
        merged.erase(key);
    }
    std::string text = PLPlistWrite(merged);
    // Never write a file that the next read would refuse.
    st = text.size() > kPLPrefMaxFileBytes ? kQVErrParam : PLReplaceFileContents(path.c_str(), text.data(), text.size());
    if (st != kQVNoErr) {
      PLLogWrite("prefs", ("could not write " + path).c_str());
      d.values = merged;  // this process still sees its changes; they stay pending
      d.loaded = true;
      return st;
    }
    d.pending.clear();
    // The file is read back so that values match the disk exactly; a read-back that fails sets the
    // file aside.
    LoadFile(path, &merged);  // read back what is now on disk
  }
  d.values = std::move(merged);
  d.loaded = true;
  return st;
}

}  // namespace

void PLPrefsDiscard(const char* domain) {
  if (domain == nullptr) return;
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  // Drops the cached values along with any unwritten changes; the next read loads the file again.
  s.domains.erase(domain);
}
