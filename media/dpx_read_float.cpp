// Reading the common DPX picture, one element of filled 10-bit RGB words,
// straight into a planar float frame.
//
// The two-step way scales each code to a 16-bit value (full scale 32768)
// and the frame transfer turns that into a float. Both steps depend on the
// code alone, so a table of the 1,024 floats, made by running both steps on
// every code, gives the same bits in one look-up. The fourth plane, luma, is
// worked out from the three floats by the same expression the transfer uses.
// Row bands are read and decoded in parallel over the task pool.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/pixel_convert.h"
#include "core/pixel_transfer.h"
#include "core/task_pool.h"
#include "media/byte_source.h"
#include "media/dpx_header.h"
#include "media/dpx_internal.h"
#include "platform/mapped_blocks.h"

using namespace dpxio;

namespace {

constexpr uint32_t kCodes = 1024;


void DecodeRow(const uint8_t* row, bool bigEndian, const float* table, uint32_t width, float* r, float* g, float* b,
               float* y) {
  for (uint32_t x = 0; x < width; ++x, row += 4) {
    const uint32_t w = Field32(row, bigEndian);
    const float fr = table[w >> 22], fg = table[(w >> 12) & 0x3FF], fb = table[(w >> 2) & 0x3FF];
    r[x] = fr;
    g[x] = fg;
    b[x] = fb;
    y[x] = fbpix::luma(fr, fg, fb);
  }
}

// One frame's rows over the parts: read from the file and decoded, or
// decoded from words read earlier.
struct BandWork {
  const MediaByteSource* source;  // null: `words` holds every row already
  uint64_t dataOffset;
  uint32_t width, height;
  uint64_t stride, rowBytes;  // from one row to the next; one row's words
  bool bigEndian;
  uint8_t* words;  // every row: read into (with a source) or decoded from; null: each band reads its own
  const float* table;
  FBFrameStruct* frame;
  std::atomic<bool> failed{false};
};

void DecodeBand(void* context, uint32_t part, uint32_t parts) {
  BandWork& w = *static_cast<BandWork*>(context);
  const VLMPPartItems rows = VLMPPartOf(int32_t(w.height), part, parts);
  if (rows.end <= rows.first) return;
  // The band's rows in one read (with the padding between them).
  const size_t bytes = size_t(w.stride) * size_t(rows.end - rows.first - 1) + size_t(w.rowBytes);
  std::unique_ptr<uint8_t[]> own;
  uint8_t* data = w.words ? w.words + size_t(rows.first) * w.stride : nullptr;
  if (!data) {
    // Read over whole: not cleared first.
    own.reset(new (std::nothrow) uint8_t[bytes]);
    data = own.get();
  }
  if (!data || (w.source && !w.source->ReadAt(w.dataOffset + uint64_t(rows.first) * w.stride, data, bytes))) {
    w.failed.store(true);
    return;
  }
  FBFrameStruct& f = *w.frame;
  for (int32_t y = rows.first; y < rows.end; ++y) {
    uint8_t* base = f.baseAddr + size_t(y) * f.rowBytes;
    DecodeRow(data + size_t(y - rows.first) * w.stride, w.bigEndian, w.table, w.width,
              reinterpret_cast<float*>(base), reinterpret_cast<float*>(base + f.planeBytes),
              reinterpret_cast<float*>(base + 2 * size_t(f.planeBytes)),
              reinterpret_cast<float*>(base + 3 * size_t(f.planeBytes)));
  }
}

bool PlanarFrame(const FBFrameStruct* f) {
  return f && f->baseAddr && f->pixelFormat == kFBPixFormatPlanarFloat && f->planeCount >= 4 &&
         f->rowBytes >= uint64_t(f->width) * 4 && f->planeBytes >= uint64_t(f->rowBytes) * f->height;
}

QVStatus Decode(const uint8_t* head, const MediaByteSource& source, FBFrameStruct* frame, DPXTenBitWords* keep) {
  if (!PlanarFrame(frame)) return kQVErrParam;
  Layout layout;
  if (QVStatus err = ParseDPXLayout(head, source.size, &layout)) return err;
  if (layout.width != frame->width || layout.height != frame->height) return kQVErrParam;
  const Element& el = layout.elements[0];
  if (layout.elementCount != 1 || el.samplesPerPixel == 0 || el.descriptor != 50 || el.bits != 10 ||
      el.packing != 1 || el.rowBytes < uint64_t(layout.width) * 4)
    return kDPXErrUnsupported;
  float table[kCodes];
  TenBitFloatTable(el.low, el.high, table);
  const uint64_t stride = el.rowBytes + el.eolPadding;
  BandWork work{&source, el.dataOffset, layout.width, layout.height, stride, el.rowBytes, layout.bigEndian,
                nullptr, table, frame};
  DPXTenBitWords words;
  if (keep) {
    words.size = size_t(stride) * size_t(layout.height - 1) + size_t(el.rowBytes);
    words.bytes = DPXNewWordBlock(words.size);
    if (!words.bytes) return kQVErrMemory;
    work.words = words.bytes.get();
  }
  VLMPRunParts(DecodeBand, &work, gNumProcessors, &gVLMPMaster);
  if (work.failed.load()) return kDPXErrBadFile;
  if (keep) {
    words.width = layout.width;
    words.height = layout.height;
    words.stride = stride;
    words.rowBytes = el.rowBytes;
    words.lowCode = el.low;
    words.highCode = el.high;
    words.bigEndian = layout.bigEndian;
    *keep = std::move(words);
  }
  return kQVNoErr;
}

}  // namespace

