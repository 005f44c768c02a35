#include "platform/host/host_handles.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/mapped_blocks.h"

struct HIHandleBlock {
  uint64_t size;
  std::atomic<int32_t> locks;
  void* data;   // 16-byte aligned, within block
  void* block;  // as allocated
  size_t mapped;  // bytes mapped at block for a frame-sized block, 0 for one from calloc
};

namespace {

std::atomic<int64_t> live{0};

// Frame-sized blocks are mapped on their own, in whole huge pages; up to
// eight given back are kept for the next block of the same size.
PLMappedPool& kept() {
  static PLMappedPool& k = *new PLMappedPool(8);  // never destroyed: blocks may be given back during exit
  return k;
}

void freeBlock(HIHandleBlock* h) {
  if (h->mapped) {
    PLMappedPoolGive(kept(), h->block, h->mapped);
  } else {
    std::free(h->block);
  }
}

constexpr uint64_t kMaxHandleSize = uint64_t(1) << 40;

// Zeroed memory for size bytes, its start aligned to 16 bytes. calloc
// clears only what the system does not hand out cleared already, so a large
// block costs no pass of its own over memory. A size the address space
// cannot count with the alignment's slack is refused: cut to a 32-bit
// build's size_t it would give a small block under a large handle size.
bool allocateZeroed(uint64_t size, void** data, void** block) {
  *data = *block = nullptr;
  if (size == 0) return true;
  if (size > uint64_t(SIZE_MAX) - 15) return false;
  *block = std::calloc(1, size_t(size) + 15);
  if (!*block) return false;
  *data = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(*block) + 15) & ~uintptr_t(15));
  return true;
}

}  // namespace

HIHandle HINewHandle(uint64_t size) {
  if (size > kMaxHandleSize) return nullptr;
  auto* h = new (std::nothrow) HIHandleBlock{size, {0}, nullptr, nullptr, 0};
  if (!h) return nullptr;
  if (!allocateZeroed(size, &h->data, &h->block)) {
    delete h;
    return nullptr;
  }
  live.fetch_add(1);
  return h;
}

HIHandle HINewHandleUncleared(uint64_t size) {
  if (size < kPLHugePageBytes || size > kMaxHandleSize || size > uint64_t(SIZE_MAX) - kPLHugePageBytes)
    return HINewHandle(size);
  const size_t mapped = PLHugePageRound(size_t(size));
  auto* h = new (std::nothrow) HIHandleBlock{size, {0}, nullptr, nullptr, mapped};
  if (!h) return nullptr;
  h->block = h->data = PLMappedPoolTake(kept(), mapped);
  if (!h->block) {
    delete h;
    return nullptr;
  }
  live.fetch_add(1);
  return h;
}

void HIDisposeHandle(HIHandle handle) {
  if (!handle) return;
  freeBlock(handle);
  delete handle;
  live.fetch_sub(1);
}

void* HILockHandle(HIHandle handle) {
  if (!handle) return nullptr;
  handle->locks++;
  return handle->data;
}

void HIUnlockHandle(HIHandle handle) {
  if (!handle) return;
  int32_t n = handle->locks.load();
  while (n > 0 && !handle->locks.compare_exchange_weak(n, n - 1)) {
  }
}

uint64_t HIGetHandleSize(HIHandle handle) { return handle ? handle->size : 0; }

HIError HISetHandleSize(HIHandle handle, uint64_t size) {
  if (!handle) return kHIErrBadCallbackParam;
  if (size == handle->size) return kHINoErr;
  if (handle->locks > 0 || size > kMaxHandleSize) return kHIErrBadCallbackParam;
  void *data = nullptr, *block = nullptr;
  if (!allocateZeroed(size, &data, &block)) return kHIErrOutOfMemory;
  if (handle->data && data) std::memcpy(data, handle->data, size < handle->size ? size : handle->size);
  freeBlock(handle);
  handle->data = data;
  handle->block = block;
  handle->mapped = 0;
  handle->size = size;
  return kHINoErr;
}

int64_t HILiveHandleCount() { return live.load(); }
