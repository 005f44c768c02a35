// Reference images and chart pictures: the first byte picks the file's
// name (PNG, DPX, Cineon, TIFF, JPEG), the rest is the file, loaded as the
// reference picture the way the chart commands load theirs. A load that
// succeeds gives a picture and no reason; one that fails gives no picture
// and says why. A loaded picture is measured as a chart, which either
// fills the levels or leaves them as they were.
#include <cstring>
#include <string>

#include "app/library/chart_match.h"
#include "app/library/reference_images.h"
#include "fuzz/fuzz_support.h"
#include "media/media_file.h"
#include "platform/ui/ui_draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool started = QVMediaInitialize() == QVMediaErr_NoErr;
  if (!started) __builtin_trap();
  static const char* const kNames[5] = {"chart.png", "chart.dpx", "chart.cin", "chart.tif", "chart.jpg"};
  const std::string path = FZWriteScratchFile(kNames[data[0] % 5], data + 1, size - 1);
  TKImage* picture = nullptr;
  const QVStatus status = LoadImageFileFromPath(path.c_str(), &picture, nullptr, false, nullptr);
  if (status != kQVNoErr) {
    if (picture || LastImageLoadFailure()[0] == '\0') __builtin_trap();
    return 0;
  }
  if (!picture || LastImageLoadFailure()[0] != '\0' || TKImageWidth(picture) <= 0 || TKImageHeight(picture) <= 0)
    __builtin_trap();
  int32_t levels[3][kChartPatches];
  std::memset(levels, 0x5A, sizeof levels);
  int32_t before[3][kChartPatches];
  std::memcpy(before, levels, sizeof levels);
  const QVStatus measured = MeasureChartPatches(picture, levels[0], levels[1], levels[2]);
  if (measured != kQVNoErr && (std::memcmp(levels, before, sizeof levels) != 0 ||
                               (measured != kChartErrTooSmall && measured != kChartErrFlat)))
    __builtin_trap();
  TKImageDispose(picture);
  return 0;
}
