// A fresh controls record is a fresh set of controls: nothing bound, no edit
// open, no tables or counts carried over, and the central update in place
// as the service every edit reprocesses through.
#include "app/controls/controls_context.h"

#include <gtest/gtest.h>

#include "app/controls/input_linearization.h"
#include "app/state/folder_context.h"
#include "core/frame_buffer.h"
#include "tests/app/controls/input_linearization_record.h"

namespace {

void NoUpdate() {}

TEST(ControlsContext, AFreshRecordForgetsTheControlsAndStartsWithTheCentralUpdate) {
  UIDisposeContexts();
  const VFServices start = VFGetServices();
  ASSERT_NE(start.updatePreview, nullptr) << "a fresh set of controls reprocesses through the central update";
  EXPECT_EQ(start.updatePreview, VFStartServices().updatePreview);

  // Leave state behind: a bound control, an open edit, a service, a built
  // linearization table.
  auto* bound = reinterpret_cast<TKControl*>(uintptr_t(0x1000));
  const uint32_t offset = 4 * 12;
  VFRegisterControl(ControlsCtx().bound.settingsControls, offset, bound);
  ControlsCtx().bound.editFieldOpen = true;
  VFGetServices().updatePreview = NoUpdate;
  FBFrameStruct* frame = nullptr;
  ASSERT_EQ(FBCreateRGBFrameBuffer(1, 1, &frame, kFBPixFormatPlanarFloat), kQVNoErr);
  const InputLinearization square = ActiveInputLinRecord(2, 0, 255, 2.0f);
  ApplyInputLinearization(frame, &square);
  ASSERT_EQ(VFControlAtOffset(offset), bound);
  ASSERT_FLOAT_EQ(InputLinearizationLookup(0.5f), 0.25f);
  ASSERT_EQ(InputLinearizationBuildCount(), 1u);

  UIDisposeContexts();
  EXPECT_EQ(VFControlAtOffset(offset), nullptr);
  EXPECT_FALSE(ControlsCtx().bound.editFieldOpen);
  EXPECT_EQ(ControlsCtx().bound.activeEditSlider, nullptr);
  EXPECT_EQ(VFGetServices().updatePreview, start.updatePreview);
  EXPECT_FLOAT_EQ(InputLinearizationLookup(0.5f), 0.5f) << "no table until the new record builds one";
  EXPECT_EQ(InputLinearizationBuildCount(), 0u);
  ApplyInputLinearization(frame, &square);
  EXPECT_EQ(InputLinearizationBuildCount(), 1u) << "the fresh record builds its own table";
  EXPECT_FLOAT_EQ(InputLinearizationLookup(0.5f), 0.25f);
  FBDisposeFrameBuffer(frame);
  UIDisposeContexts();
}

}  // namespace
