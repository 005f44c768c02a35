// QuickTime Image files: one picture in a movie codec's bytes, without a
// movie around it. Our own code reads the container; libavcodec decodes the
// picture.
//
// The file is a run of atoms, each a big-endian 32-bit size (counting its
// 8-byte head; 1: a 64-bit size follows the type; 0: up to the file's end)
// and a four-character type. Two matter:
//   'idsc'  the image description, big-endian:
//             0 description size u32 (from here to the end of its
//               extensions), 4 codec type (four characters), 8 six
//               reserved bytes and a data reference index u16, 16 version
//               u16, revision u16, vendor u32, 24 temporal and spatial
//               quality u32 each, 32 width u16, height u16, 36 resolutions
//               (16.16 fixed, two), 44 data size u32, 48 frame count u16,
//               50 codec name (32 bytes, a length byte first), 82 depth
//               u16, 84 colour table id i16; 86 bytes in all.
//             Depth 1 to 32 is bits a pixel; 33, 34, 36 and 40 are grey of
//             1, 2, 4 and 8 bits. With colour table id 0 and a colour depth
//             of 1 to 8 bits the colour table follows: seed u32, flags u16,
//             last index u16, then for each colour index u16 and red, green
//             and blue u16 (the high byte counts). Extension atoms
//             ('colr', 'fiel', 'avcC', ...) fill the rest.
//   'idat'  the picture's bytes as the codec wrote them.
// Other atoms ('iicc', the colour profile) are passed over.
//
// The codec type is looked up in libavformat's table of movie codec tags;
// pictures of 8 bits or fewer a pixel of a codec that draws indexes take
// their colours from the file's table (colour table id 0), a grey ramp
// (white first) for grey depths, white and black at 1 bit, or the system's
// standard table the id names (-1: the one of the picture's depth; see
// standard_colours.cpp).
#include "media/still_formats.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/ffmpeg_frames.h"
#include "media/picture_budget.h"
#include "media/standard_colours.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libswscale/swscale.h>
}

namespace media {

namespace {

constexpr size_t kDescriptionBytes = 86;
constexpr uint32_t kMaxSide = 32768;
constexpr int kMaxAtoms = 64;

struct Atom {
  const uint8_t* body;
  uint64_t size;
};

struct Found {
  Atom description{nullptr, 0};
  Atom data{nullptr, 0};
};

// The 'idsc' and 'idat' atoms of the file: 0, or the refusal's code.
QVMediaErr FindAtoms(const uint8_t* bytes, size_t size, Found* found, const char** why) {
  uint64_t at = 0;
  for (int count = 0; at < size; ++count) {
    if (count == kMaxAtoms || size - at < 8) {
      *why = "the QuickTime image's atoms are damaged";
      return QVMediaErr_FileNotFound;
    }
    uint64_t atomSize = AV_RB32(bytes + at);
    uint64_t head = 8;
    if (atomSize == 1) {
      if (size - at < 16) {
        *why = "the QuickTime image's atoms are damaged";
        return QVMediaErr_FileNotFound;
      }
      atomSize = AV_RB64(bytes + at + 8);
      head = 16;
    } else if (atomSize == 0) {
      atomSize = size - at;
    }
    if (atomSize < head || atomSize > size - at) {
      *why = "an atom of the QuickTime image runs past the file's end";
      return QVMediaErr_FileNotFound;
    }
    const Atom atom{bytes + at + head, atomSize - head};
    if (std::memcmp(bytes + at + 4, "idsc", 4) == 0 && !found->description.body) found->description = atom;
    if (std::memcmp(bytes + at + 4, "idat", 4) == 0 && !found->data.body) found->data = atom;
    at += atomSize;
  }
  if (!found->description.body || !found->data.body) {
    *why = "the QuickTime image has no image description or no image data";
    return QVMediaErr_FileNotFound;
  }
  return QVMediaErr_NoErr;
}

// The picture's colours for a codec that draws indexes, as libavcodec takes
// them (0xAARRGGBB each): 0, or the refusal's code.
QVMediaErr ReadPalette(const uint8_t* d, uint64_t size, uint32_t depth, uint32_t palette[256], const char** why) {
  const bool grey = depth > 32;
  const uint32_t bits = grey ? depth - 32 : depth;
  const uint32_t count = 1u << bits;
  std::memset(palette, 0, 256 * sizeof palette[0]);
  const int16_t tableId = int16_t(AV_RB16(d + 84));
  if (grey || bits == 1) {
    // White first, black last.
    uint32_t entries = 0;
    StandardColourTable(int32_t(32 + bits), palette, &entries);
    return QVMediaErr_NoErr;
  }
  if (tableId != 0) {
    // A table of the system's: -1 the standard one of the depth.
    uint32_t entries = 0;
    if (!StandardColourTable(tableId == -1 ? int32_t(bits) : tableId, palette, &entries)) {
      *why = "the QuickTime image names a colour table that is not one of the system's standard tables";
      return QVMediaErr_UnsupportedMediaType;
    }
    return QVMediaErr_NoErr;
  }
  if (size < kDescriptionBytes + 8) {
    *why = "the QuickTime image's colour table is cut short";
    return QVMediaErr_FileNotFound;
  }
  const uint32_t last = AV_RB16(d + kDescriptionBytes + 6);
  if (last >= count || size - kDescriptionBytes - 8 < uint64_t(last + 1) * 8) {
    *why = "the QuickTime image's colour table is damaged or cut short";
    return QVMediaErr_FileNotFound;
  }
  for (uint32_t i = 0; i <= last; ++i) {
    const uint8_t* entry = d + kDescriptionBytes + 8 + size_t(i) * 8;
    palette[i] = 0xFF000000u | uint32_t(entry[2]) << 16 | uint32_t(entry[4]) << 8 | entry[6];
  }
  return QVMediaErr_NoErr;
}

struct Decoding {
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  ~Decoding() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
  }
};

}  // namespace

