// Large blocks mapped on their own in whole huge pages: filling one takes a
// few page faults instead of one for every 4 KiB. A pool keeps a few blocks
// given back for the next ones of the same size, which need no clearing by
// the system before they are written.
#pragma once

#include <cstddef>
#include <mutex>

constexpr size_t kPLHugePageBytes = size_t(2) << 20;
constexpr size_t kPLMappedPoolMax = 8;

// Blocks given back, up to `capacity` (at most kPLMappedPoolMax) of them.
struct PLMappedPool {
  explicit PLMappedPool(size_t keep) : capacity(keep < kPLMappedPoolMax ? keep : kPLMappedPoolMax) {}
  std::mutex lock;
  const size_t capacity;
  size_t count = 0;
  void* block[kPLMappedPoolMax] = {};
  size_t mapped[kPLMappedPoolMax] = {};
};

// Blocks of this size and above are mapped on their own; smaller ones come
// from malloc, where whole huge pages would hold far more than they need.
constexpr size_t kPLMappedBlockMinBytes = size_t(4) << 20;

// `bytes` rounded up to whole huge pages (0 for 0); the caller makes sure
// the rounding cannot overflow.
inline size_t PLHugePageRound(size_t bytes) { return (bytes + kPLHugePageBytes - 1) / kPLHugePageBytes * kPLHugePageBytes; }
// The bytes a block for `bytes` holds: that many from malloc below
// kPLMappedBlockMinBytes, else the whole huge pages mapped for it.
inline size_t PLBlockHeldBytes(size_t bytes) { return bytes < kPLMappedBlockMinBytes ? bytes : PLHugePageRound(bytes); }
// New pages of `mapped` bytes marked for huge pages (a system without them
// ignores the request); null when the memory cannot be had.
void* PLMapBlock(size_t mapped);
void PLUnmapBlock(void* block, size_t mapped);
// A block of `mapped` bytes: one the pool keeps, else new pages.
void* PLMappedPoolTake(PLMappedPool& pool, size_t mapped);
// Gives a block back: the pool keeps it while it has room, else it is unmapped.
void PLMappedPoolGive(PLMappedPool& pool, void* block, size_t mapped);

// A block for `bytes`: from malloc below kPLMappedBlockMinBytes (*mapped
// 0), else whole huge pages (*mapped their bytes), taken through `pool`
// when one is given. Null, *mapped 0, for 0 bytes or when the memory cannot
// be had.
void* PLTakeBlock(PLMappedPool* pool, size_t bytes, size_t* mapped);
// Gives back a block PLTakeBlock gave, with the same pool and *mapped.
void PLGiveBlock(PLMappedPool* pool, void* block, size_t mapped);
