// The process-wide frame cache: a list of entries from the most recently
// used (head) to the least (tail). An entry is found by reference, frame
// number, pixel format, width, height, row bytes and byte size, so a copy is
// only ever handed to a buffer exactly like the one it came from. New
// entries are made while the count is below the frame limit and the bytes
// allocated stay within 1 GiB; after that the entry farthest (by frame
// number) from the inserting reference's current frame is reused.
#include "media/frame_cache.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "media/dpx_header.h"
#include "media/media_internal.h"
#include "platform/mapped_blocks.h"

namespace {

struct Entry {
  Entry* next = nullptr;      // towards older
  Entry* previous = nullptr;  // towards newer
  const QVMediaFileRef* ref = nullptr;
  int64_t frame = -1;
  uint32_t pixelFormat = 0;
  uint32_t width = 0, height = 0;
  uint32_t rowBytes = 0;
  uint32_t planeCount = 0;
  uint64_t byteSize = 0;   // the buffer's bytes the entry is for; 0 once its copy is freed
  uint64_t heldBytes = 0;  // bytes of the copy held
  uint8_t perFrame[sizeof(QVMediaFileRef::perFrame)] = {};
  // The copy: the buffer's own bytes, or a DPX frame's 10-bit words, which
  // a fetch decodes (a quarter of the floats' memory to fill). A fetch
  // decodes the words after letting go of the cache, sharing them so that
  // they outlive the entry until it is done.
  uint8_t* pixels = nullptr;
  size_t mapped = 0;  // bytes mapped for the pixels on their own; 0 when they came from malloc
  std::shared_ptr<const DPXTenBitWords> words;
};

struct Cache {
  std::mutex lock;
  Entry* head = nullptr;
  Entry* tail = nullptr;
  uint32_t count = 0;
  uint64_t bytes = 0;
  uint32_t limit = kQVFrameCacheDefaultLimit;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

uint64_t FrameBytes(const FBFrameStruct* f) { return uint64_t(f->planeCount) * f->height * f->rowBytes; }

bool Matches(const Entry* e, const QVMediaFileRef* ref, int64_t frame, const FBFrameStruct* f) {
  return e->ref == ref && e->frame == frame && e->pixelFormat == f->pixelFormat && e->width == f->width &&
         e->height == f->height && e->rowBytes == f->rowBytes && e->planeCount == f->planeCount &&
         e->byteSize == FrameBytes(f);
}

Entry* Find(Cache& c, const QVMediaFileRef* ref, int64_t frame, const FBFrameStruct* f) {
  for (Entry* e = c.head; e; e = e->next)
    if (Matches(e, ref, frame, f)) return e;
  return nullptr;
}

void Unlink(Cache& c, Entry* e) {
  if (e->previous) e->previous->next = e->next;
  else c.head = e->next;
  if (e->next) e->next->previous = e->previous;
  else c.tail = e->previous;
  e->next = e->previous = nullptr;
}

void PushHead(Cache& c, Entry* e) {
  e->previous = nullptr;
  e->next = c.head;
  if (c.head) c.head->previous = e;
  c.head = e;
  if (!c.tail) c.tail = e;
}

void MoveToHead(Cache& c, Entry* e) {
  if (c.head == e) return;
  Unlink(c, e);
  PushHead(c, e);
}

bool Holds(const Entry* e) { return e->pixels || e->words; }

void FreePixels(Cache& c, Entry* e) {
  if (!Holds(e)) return;
  PLGiveBlock(nullptr, e->pixels, e->mapped);
  e->pixels = nullptr;
  e->mapped = 0;
  e->words.reset();
  c.bytes -= e->heldBytes;
  e->heldBytes = 0;
  e->byteSize = 0;
}

// The entry farthest from `current`: the tail is the first candidate, and
// walking from the head a later entry replaces it only when strictly farther.
Entry* FarthestEntry(Cache& c, int64_t current) {
  Entry* victim = c.tail;
  auto distance = [current](const Entry* e) {
    const int64_t d = e->frame - current;
    return d < 0 ? uint64_t(0) - uint64_t(d) : uint64_t(d);
  };
  for (Entry* e = c.head; e; e = e->next)
    if (distance(e) > distance(victim)) victim = e;
  return victim;
}

int64_t CurrentFrame(const QVMediaFileRef* ref) { return ref->currentFrame < 0 ? 0 : ref->currentFrame; }

uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

}  // namespace

void QVFrameCacheInitialize() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.limit = kQVFrameCacheDefaultLimit;
}

