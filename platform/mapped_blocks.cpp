/*
 * Large blocks are private anonymous mappings rounded up to whole huge pages, smaller ones come
 * from malloc, and a pool recycles mapped blocks of exactly matching length. PLTakeBlock and
 * PLGiveBlock pair up: the *mapped length one returns must come back to the other, where 0 means
 * malloc.
 */
#include "platform/mapped_blocks.h"

#include <sys/mman.h>

#include <cstdlib>

void* PLMapBlock(size_t mapped) {
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, mapped, MADV_HUGEPAGE);
#endif
  return block;
}

void PLUnmapBlock(void* block, size_t mapped) {
  if (block) munmap(block, mapped);
}

void* PLMappedPoolTake(PLMappedPool& pool, size_t mapped) {
  {
    std::lock_guard<std::mutex> g(pool.lock);
    for (size_t i = 0; i < pool.count; ++i) {
      if (pool.mapped[i] != mapped) continue;
      void* block = pool.block[i];
      --pool.count;
      // The last entry fills the hole, so pool order is not kept.
      pool.block[i] = pool.block[pool.count];
      pool.mapped[i] = pool.mapped[pool.count];
      return block;
    }
  }
  // Mapped outside the lock, so other threads are not held during the system call.
  return PLMapBlock(mapped);
}

void PLMappedPoolGive(PLMappedPool& pool, void* block, size_t mapped) {
  {
    std::lock_guard<std::mutex> g(pool.lock);
    if (pool.count < pool.capacity) {
      pool.block[pool.count] = block;
      pool.mapped[pool.count] = mapped;
      ++pool.count;
      return;
    }
  }
  PLUnmapBlock(block, mapped);
}

void* PLTakeBlock(PLMappedPool* pool, size_t bytes, size_t* mapped) {
  *mapped = 0;
  if (bytes == 0) return nullptr;
  if (bytes < kPLMappedBlockMinBytes) return std::malloc(bytes);
  // For example, 5 MiB becomes 6 MiB, which is three 2 MiB pages.
  const size_t length = PLHugePageRound(bytes);
  void* block = pool ? PLMappedPoolTake(*pool, length) : PLMapBlock(length);
  if (block) *mapped = length;
  return block;
}

void PLGiveBlock(PLMappedPool* pool, void* block, size_t mapped) {
  if (!block) return;
  // A mapped length of 0 marks a block from malloc.
  if (!mapped)
    std::free(block);
  else if (pool)
    PLMappedPoolGive(*pool, block, mapped);
  else
    PLUnmapBlock(block, mapped);
}
