// Frame delivery and the process-wide frame cache: the current frame of a
// media reference loaded by its kind, converted into a caller's frame buffer
// (at the buffer's size and pixel format) or drawn into plain 8-bit pixels,
// and recently delivered frames kept by reference, frame, format and
// geometry, bounded by a frame count and by memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame_buffer.h"
#include "media/media_file.h"

constexpr uint32_t kQVFrameCacheDefaultLimit = 2048;
// Bytes the cache may allocate in all (entries and pixel copies).
constexpr uint64_t kQVFrameCacheMemoryCap = 0x40000000;
// Bytes one entry counts besides its pixels.
constexpr uint32_t kQVFrameCacheEntryBytes = 616;

// Loads the reference's current frame into its pixel store by kind: a movie
// frame decoded at the decode size, a sequence frame read from its own file
// (1013 when that file is missing), a single still keeps what was read at
// opening.
QVMediaErr QVMediaLoadFrame(QVMediaFileRef* ref);
// The current frame at the buffer's size and format (formats 203, 'BGRA'
// and 32): from the cache when it holds it, else loaded, converted and
// cached. 1002 for an invalid or audio-only reference, 1006 for a null
// buffer, 1017 when the reference's lock is not had within 500 ms, 1005
// when a conversion buffer cannot be made.
QVMediaErr QVMediaFetchFrame(QVMediaFileRef* ref, FBFrameStruct* frame);
// Why the reference's last frame load failed, as "path: reason" (the
// frame's own file for a sequence, the movie's for a movie frame); empty
// when the last load succeeded. 1002 for an invalid reference, 1006 for no
// buffer.
QVMediaErr QVMediaGetFrameFailure(QVMediaFileRef* ref, char* buffer, size_t length);
// The current frame scaled onto width x height opaque 8-bit pixels, four
// bytes each in the order blue, green, red, alpha (a picture's own order),
// rows rowBytes apart. 1002 for an invalid or audio-only reference, 1006
// for no pixels, a size not above 0 or rows shorter than the width.
QVMediaErr QVMediaDrawFrameToPixels(QVMediaFileRef* ref, uint8_t* pixels, int32_t width, int32_t height,
                                    int32_t rowBytes);

void QVFrameCacheInitialize();
uint32_t QVFrameCacheGetLimit();
// The limit for frames of this buffer's byte size: a quarter of physical
// memory (at most 1 GiB) divided by the frame's bytes. 1011 for null.
QVMediaErr QVFrameCacheSetLimitForFrameSize(const FBFrameStruct* frame);
// As above with the physical memory given (tests).
QVMediaErr QVFrameCacheSetLimitForMemory(const FBFrameStruct* frame, uint64_t physicalMemory);
// The limit for frames the cache keeps in heldBytes each (a DPX frame of
// 10-bit words is kept as its words, a third of its float frame's bytes or
// less), from the physical memory given. 1006 for 0 bytes.
QVMediaErr QVFrameCacheSetLimitForHeldBytes(uint64_t heldBytes, uint64_t physicalMemory);
// The machine's physical memory in bytes (0 when it cannot be had).
uint64_t QVPhysicalMemory();
// Stores a copy of the buffer as the reference's current frame. 0 or 1005.
QVMediaErr QVFrameCacheInsert(QVMediaFileRef* ref, const FBFrameStruct* frame);
// Inserts unless the reference is not cacheable.
QVMediaErr QVFrameCacheAddFrame(QVMediaFileRef* ref, const FBFrameStruct* frame);
// Stores a DPX frame's 10-bit words, just decoded into `frame`, as the
// reference's current frame for buffers like it: a fetch decodes them, the
// same bits in a quarter of the memory. 0 or 1005.
struct DPXTenBitWords;
QVMediaErr QVFrameCacheInsertWords(QVMediaFileRef* ref, const FBFrameStruct* frame, DPXTenBitWords&& words);
// Inserts the words unless the reference is not cacheable.
QVMediaErr QVFrameCacheAddWords(QVMediaFileRef* ref, const FBFrameStruct* frame, DPXTenBitWords&& words);
// True when the current frame is held with pixels for a buffer of exactly
// this format, size, row bytes and byte size.
bool QVFrameCacheContains(QVMediaFileRef* ref, const FBFrameStruct* frame);
// True on a hit: pixels copied into the buffer, the entry made the most
// recent, the frame's per-frame block restored into the reference. An entry
// whose geometry differs from the buffer's in any way is a miss.
bool QVFrameCacheFetch(QVMediaFileRef* ref, FBFrameStruct* frame);
// Frees every entry and sets the limit back to 2,048.
void QVFrameCacheFlush();

// What the cache holds now.
struct QVFrameCacheStats {
  uint32_t entries;
  uint32_t limit;
  uint64_t bytes;  // entries and pixel copies allocated
};
QVFrameCacheStats QVFrameCacheGetStats();
// Whether frame `frameNumber` of the reference is held (any geometry).
bool QVFrameCacheHoldsFrame(const QVMediaFileRef* ref, int64_t frameNumber);
