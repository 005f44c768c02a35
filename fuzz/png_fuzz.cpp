// The stand-in host's PNG frames: the bytes as a frame file (every chunk's
// CRC made right first, so that mutations reach the decoding), its header
// checked and the whole image read; the two must agree on the size, and the
// image written again reads back sample for sample.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/standin_host/sh_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FZPngWithGoodCrcs(data, size);
  const std::string path = FZWriteScratchFile("frame.png", bytes.data(), bytes.size());
  int32_t width = 0, height = 0;
  std::string error;
  if (!SHCheckPNG(path, &width, &height, &error)) return 0;
  SHImage image;
  if (SHReadPNG(path, &image, &error)) {
    if (image.width != width || image.height != height ||
        image.samples.size() != size_t(image.width) * size_t(image.height) * 4)
      __builtin_trap();
    const std::string again = FZScratchFolder() + "/again.png";
    SHImage back;
    if (!SHWritePNG(again, image, &error) || !SHReadPNG(again, &back, &error) || back.width != image.width ||
        back.height != image.height || back.bits != image.bits || back.samples != image.samples)
      __builtin_trap();
  }
  return 0;
}
