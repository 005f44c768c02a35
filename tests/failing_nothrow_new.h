// Allocations that fail on purpose: the non-throwing forms of operator new
// return null for a size inside the range set, so a test can reach the
// out-of-memory path of code that allocates with std::nothrow. Include this
// in exactly one file of a test program: it replaces those operators for the
// whole program.
#pragma once

#include <cstddef>
#include <new>

#include "tests/failing_nothrow_range.h"

// Otherwise the throwing forms allocate, so the usual delete releases the block.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (FailsOnPurpose(size)) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (FailsOnPurpose(size)) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