bool QuickTimeImageRecognised(const uint8_t* bytes, size_t size) {
  return size >= 8 && (std::memcmp(bytes + 4, "idsc", 4) == 0 || std::memcmp(bytes + 4, "idat", 4) == 0 ||
                       std::memcmp(bytes + 4, "iicc", 4) == 0);
}

QVMediaErr ReadQuickTimeImage(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                              const char** why) {
  *out = StillPixels{};
  *why = "";
  Found found;
  if (QVMediaErr err = FindAtoms(bytes, size, &found, why)) return err;
  return DecodeQuickTimeImage(found.description.body, found.description.size, found.data.body, found.data.size,
                              maxPixels, out, why);
}

QVMediaErr DecodeQuickTimeImage(const uint8_t* d, uint64_t dSize, const uint8_t* data, uint64_t dataSize,
                                uint64_t maxPixels, StillPixels* out, const char** why) {
  *out = StillPixels{};
  *why = "";
  if (dSize < kDescriptionBytes) {
    *why = "the QuickTime image's description is cut short";
    return QVMediaErr_FileNotFound;
  }
  const uint32_t width = AV_RB16(d + 32), height = AV_RB16(d + 34), depth = AV_RB16(d + 82);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    *why = "the QuickTime image's size is zero";
    return QVMediaErr_FileNotFound;
  }
  if (const char* refused = PictureBudgetRefusal(width, height, 4)) {
    *why = refused;
    return QVMediaErr_InsufficientMemory;
  }
  if (uint64_t(width) * height > maxPixels) {
    *why = "the QuickTime image has more pixels than this reader takes";
    return QVMediaErr_InsufficientMemory;
  }
  const uint32_t tag = AV_RL32(d + 4);
  const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tables, tag);
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (!codec) {
    *why = "the QuickTime image's codec is not read here";
    return QVMediaErr_UnsupportedMediaType;
  }
  if (dataSize == 0 || dataSize > uint64_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
    *why = "the QuickTime image's data is empty or too large";
    return QVMediaErr_FileNotFound;
  }
  Decoding s;
  s.decoder = avcodec_alloc_context3(codec);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.decoder || !s.packet || !s.frame || av_new_packet(s.packet, int(dataSize)) < 0) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  std::memcpy(s.packet->data, data, size_t(dataSize));
  s.packet->flags |= AV_PKT_FLAG_KEY;
  s.decoder->width = int(width);
  s.decoder->height = int(height);
  s.decoder->codec_tag = tag;
  s.decoder->bits_per_coded_sample = int(depth > 32 ? depth - 32 : depth);
  s.decoder->thread_count = 1;
  const uint32_t bits = depth > 32 ? depth - 32 : depth;
  if (bits >= 1 && bits <= 8) {
    uint32_t palette[256];
    if (QVMediaErr err = ReadPalette(d, dSize, depth, palette, why)) return err;
    uint8_t* side = av_packet_new_side_data(s.packet, AV_PKT_DATA_PALETTE, sizeof palette);
    if (!side) {
      *why = "not enough memory for the picture";
      return QVMediaErr_InsufficientMemory;
    }
    std::memcpy(side, palette, sizeof palette);
  }
  // The picture inside may claim another size than the description's: the
  // decoder refuses one past the limits as soon as it reads its header.
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "max_pixels", int64_t(std::min(maxPixels, kPictureBudgetPixels)), 0);
  const int opened = avcodec_open2(s.decoder, codec, &options);
  av_dict_free(&options);
  if (opened < 0) {
    *why = "the QuickTime image's codec cannot decode it";
    return QVMediaErr_UnsupportedMediaType;
  }
  int got = avcodec_send_packet(s.decoder, s.packet);
  if (got >= 0) avcodec_send_packet(s.decoder, nullptr);
  if (got >= 0) got = avcodec_receive_frame(s.decoder, s.frame);
  if (got < 0 || s.frame->width <= 0 || s.frame->height <= 0 || uint32_t(s.frame->width) > kMaxSide ||
      uint32_t(s.frame->height) > kMaxSide || uint64_t(s.frame->width) * uint64_t(s.frame->height) > maxPixels) {
    *why = "the QuickTime image's data is damaged";
    return QVMediaErr_FileNotFound;
  }
  // The picture is shown at the size it decodes to.
  const uint32_t w = uint32_t(s.frame->width), h = uint32_t(s.frame->height);
  uint8_t* pixels = new (std::nothrow) uint8_t[size_t(w) * 4 * h];
  if (!pixels) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  if (!ConvertFrameToBGRA(&s.scaler, s.frame, pixels, w * 4, w, h)) {
    delete[] pixels;
    *why = "the QuickTime image's pixels are of a kind not read here";
    return QVMediaErr_UnsupportedMediaType;
  }
  out->pixels = pixels;
  out->width = w;
  out->height = h;
  out->rowBytes = w * 4;
  return QVMediaErr_NoErr;
}

}  // namespace media