uint32_t QVFrameCacheGetLimit() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.limit;
}

QVMediaErr QVFrameCacheSetLimitForMemory(const FBFrameStruct* frame, uint64_t physicalMemory) {
  if (!frame || FrameBytes(frame) == 0) return QVMediaErr_InvalidFrameBuffer;
  return QVFrameCacheSetLimitForHeldBytes(FrameBytes(frame), physicalMemory);
}

uint64_t QVPhysicalMemory() { return PhysicalMemory(); }

QVMediaErr QVFrameCacheSetLimitForHeldBytes(uint64_t frameBytes, uint64_t physicalMemory) {
  if (frameBytes == 0) return QVMediaErr_ParameterError;
  const uint64_t budget = physicalMemory >= (uint64_t(4) << 30) ? kQVFrameCacheMemoryCap : physicalMemory / 4;
  const uint64_t limit = budget / frameBytes;
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.limit = uint32_t(limit > 0xFFFFFFFFu ? 0xFFFFFFFFu : limit);
  return QVMediaErr_NoErr;
}

QVMediaErr QVFrameCacheSetLimitForFrameSize(const FBFrameStruct* frame) {
  return QVFrameCacheSetLimitForMemory(frame, PhysicalMemory());
}

namespace {

// The entry a new copy of `held` bytes goes into: a new one while the cache
// may grow, else the one farthest from the current frame. Its old copy is
// freed unless it is a buffer copy of the same size and `reuse` is asked,
// and the oldest copies until the new one fits under the cap. Null when no
// room can be had.
Entry* EntryFor(Cache& c, int64_t current, uint64_t held, bool reuse) {
  Entry* e = nullptr;
  if (c.count < c.limit && c.bytes + kQVFrameCacheEntryBytes + held <= kQVFrameCacheMemoryCap) {
    e = new (std::nothrow) Entry();
    if (!e) return nullptr;
    c.bytes += kQVFrameCacheEntryBytes;
    PushHead(c, e);
    ++c.count;
  } else {
    if (!c.tail) return nullptr;  // a frame larger than the whole cap
    // The cache is as large as it may grow: it stays at this count.
    c.limit = c.count;
    e = FarthestEntry(c, current);
    MoveToHead(c, e);
  }
  if (reuse && e->pixels && e->heldBytes == held) return e;
  FreePixels(c, e);
  // Reusing an entry must not take the cache past its cap: free the oldest
  // copies until the new one fits.
  for (Entry* old = c.tail; old && c.bytes + held > kQVFrameCacheMemoryCap; old = old->previous)
    if (old != e) FreePixels(c, old);
  if (c.bytes + held <= kQVFrameCacheMemoryCap) return e;
  e->ref = nullptr;
  e->frame = -1;
  return nullptr;
}

// The entry now stands for the reference's current frame in buffers like `frame`.
void Describe(Entry* e, QVMediaFileRef* ref, int64_t current, const FBFrameStruct* frame) {
  e->ref = ref;
  e->frame = current;
  e->pixelFormat = frame->pixelFormat;
  e->width = frame->width;
  e->height = frame->height;
  e->rowBytes = frame->rowBytes;
  e->planeCount = frame->planeCount;
  e->byteSize = FrameBytes(frame);
  std::memcpy(e->perFrame, &ref->perFrame, sizeof e->perFrame);
}

// Stores a copy of `held` bytes as the reference's current frame in buffers
// like `frame`, unless one is held: `store` puts it into the entry (false
// when it cannot).
template <class Store>
QVMediaErr InsertCopy(QVMediaFileRef* ref, const FBFrameStruct* frame, uint64_t held, bool reuse, Store store) {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  const int64_t current = CurrentFrame(ref);
  if (Entry* e = Find(c, ref, current, frame)) {
    MoveToHead(c, e);
    return QVMediaErr_NoErr;
  }
  Entry* e = EntryFor(c, current, held, reuse);
  if (!e) return QVMediaErr_InsufficientMemory;
  if (!store(c, e)) {
    e->ref = nullptr;
    e->frame = -1;
    return QVMediaErr_InsufficientMemory;
  }
  Describe(e, ref, current, frame);
  return QVMediaErr_NoErr;
}

}  // namespace

