// A scope's backdrop (graticule, targets, labels) drawn once into a picture
// of its own and copied under every trace, redrawn only when something it
// shows changes; and the plain fills that scopes draw on. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_draw.h"

struct ScopeBackdrop {
  TKImage* image = nullptr;
  std::vector<int64_t> key;  // everything the picture depends on
  // With runs noted: row y's runs of drawn pixels are the column pairs
  // runs[2k], runs[2k + 1] (begin, end) for k from rowRuns[y] to
  // rowRuns[y + 1]; every other pixel is the background.
  bool sparse = false;
  uint32_t background = 0;
  std::vector<uint32_t> rowRuns;
  std::vector<int32_t> runs;
  ~ScopeBackdrop();
};

// Makes the backdrop width x height and remembers the key. True when it must
// be drawn afresh (new size or key, or first use); false when the picture
// already shows this key. On failure to make the picture, image is null.
bool ScopeBackdropPrepare(ScopeBackdrop* backdrop, int32_t width, int32_t height, std::vector<int64_t> key);

// Once the backdrop is drawn: notes, row by row, where it differs from one
// background value, so that copies write that value where it does not
// and copy only the rest. A backdrop that is mostly background then costs
// about what a fill costs: the backdrop's own rows are hardly read.
void ScopeBackdropNoteRuns(ScopeBackdrop* backdrop, uint32_t background);

// A copy of the backdrop into a target, prepared to run in parts: rows
// [first, end) of it by ScopeBackdropCopyRows, in any order on any thread.
struct ScopeBackdropCopyJob {
  const ScopeBackdrop* backdrop;
  const uint8_t* src;  // backdrop pixel at the first copied row and column
  uint8_t* dst;        // its place in the target
  size_t srcRowBytes, dstRowBytes;
  int32_t firstRow, firstColumn;  // in the backdrop
  int32_t columns, rows;
  // Stores only the blocks of pixels the target holds otherwise. A scope
  // redrawn over its own last picture then mostly reads: less memory
  // traffic than rewriting it, and reads share out over the processors
  // better than writes.
  bool onlyChanges = false;
};
// False (and nothing to do) when the backdrop falls outside the target.
bool ScopeBackdropPrepareCopy(const ScopeBackdrop* backdrop, TKImage* target, int32_t left, int32_t top,
                              ScopeBackdropCopyJob* job);
void ScopeBackdropCopyRows(const ScopeBackdropCopyJob& job, uint32_t first, uint32_t end);
// Rows a part of a copy takes at a time.
inline constexpr uint32_t kScopeBackdropRowRun = 32;
// Parts worth sharing the copy out to: one for a small copy, which then runs
// on the caller, up to the pool's processors for a large one.
uint32_t ScopeBackdropCopyParts(const ScopeBackdropCopyJob& job);

// Copies the backdrop with its top-left corner at (left, top) of the target,
// clipped to the target (storing only what changes when onlyChanges is set).
void ScopeBackdropCopy(const ScopeBackdrop* backdrop, TKImage* target, int32_t left, int32_t top,
                       bool onlyChanges = false);

// Sets every pixel of rect within the target to one value (32-bit words as
// the picture holds them: 0xFF000000 is opaque black), over the task pool
// when the rectangle is large.
void ScopeFillRect(TKImage* target, const TKRect& rect, uint32_t pixel);
inline constexpr uint32_t kScopeBlackPixel = 0xFF000000u;
