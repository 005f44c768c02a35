// Whole-file reading and replacing.
#include "platform/file_contents.h"
#include "platform/file_contents_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_ref.h"

namespace {

QVStatus WriteAll(int fd, const char* bytes, size_t length, int* err) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : EIO;
      return PLStatusFromErrno(*err);
    }
    done += size_t(n);
  }
  return kQVNoErr;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int PLOpenRegularFile(const char* path, QVStatus* status) {
  QVStatus ignored;
  if (!status) status = &ignored;
  if (!path || !*path) {
    *status = kQVErrParam;
    return -1;
  }
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *status = errno == EACCES || errno == EPERM ? kQVErrPermission
              : errno == ENOENT                 ? kQVErrFileNotFound
                                                : PLStatusFromErrno(errno);
    return -1;
  }
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || flags < 0) {
    *status = PLStatusFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *status = kQVErrNotAFile;
  } else if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *status = PLStatusFromErrno(errno);
  } else {
    *status = kQVNoErr;
    return fd;
  }
  close(fd);
  return -1;
}

QVStatus PLCheckRegularFile(const char* path) {
  QVStatus status = kQVNoErr;
  const int fd = PLOpenRegularFile(path, &status);
  if (fd >= 0) close(fd);
  return status;
}

const char* PLReadFailureReason(QVStatus status) {
  static constexpr struct {
    int32_t status;
    const char* text;
  } kReasons[] = {
      {kQVErrFileNotFound, "no such file"},
      {kQVErrNotAFile, "not a regular file (a folder, named pipe, device or socket)"},
      {kQVErrPermission, "permission denied"},
      {kQVErrIO, "an input/output error"},
      {kQVErrMemory, "not enough memory"},
      {kQVErrParam, "the file is too large"},
  };
  for (const auto& r : kReasons)
    if (r.status == status) return r.text;
  return "the file could not be read";
}

std::string PLReadFailureText(const char* path, QVStatus status) {
  return std::string("Cannot open \"") + (path ? path : "") + "\": " + PLReadFailureReason(status) + " (error " +
         std::to_string(int32_t(status)) + ")";
}

QVStatus PLReadFileContents(const char* path, size_t maxBytes, std::string* out) {
  if (!path || !out) return kQVErrParam;
  out->clear();
  QVStatus status = kQVNoErr;
  const int fd = PLOpenRegularFile(path, &status);
  if (fd < 0) return status;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    status = PLStatusFromErrno(errno);
  } else if (uint64_t(st.st_size) > maxBytes) {
    status = kQVErrParam;
  } else {
    out->resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
      ssize_t n = read(fd, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) status = PLStatusFromErrno(errno);
      if (n <= 0) break;
      done += size_t(n);
    }
    out->resize(done);  // a file that shrank while read is taken as it was read
  }
  close(fd);
  if (status != kQVNoErr) out->clear();
  return status;
}

namespace {

// The mark a temporary file carries from the moment it is made: an extended
// attribute holding the name of the file it will replace.
constexpr const char* kMarkAttribute = "user.velmora.replaces";

std::string LeafOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the file a temporary file's name says it replaces: the part
// between our prefix and ".tmp-" followed by six letters or digits; empty
// when the name is not made as PLBeginReplacement makes them.
std::string ReplacedNameOf(const std::string& name) {
  const size_t prefix = std::char_traits<char>::length(kPLTempFilePrefix);
  const size_t mark = std::char_traits<char>::length(kPLTempFileMark);
  if (name.size() < prefix + 1 + mark + 6 || name.compare(0, prefix, kPLTempFilePrefix) != 0 ||
      name.compare(name.size() - 6 - mark, mark, kPLTempFileMark) != 0)
    return {};
  for (size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return {};
  return name.substr(prefix, name.size() - prefix - mark - 6);
}

}  // namespace

unsigned PLFileCreationMask() {
  // The kernel reports the mask without changing it; setting it to read it
  // back would race with every thread that makes a file meanwhile.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return mask & 0777;
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  const mode_t mask = umask(022);
  umask(mask);
  return unsigned(mask) & 0777;
}

QVStatus PLBeginReplacement(const char* path, unsigned mode, PLReplacement* r) {
  if (!path || !*path || !r) return kQVErrParam;
  r->path = path;
  const std::string leaf = LeafOf(r->path);
  if (leaf.empty()) return kQVErrParam;
  r->temp = FolderOf(r->path) + "/" + kPLTempFilePrefix + leaf + kPLTempFileMark + "XXXXXX";
  r->mode = mode;
  r->fd = mkostemp(r->temp.data(), O_CLOEXEC);
  if (r->fd < 0) {
    r->temp.clear();
    return PLStatusFromErrno(errno);
  }
  // Held until the file is renamed or removed, and let go by the system
  // when the writer dies.
  flock(r->fd, LOCK_EX);
  // The mark that lets a later clean-up prove the file is one of ours. A
  // file system without extended attributes takes none: such a file, left
  // by a killed writer, is never removed.
  fsetxattr(r->fd, kMarkAttribute, leaf.data(), leaf.size(), 0);
  return kQVNoErr;
}

QVStatus PLBeginReplacementIn(int folder, const char* path, unsigned mode, PLReplacement* r) {
  if (folder < 0 || !path || !*path || !r) return kQVErrParam;
  r->path = path;
  const std::string leaf = LeafOf(r->path);
  if (leaf.empty() || leaf == "." || leaf == "..") return kQVErrParam;
  r->mode = mode;
  r->folder = folder;
  // mkostemp's names, made by name within the folder.
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return PLStatusFromErrno(errno);
    std::string name = std::string(kPLTempFilePrefix) + leaf + kPLTempFileMark;
    for (unsigned char c : random) name += kLetters[c % (sizeof kLetters - 1)];
    r->fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (r->fd >= 0) {
      r->temp = FolderOf(r->path) + "/" + name;
      flock(r->fd, LOCK_EX);
      fsetxattr(r->fd, kMarkAttribute, leaf.data(), leaf.size(), 0);
      return kQVNoErr;
    }
    if (errno != EEXIST) break;
  }
  const int why = errno;
  r->folder = -1;
  errno = why;
  return PLStatusFromErrno(why);
}

