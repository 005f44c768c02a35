// How velmora-host names a file it could not read: "<path>: <reason>", the
// system's words for a failed call, ours for what it refuses itself.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_contents.h"

// For a status of PLOpenRegularFile or PLReadFileContents, with errno as
// the failed call left it.
inline std::string SHReadFailureText(const std::string& path, QVStatus status) {
  const bool ours = status == kQVErrNotAFile || status == kQVErrParam;
  return path + ": " + (ours ? PLReadFailureReason(status) : std::strerror(errno));
}
