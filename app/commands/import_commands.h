// File > Import Media: an image, a numbered run of images or a movie chosen
// in an open panel becomes the frame to correct.
#pragma once

#include <cstdint>

#include "platform/fourcc.h"
#include "platform/status.h"

struct TKControl;

// 'FIim' a single image, 'FIsq' an image sequence (the numbered run of
// frames the chosen file belongs to), 'FImv' a movie.
constexpr uint32_t kAppCmdImportImage = QVFourCC("FIim");
constexpr uint32_t kAppCmdImportSequence = QVFourCC("FIsq");
constexpr uint32_t kAppCmdImportMovie = QVFourCC("FImv");

// The open panel of the command's kind, then the chosen file loaded as the
// source: its clip stays open for the transport bars and File > Export
// renders it. A file that cannot be read is told to the user, naming it and
// why; a cancelled panel changes nothing. Returns the panel's or the
// loader's status.
QVStatus ImportMediaCommand(uint32_t command);
