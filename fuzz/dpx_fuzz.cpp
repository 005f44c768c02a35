// DPX files: the header, then the image read from memory and from the file
// (through the block reader) and through the media library's open path; the
// reads must agree. The straight read into a planar float frame, where it
// takes the picture, must give the floats the transfer makes of the 16-bit
// read.
#include <cstring>
#include <vector>

#include "core/pixel_transfer.h"
#include "fuzz/film_frame_open.h"
#include "fuzz/fuzz_support.h"
#include "media/dpx_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DPXHeaderInfo info;
  if (DPXParseHeaderInfo(data, size, &info) != kQVNoErr) return 0;
  std::vector<uint16_t> fromBytes(size_t(info.width) * info.height * 4, 0), fromFile(fromBytes.size(), 0);
  const QVStatus a = DPXDecodeImage(data, size, fromBytes.data(), info.width * 8, info.width, info.height);
  const std::string path = FZWriteScratchFile("frame.dpx", data, size);
  const QVStatus b = DPXReadImage(path.c_str(), fromFile.data(), info.width * 8, info.width, info.height, 16, false);
  if (a != b || fromBytes != fromFile) __builtin_trap();
  FBFrameStruct *straight = nullptr, *twoStep = nullptr;
  if (FBCreateRGBFrameBuffer(info.width, info.height, &straight, kFBPixFormatPlanarFloat) != kQVNoErr ||
      FBCreateRGBFrameBuffer(info.width, info.height, &twoStep, kFBPixFormatPlanarFloat) != kQVNoErr) {
    FBDisposeFrameBuffer(straight);
    return 0;
  }
  if (DPXDecodeImagePlanarFloat(data, size, straight) == kQVNoErr) {
    if (a != kQVNoErr) __builtin_trap();
    FBTransferPixToFBFrameSSE(fromBytes.data(), info.width * 8, 0, kFBPixFormat16ARGB, twoStep);
    if (std::memcmp(straight->baseAddr, twoStep->baseAddr, size_t(straight->planeBytes) * 4) != 0) __builtin_trap();
  }
  FBDisposeFrameBuffer(straight);
  FBDisposeFrameBuffer(twoStep);
  FZCheckFilmFrameOpens(path, b == kQVNoErr, info.width, info.height, fromFile);
  return 0;
}
