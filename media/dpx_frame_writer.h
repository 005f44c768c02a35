// One DPX file per output frame: the header information made from the
// frame, its source reference and the job's settings, then the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame_buffer.h"
#include "media/dpx_header.h"
#include "media/media_file.h"

struct QVDPXWriteSettings {
  DPXWriteParams pixels;
  char projectName[200];
  char rights[200];
  // Without a source reference, a clip's rate (frames per second) and the
  // timecode of its frame 0 at clipTimecodeRate100 (rate x 100), which
  // each frame's number counts on from; a rate of 0 leaves them out.
  float clipRate = 0;
  int32_t clipTimecodeRate100 = 0;
  uint8_t clipTimecodeDrop = 0;
  int64_t clipTimecodeStart = 0;
};

// nameFormat holds one integer conversion (such as "shot_%07lld.dpx") that
// receives the frame number, which is also the file's frame position. The
// timecode is the source's for its current frame; a source without one
// counts the frame number from 00:00:00:00 at its rate (24 without a
// rate). The source may be null (no source date; the rate and timecode
// are then the settings' clip timing, when they give one).
// The result of DPXCreateFile; kQVErrParam for a name format with other
// than one integer conversion.
// With `folderFd` (a descriptor of `folder`) the file is made by name
// within that folder.
QVStatus QVMediaWriteDPXFrame(int64_t frameNumber, QVMediaFileRef* source, const FBFrameStruct* frame,
                              const char* folder, const char* nameFormat, const QVDPXWriteSettings* settings,
                              int folderFd = -1);

// The local time as "2026-12-11T14:05:09+01", the zone "+hh" when whole
// hours from UTC, else "+hhmm" ("-0330").
void DPXFormatDateTime(int64_t unixSeconds, char* out, size_t size);
void DPXTimeZoneDesignator(long offsetSeconds, char* out, size_t size);
// "hh:mm:ss:ff" (any separators) to BCD, hour tens in bits 28-31; 0 when
// the text is not a timecode. Above 30 frames a second the frame digits
// hold the frame's pair and the pair flag marks the odd frame.
uint32_t DPXTimecodeToBCD(const char* text, double frameRate = 0);
// True when the text is such a timecode.
bool DPXIsTimecodeText(const char* text);