void dpxio::TenBitFloatTable(uint32_t lowCode, uint32_t highCode, float table[1024]) {
  SampleScale scale;
  scale.Prepare(10, lowCode, highCode);
  // Every code as one 16-bit A, R, G, B pixel, through the frame transfer.
  std::vector<uint16_t> pixels(size_t(kCodes) * 4);
  for (uint32_t c = 0; c < kCodes; ++c) {
    const uint16_t v = scale(c);
    pixels[size_t(c) * 4] = 32768;
    pixels[size_t(c) * 4 + 1] = pixels[size_t(c) * 4 + 2] = pixels[size_t(c) * 4 + 3] = v;
  }
  FBFrameStruct* f = nullptr;
  if (FBCreateRGBFrameBuffer(kCodes, 1, &f, kFBPixFormatPlanarFloat) == kQVNoErr && f) {
    FBTransferPixToFBFrameSSE(pixels.data(), kCodes * 8, 0, kFBPixFormat16ARGB, f);
    std::memcpy(table, f->baseAddr, sizeof(float) * kCodes);
    FBDisposeFrameBuffer(f);
    return;
  }
  // No memory for the frame: the transfer's own expression, code by code.
  for (uint32_t c = 0; c < kCodes; ++c) {
    const float v = float(scale(c)) * 3.0517578e-5f;
    table[c] = v < 1.0f ? v : 1.0f;
  }
}

QVStatus DPXReadImagePlanarFloat(const char* path, FBFrameStruct* frame, DPXTenBitWords* words) {
  if (!path) return kQVErrParam;
  uint8_t head[kDPXHead.bytes];
  MediaByteSource source;
  int fd = -1;
  if (QVStatus err = ReadFileHead(path, head, kDPXHead, kDPXErrBadFile, &fd, &source.size))
    return err;
  source.fd = fd;
  const QVStatus status = Decode(head, source, frame, words);
  ::close(fd);
  return status;
}

namespace {

// Blocks given back, kept for the next frames' words: a block mapped afresh
// must be cleared by the system before it is read into, a kept one need not.
PLMappedPool& KeptBlocks() {
  static PLMappedPool* kept = new PLMappedPool(2);  // never destroyed: blocks may go back at exit
  return *kept;
}

std::atomic<uint64_t> gWordBlocksMade{0};

DPXWordBlock Made(DPXWordBlock block) {
  if (block) gWordBlocksMade.fetch_add(1, std::memory_order_relaxed);
  return block;
}

}  // namespace

void DPXWordBlockUnmap::operator()(uint8_t* block) const { PLGiveBlock(&KeptBlocks(), block, mapped); }

DPXWordBlock DPXNewWordBlock(size_t size) {
  size_t mapped = 0;
  auto* block = static_cast<uint8_t*>(PLTakeBlock(&KeptBlocks(), size, &mapped));
  return Made(DPXWordBlock(block, DPXWordBlockUnmap{mapped}));
}

uint64_t DPXWordBlocksMade() { return gWordBlocksMade.load(std::memory_order_relaxed); }

QVStatus DPXDecodeTenBitWords(const DPXTenBitWords& words, FBFrameStruct* frame) {
  if (!PlanarFrame(frame) || !words.bytes || words.width != frame->width || words.height != frame->height ||
      words.height == 0 || words.rowBytes < uint64_t(words.width) * 4 ||
      words.size < size_t(words.stride) * size_t(words.height - 1) + size_t(words.rowBytes))
    return kQVErrParam;
  float table[kCodes];
  TenBitFloatTable(words.lowCode, words.highCode, table);
  BandWork work{nullptr, 0, words.width, words.height, words.stride, words.rowBytes, words.bigEndian,
                words.bytes.get(), table, frame};
  VLMPRunParts(DecodeBand, &work, gNumProcessors, &gVLMPMaster);
  return kQVNoErr;
}

QVStatus DPXDecodeImagePlanarFloat(const uint8_t* bytes, size_t size, FBFrameStruct* frame) {
  if (!bytes) return kQVErrParam;
  std::vector<uint8_t> head;
  if (!CopyHead(bytes, size, kDPXHead, &head)) return kDPXErrBadFile;
  MediaByteSource source;
  source.bytes = bytes;
  source.size = size;
  return Decode(head.data(), source, frame, nullptr);
}
