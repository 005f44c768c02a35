// The range of sizes whose non-throwing allocations fail on purpose, for the
// operators tests/failing_nothrow_new.h puts in one file of a test program;
// any other file of that program sets the range through this header.
#pragma once

#include <atomic>
#include <cstddef>

inline std::atomic<size_t> gFailNothrowFrom{0}, gFailNothrowTo{0};

// While alive, nothrow allocations of from..to bytes fail.
struct FailNothrowAllocations {
  FailNothrowAllocations(size_t from, size_t to) {
    gFailNothrowFrom = from;
    gFailNothrowTo = to;
  }
  ~FailNothrowAllocations() { gFailNothrowFrom = gFailNothrowTo = 0; }
};

inline bool FailsOnPurpose(size_t size) {
  return gFailNothrowTo != 0 && size >= gFailNothrowFrom && size <= gFailNothrowTo;
}
