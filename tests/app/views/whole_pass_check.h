// Whether the result frame is what the whole pass makes of the source frame
// with the working record: the check on a drag's steps processed from values
// kept at its start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "app/state/view_state.h"
#include "app/views/central_update.h"
#include "core/frame_buffer.h"

inline bool ResultIsTheWholePass() {
  FBFrameStruct* whole = nullptr;
  if (FBCreateRGBFrameBuffer(gSourceFrame->width, gSourceFrame->height, &whole, kFBPixFormatPlanarFloat)) return false;
  EXPECT_EQ(kQVNoErr, ProcessFrameWithSettings(gSourceFrame, whole, &gUISettings));
  const bool same = std::memcmp(whole->baseAddr, gResultFrame->baseAddr, size_t(whole->planeBytes) * 4) == 0;
  FBDisposeFrameBuffer(whole);
  return same;
}
