// The infill job: lays clips off to tape. It assembles one playback movie
// from leader segments of test patterns and the clips, with linear
// timecode as its sound, plays it out through a video output device and
// has the tape deck record it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/deck_control.h"
#include "media/media_file.h"
#include "media/test_pattern.h"

// The output device record.
struct QVInfillDevice {
  uint8_t enabled;
  uint32_t kind;                 // the video output's subtype; 0 none
  uint32_t width, height;        // the device's picture
  int64_t leaderFrames[3];       // studio bars, multiburst and sweep segments (0: left out)
};

// A movie of one held picture in the folder (the render folder, else the
// documents folder when folder is null), named "ZrnInfillTemp<n>.mov" with a
// unique number: one PNG frame lasting count frames at the rate given. Its
// path goes into outPath. 0, 1006, 1005 or 1029.
QVMediaErr QVMediaBuildInfillMovie(const char* folder, const TestPatternImage* pattern, int32_t rateNumerator,
                                   int32_t rateDenominator, int64_t count, char* outPath, size_t outSize);

// Assembles the playback movie at path (mode 0600 when private, else 0666
// less the file-creation mask): the device's leader segments, then
// every clip, as MJPEG at the device's size and the first clip's rate, with
// linear timecode as its sound running from the first clip's start
// timecode (the leader counts up to it). 0, 1006 for bad arguments, 1001
// when a clip cannot be read, 1029 when the movie cannot be written.
QVMediaErr QVMediaAssembleInfill(QVMediaFileRef** clips, uint32_t clipCount, const QVInfillDevice* device,
                                 const char* path, bool privateFiles = false);

// The whole job: assembles the playback movie in the temporary folder,
// opens the video output the device record names in the display mode of
// its picture size and begins it, tells the deck to record, plays the
// movie's frames out to the output at the movie's rate, tells the deck to
// hold still, and removes the movie. A record that is not enabled or names
// no registered output gives 1023 and nothing happens; an output that will
// not open 1022, has no mode of that size 1024, will not begin 1025 (the
// deck is then not told to record); the deck's own failures as
// DeckStartRecord and DeckSendStill give them (a deck that will not record
// gets no frames played).
//
// The playback movie and its timecode sound are written in the user's
// private folder (private_folder.h), mode 0600, under a name drawn at
// random, and removed at the end. When they cannot be, *reason (when given)
// names the path and what went wrong.
QVMediaErr QVMediaRunInfill(QVMediaFileRef** clips, uint32_t clipCount, const QVInfillDevice* device,
                            const DeckConnection* deck, uint32_t flags, std::string* reason = nullptr);
