// How velmora-host names a file it could not read or write: "<path>:
// <reason>", the system's words for a failed call, ours for what it refuses
// itself and for a full disk.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_contents.h"

// The reason of a failed call by its error number: "disk full" for a disk
// (or quota) with no space left, the system's words otherwise.
inline std::string SHErrnoReason(int err) {
  return err == ENOSPC || err == EDQUOT ? "disk full" : std::strerror(err);
}

// For a status of PLOpenRegularFile or PLReadFileContents, with errno as
// the failed call left it.
inline std::string SHReadFailureText(const std::string& path, QVStatus status) {
  const bool ours = status == kQVErrNotAFile || status == kQVErrParam;
  return path + ": " + (ours ? std::string(PLReadFailureReason(status)) : SHErrnoReason(errno));
}
