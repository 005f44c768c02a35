// Host memory: the handle callbacks, under the configured allocation cap, and
// the handle helpers the rest of the host uses.
#include <cstring>

#include "tools/standin_host/driver/sh_call.h"

namespace {

// Over the cap it returns null, the same answer as a failed allocation; the other callbacks below
// pass straight through.
HIHandle newHandle(uint64_t size) { return SHAllocationAllowed(size) ? HINewHandle(size) : nullptr; }
void disposeHandle(HIHandle h) { HIDisposeHandle(h); }
void* lockHandle(HIHandle h) { return HILockHandle(h); }
void unlockHandle(HIHandle h) { HIUnlockHandle(h); }
uint64_t handleSize(HIHandle h) { return HIGetHandleSize(h); }
HIError setHandleSize(HIHandle h, uint64_t size) { return HISetHandleSize(h, size); }

}  // namespace

// With no active host there is no cap; a size equal to max_allocation is still allowed.
bool SHAllocationAllowed(uint64_t size) {
  SHHost* host = gSHActiveHost.load();
  return !host || size <= host->config.max_allocation;
}

// When not offered, all six are set to null, clearing any functions set earlier.
void SHSetHandleCallbacks(HIUtilityCallbacks* utils, bool offered) {
  utils->new_handle = offered ? newHandle : nullptr;
  utils->dispose_handle = offered ? disposeHandle : nullptr;
  utils->lock_handle = offered ? lockHandle : nullptr;
  utils->unlock_handle = offered ? unlockHandle : nullptr;
  utils->get_handle_size = offered ? handleSize : nullptr;
  utils->set_handle_size = offered ? setHandleSize : nullptr;
}

// A null source or a failed allocation gives null; this allocation goes straight to HINewHandle
// and is not checked against the cap.
HIHandle SHCopyHandle(HIHandle source) {
  if (!source) return nullptr;
  uint64_t size = HIGetHandleSize(source);
  HIHandle copy = HINewHandle(size);
  if (!copy) return nullptr;
  if (size) std::memcpy(HILockHandle(copy), HILockHandle(source), size);
  HIUnlockHandle(source);
  HIUnlockHandle(copy);
  return copy;
}

// An empty handle gives an empty vector without being locked.
std::vector<uint8_t> SHHandleBytes(HIHandle handle) {
  std::vector<uint8_t> bytes(HIGetHandleSize(handle));
  if (!bytes.empty()) {
    std::memcpy(bytes.data(), HILockHandle(handle), bytes.size());
    HIUnlockHandle(handle);
  }
  return bytes;
}

// Returns null when allocation fails; with size zero nothing is copied, so data is not read.
HIHandle SHHandleFromBytes(const void* data, size_t size) {
  HIHandle h = HINewHandle(size);
  if (h && size) {
    std::memcpy(HILockHandle(h), data, size);
    HIUnlockHandle(h);
  }
  return h;
}
