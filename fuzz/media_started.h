// The media library as the targets that read media use it: started once for
// the program, with alerts quiet.
#pragma once

#include "fuzz/fuzz_support.h"
#include "media/media_file.h"

// Starts the library at the first call; the program stops (a fault of the
// target, not of a reader) when it cannot be started.
inline void FZStartMedia() {
  static const bool started = [] {
    FZQuietAlerts();
    return QVMediaInitialize() == QVMediaErr_NoErr;
  }();
  if (!started) __builtin_trap();
}
