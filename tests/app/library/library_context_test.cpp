// A fresh library record is a fresh library: no reference chart measured, the
// chart commands reading pictures from files again, no save hook or open
// media left over, and new item IDs still coming.
#include "app/library/library_context.h"

#include <gtest/gtest.h>

#include "app/library/reference_images.h"
#include "app/state/folder_context.h"

namespace {

QVStatus NoImport(TKImage** out) {
  *out = nullptr;
  return kQVErrParam;
}

void NoSave(const VL_SettingsStruct*) {}

TEST(LibraryContext, AFreshRecordForgetsTheLibraryAndReadsChartsFromFilesAgain) {
  UIDisposeContexts();
  const ChartImageHooks files = ChartImages();
  ASSERT_NE(files.importImage, nullptr) << "a fresh library imports chart pictures through the panel";
  ASSERT_NE(files.loadImage, nullptr);
  EXPECT_EQ(files.importImage, ChartFileImages().importImage);
  EXPECT_EQ(files.loadImage, ChartFileImages().loadImage);

  ChartImages().importImage = NoImport;
  ChartReferenceLevels().red[0] = 255;
  SetGallerySavePresetProc(NoSave);
  EXPECT_NE(GalleryNewID(), 0u);

  UIDisposeContexts();
  EXPECT_EQ(ChartImages().importImage, files.importImage);
  EXPECT_EQ(ChartImages().loadImage, files.loadImage);
  EXPECT_EQ(ChartReferenceLevels().red[0], 0);
  EXPECT_EQ(LibraryCtx().gallery.savePreset, nullptr);
  EXPECT_EQ(SourceMedia(), nullptr);
  EXPECT_NE(GalleryNewID(), 0u) << "the fresh record makes its own source of IDs";
  UIDisposeContexts();
}

}  // namespace
