#include "platform/private_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

QVStatus PLPrivateFolder(std::string* path, std::string* reason) {
  std::string base = runtimeBase();
  std::string name = "velmora";
  if (base.empty()) {
    QVFileRef temp;
    if (PLFindFolder(kPLFolderTemporary, true, &temp) != kQVNoErr) {
      if (reason) *reason = "the temporary folder can't be found or made";
      return kQVErrIO;
    }
    base = temp.path;
    name += "-" + std::to_string(unsigned(::geteuid()));
  }
  const std::string folder = base + "/" + name;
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