void PLAbandonReplacement(PLReplacement* r) {
  if (!r) return;
  if (r->fd >= 0) close(r->fd);
  if (!r->temp.empty() && r->folder >= 0) unlinkat(r->folder, LeafOf(r->temp).c_str(), 0);
  else if (!r->temp.empty()) unlink(r->temp.c_str());
  r->fd = -1;
  r->temp.clear();
}

namespace {
void (*gBeforeRename)(const PLReplacement*) = nullptr;
}  // namespace

void PLSetBeforeRenameHook(void (*hook)(const PLReplacement*)) { gBeforeRename = hook; }

QVStatus PLCommitReplacement(PLReplacement* r) {
  if (!r || r->fd < 0) return kQVErrParam;
  QVStatus st = kQVNoErr;
  // The mode asked for, less what the user's file-creation mask takes away,
  // as open() would give a file it made.
  if (fchmod(r->fd, mode_t(r->mode & ~PLFileCreationMask() & 07777)) != 0) st = PLStatusFromErrno(errno);
  if (st == kQVNoErr && fsync(r->fd) != 0) st = PLStatusFromErrno(errno);
  if (st == kQVNoErr && gBeforeRename) gBeforeRename(r);
  if (st == kQVNoErr &&
      (r->folder >= 0 ? renameat(r->folder, LeafOf(r->temp).c_str(), r->folder, LeafOf(r->path).c_str())
                      : rename(r->temp.c_str(), r->path.c_str())) != 0)
    st = PLStatusFromErrno(errno);
  // The mark is for files left behind, so it stays until the rename: a writer
  // killed before it leaves a temporary the next run knows as its own. The
  // finished file does not carry it (one killed between the rename and this
  // keeps a mark no clean-up looks at: only temporaries' names are looked at).
  if (st == kQVNoErr) fremovexattr(r->fd, kMarkAttribute);
  if (st != kQVNoErr) {
    const int why = errno;  // kept for the caller's message
    PLAbandonReplacement(r);
    errno = why;
    return st;
  }
  const int fd = r->fd;
  r->fd = -1;
  r->temp.clear();
  if (close(fd) != 0) return PLStatusFromErrno(errno);
  if (r->folder >= 0) {
    fsync(r->folder);
    return kQVNoErr;
  }
  int dir = open(FolderOf(r->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return kQVNoErr;
}

namespace {

// Removes the folder's temporary file of that name when it is provably one
// a writer of ours left: a regular file (a link is never ours), owned by
// this user, carrying the mark that names the file it was to replace, and
// held by no live writer. Anything else of the name is left as it is.
void RemoveIfLeft(const std::string& folder, const std::string& name, const std::string& replaced) {
  const std::string temp = folder + "/" + name;
  const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  char mark[NAME_MAX + 1];
  const ssize_t marked = fgetxattr(fd, kMarkAttribute, mark, sizeof mark);
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && marked >= 0 &&
      replaced.compare(0, std::string::npos, mark, size_t(marked)) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the file looked at, not another put under its name meanwhile.
    struct stat now;
    if (lstat(temp.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) unlink(temp.c_str());
  }
  close(fd);
}

// Calls `take` with each name in the folder.
template <class Take>
void EachName(const std::string& folder, Take take) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : names) take(name);
}

}  // namespace

void PLRemoveLeftReplacements(const char* path) {
  if (!path || !*path) return;
  const std::string file = path;
  const std::string folder = FolderOf(file);
  const std::string leaf = LeafOf(file);
  EachName(folder, [&](const std::string& name) {
    if (!leaf.empty() && ReplacedNameOf(name) == leaf) RemoveIfLeft(folder, name, leaf);
  });
}

void PLRemoveLeftReplacementsIn(const char* folder) {
  if (!folder || !*folder) return;
  const std::string where = folder;
  EachName(where, [&](const std::string& name) {
    const std::string replaced = ReplacedNameOf(name);
    if (!replaced.empty()) RemoveIfLeft(where, name, replaced);
  });
}

QVStatus PLReplaceFileContents(const char* path, const void* bytes, size_t length, unsigned mode) {
  int err = 0;
  return PLReplaceFileContentsReportingErrno(path, bytes, length, mode, &err);
}

QVStatus PLReplaceFileContentsReportingErrno(const char* path, const void* bytes, size_t length, unsigned mode,
                                             int* err) {
  return PLReplaceFileContentsIn(-1, path, bytes, length, mode, err);
}

QVStatus PLReplaceFileContentsIn(int folder, const char* path, const void* bytes, size_t length, unsigned mode,
                                 int* err) {
  *err = 0;
  if (!path || !*path || (!bytes && length)) {
    *err = EINVAL;
    return kQVErrParam;
  }
  PLReplacement r;
  QVStatus st = folder >= 0 ? PLBeginReplacementIn(folder, path, mode, &r) : PLBeginReplacement(path, mode, &r);
  if (st == kQVNoErr) {
    st = WriteAll(r.fd, static_cast<const char*>(bytes), length, err);
    if (st != kQVNoErr) {
      PLAbandonReplacement(&r);
      return st;
    }
    st = PLCommitReplacement(&r);
  }
  if (st != kQVNoErr) *err = errno;
  return st;
}