QVMediaErr QVFrameCacheInsert(QVMediaFileRef* ref, const FBFrameStruct* frame) {
  if (!ref || !frame || !frame->baseAddr) return QVMediaErr_ParameterError;
  const uint64_t needed = FrameBytes(frame);
  // A large copy is mapped on its own, asking for huge pages: filling the
  // cache then takes a few page faults a frame instead of one for every
  // 4 KiB, which costs more than reading and converting the frame. The copy
  // counts what its block holds: whole huge pages when mapped.
  const uint64_t held = PLBlockHeldBytes(size_t(needed));
  return InsertCopy(ref, frame, held, true, [&](Cache& c, Entry* e) {
    if (!e->pixels) {
      e->pixels = static_cast<uint8_t*>(PLTakeBlock(nullptr, needed, &e->mapped));
      if (!e->pixels) return false;
      e->heldBytes = held;
      c.bytes += held;
    }
    std::memcpy(e->pixels, frame->baseAddr, needed);
    return true;
  });
}

QVMediaErr QVFrameCacheInsertWords(QVMediaFileRef* ref, const FBFrameStruct* frame, DPXTenBitWords&& words) {
  if (!ref || !frame || !words.bytes) return QVMediaErr_ParameterError;
  const uint64_t held = DPXWordBytesHeld(words);
  std::shared_ptr<const DPXTenBitWords> shared;
  try {
    shared = std::make_shared<const DPXTenBitWords>(std::move(words));
  } catch (const std::bad_alloc&) {
    return QVMediaErr_InsufficientMemory;
  }
  return InsertCopy(ref, frame, held, false, [&](Cache& c, Entry* e) {
    e->heldBytes = held;
    c.bytes += held;
    e->words = std::move(shared);
    return true;
  });
}

QVMediaErr QVFrameCacheAddWords(QVMediaFileRef* ref, const FBFrameStruct* frame, DPXTenBitWords&& words) {
  if (!ref || (ref->flags & kQVMediaNotCacheable)) return QVMediaErr_NoErr;
  return QVFrameCacheInsertWords(ref, frame, std::move(words));
}

QVMediaErr QVFrameCacheAddFrame(QVMediaFileRef* ref, const FBFrameStruct* frame) {
  if (!ref || (ref->flags & kQVMediaNotCacheable)) return QVMediaErr_NoErr;
  return QVFrameCacheInsert(ref, frame);
}

bool QVFrameCacheContains(QVMediaFileRef* ref, const FBFrameStruct* frame) {
  if (!ref || !frame || (ref->flags & kQVMediaNotCacheable)) return false;
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  const Entry* e = Find(c, ref, CurrentFrame(ref), frame);
  return e && Holds(e);
}

bool QVFrameCacheFetch(QVMediaFileRef* ref, FBFrameStruct* frame) {
  if (!ref || !frame || (ref->flags & kQVMediaNotCacheable)) return false;
  std::shared_ptr<const DPXTenBitWords> words;
  {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.lock);
    Entry* e = Find(c, ref, CurrentFrame(ref), frame);
    if (!e) return false;
    MoveToHead(c, e);
    std::memcpy(&ref->perFrame, e->perFrame, sizeof e->perFrame);
    if (e->pixels && frame->baseAddr) std::memcpy(frame->baseAddr, e->pixels, e->byteSize);
    words = e->words;
  }
  // Words kept for a buffer of this very geometry decode into it, with the
  // cache let go: the decode runs over the task pool, whose lock a media job
  // holds while its task waits for the cache, and the cache stays free for
  // other callers meanwhile.
  return !words || !frame->baseAddr || DPXDecodeTenBitWords(*words, frame) == kQVNoErr;
}

void QVFrameCacheFlush() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  for (Entry* e = c.head; e;) {
    Entry* next = e->next;
    PLGiveBlock(nullptr, e->pixels, e->mapped);
    delete e;
    e = next;
  }
  c.head = c.tail = nullptr;
  c.count = 0;
  c.bytes = 0;
  c.limit = kQVFrameCacheDefaultLimit;
}

QVFrameCacheStats QVFrameCacheGetStats() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  return {c.count, c.limit, c.bytes};
}

bool QVFrameCacheHoldsFrame(const QVMediaFileRef* ref, int64_t frameNumber) {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  for (const Entry* e = c.head; e; e = e->next)
    if (e->ref == ref && e->frame == frameNumber && Holds(e)) return true;
  return false;
}
