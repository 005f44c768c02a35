#include "platform/private_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_ref.h"
#include "platform/folders.h"

namespace {

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// The runtime folder when it can be trusted: the user's own, closed to others.
std::string runtimeBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  return PLIsPrivateToUser(runtime, true, nullptr) ? std::string(runtime) : std::string();
}

}  // namespace

bool PLIsPrivateToUser(const char* path, bool folder, std::string* reason) {
  struct stat st {};
  if (::lstat(path, &st) != 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  const char* problem = nullptr;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    problem = S_ISLNK(st.st_mode) ? "it is a symbolic link" : folder ? "it is not a folder" : "it is not a plain file";
  else if (st.st_uid != ::geteuid())
    problem = "it belongs to another user";
  if (problem) {
    if (reason) *reason = problem;
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    if (reason) *reason = "other users may enter it (mode " + modeText(st.st_mode) + ")";
    return false;
  }
  return true;
}

namespace {

// The fixed name in the temporary folder: taken only when it is a private
// folder of this user, refused (and said) otherwise.
QVStatus fixedFolder(const std::string& folder, std::string* path, std::string* reason) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (reason) *reason = folder + ": " + std::strerror(errno);
    return kQVErrIO;
  }
  std::string why;
  if (!PLIsPrivateToUser(folder.c_str(), true, &why)) {
    if (reason) *reason = folder + ": " + why;
    return kQVErrParam;
  }
  if (path) *path = folder;
  return kQVNoErr;
}

// Whether names in `folder` can be made or replaced by this user alone: the
// folder is this user's and closed to writes by others, and every folder
// above it belongs to this user or the system and, when others may write
// in it, keeps their names apart (sticky), so none can be swapped.
bool ownChain(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 022) != 0)
    return false;
  std::string above = folder;
  while (above.size() > 1) {
    const size_t slash = above.rfind('/');
    above = slash == 0 ? "/" : above.substr(0, slash);
    if (::stat(above.c_str(), &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0)) return false;
    if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0) return false;
  }
  return true;
}

// The folder the link names, when the link is this user's.
std::string linkedFolder(const std::string& link) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) return {};
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0 || target[0] != '/') return {};
  return std::string(target, size_t(n));
}

// The folder named by the link in the user's own support folder, made anew
// when the link names none that is private. Processes of the user meet on
// it: the support folder is locked while the link is read and replaced.
QVStatus linkedPrivateFolder(const std::string& support, const std::string& temp, std::string* path,
                             std::string* reason) {
  const int lock = ::open(support.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Without the lock (a file system that has none) two first starts may
  // each make a folder; the link names the last one.
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const std::string link = support + "/" + kPLPrivateFolderLink;
  std::string folder = linkedFolder(link);
  QVStatus status = kQVNoErr;
  if (folder.empty() || !PLIsPrivateToUser(folder.c_str(), true, nullptr)) {
    std::string fresh = temp + "/velmora-" + std::to_string(unsigned(::geteuid())) + "-XXXXXX";
    if (!::mkdtemp(fresh.data())) {
      if (reason) *reason = temp + ": " + std::strerror(errno);
      status = kQVErrIO;
    } else {
      // Turned in one step: a reader sees the old link or the new one.
      const std::string made = link + "." + std::to_string(::getpid());
      ::unlink(made.c_str());
      if (::symlink(fresh.c_str(), made.c_str()) != 0 || ::rename(made.c_str(), link.c_str()) != 0) {
        if (reason) *reason = link + ": " + std::strerror(errno);
        ::unlink(made.c_str());
        ::rmdir(fresh.c_str());
        status = kQVErrIO;
      }
      folder = fresh;
    }
  }
  if (lock >= 0) ::close(lock);
  if (status == kQVNoErr && path) *path = folder;
  return status;
}

}  // namespace

QVStatus PLPrivateFolder(std::string* path, std::string* reason) {
  const std::string runtime = runtimeBase();
  if (!runtime.empty()) return fixedFolder(runtime + "/velmora", path, reason);
  QVFileRef temp;
  if (PLFindFolder(kPLFolderTemporary, true, &temp) != kQVNoErr) {
    if (reason) *reason = "the temporary folder can't be found or made";
    return kQVErrIO;
  }
  QVFileRef support;
  if (PLFindFolder(kPLFolderUserSupport, true, &support) == kQVNoErr && ownChain(support.path))
    return linkedPrivateFolder(support.path, temp.path, path, reason);
  return fixedFolder(std::string(temp.path) + "/velmora-" + std::to_string(unsigned(::geteuid())), path, reason);
}
