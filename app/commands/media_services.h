// Puts the media library behind the application: its start at start-up, the
// task pool's media job, the image panes' media clips (position, stepping,
// playback with prefetching, reloading) and saving the result as a
// reference image.
#pragma once

#include <cstdint>

#include "platform/status.h"

void MediaInstallServices();

// Loads the file's first frame as the frame to correct (a clip stays open
// for its transport bars) or as the reference image, and gives the panes
// that show it the clip. 0 or the loader's status. The source is opened in
// the media library's openMode: 0 finds the numbered run of frames a still
// belongs to, kQVMediaOpenSingleImage takes the one file.
QVStatus MediaLoadSourceFile(const char* path, uint8_t openMode = 0);
QVStatus MediaLoadReferenceFile(const char* path);
