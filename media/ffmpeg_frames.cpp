// Conversion of decoded frames to 'BGRA' through libswscale.
#include "media/ffmpeg_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "media/picture_budget.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace media {

namespace {

// Bytes libswscale's rows are aligned to and may be overrun by (FFmpeg's
// own pictures are padded as much).
constexpr size_t kScalerPadding = 64;

}  // namespace

bool ConvertFrameToBGRA(SwsContext** context, const AVFrame* frame, uint8_t* pixels, uint32_t rowBytes,
                        uint32_t width, uint32_t height) {
  if (!frame || frame->width <= 0 || frame->height <= 0 || width == 0 || height == 0) return false;
  // The usual Y'CbCr frames at their own size are converted by our own
  // tables, exactly and in about half the time libswscale takes for the
  // same exactness; others, and frames to be scaled, through libswscale.
  if (width == uint32_t(frame->width) && height == uint32_t(frame->height) &&
      ConvertYUVFrameExactly(frame, pixels, rowBytes))
    return true;
  // The value B << 24 | G << 16 | R << 8 | A lies in memory as A, R, G, B on
  // a little-endian machine and B, G, R, A on a big-endian one.
  const AVPixelFormat target = AV_PIX_FMT_NE(BGRA, ARGB);
  // The converter's fast path decodes video white (Y' 940 of 10 bits, 235
  // of 8) as 253 and most levels between up to 3 codes low. Exact rounding
  // with full chroma interpolation gives video black and white as 0 and 255
  // and the levels between within a code, at several times the cost; chroma
  // is then interpolated between samples instead of repeated over each pair.
  *context = sws_getCachedContext(*context, frame->width, frame->height, AVPixelFormat(frame->format), int(width),
                                  int(height), target, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                  nullptr, nullptr);
  if (!*context) return false;
  // Y'CbCr pictures are read with the matrix and range they are tagged with
  // (Rec. 601 and video range when untagged).
  const AVPixelFormat source = AVPixelFormat(frame->format);
  const bool jpegFormat = source == AV_PIX_FMT_YUVJ420P || source == AV_PIX_FMT_YUVJ422P ||
                          source == AV_PIX_FMT_YUVJ444P || source == AV_PIX_FMT_YUVJ440P;
  const int matrix = FrameTaggedRec709(frame) ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
  const int fullRange = (jpegFormat || FrameTaggedFullRange(frame)) ? 1 : 0;
  sws_setColorspaceDetails(*context, sws_getCoefficients(matrix), fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                           1 << 16, 1 << 16);
  // libswscale writes rows in blocks and may run past a row's last pixel;
  // past the last row that would be past the caller's buffer. It writes
  // into rows padded as FFmpeg pads its own pictures, copied out after.
  const size_t stride = (size_t(width) * 4 + kScalerPadding - 1) / kScalerPadding * kScalerPadding;
  std::unique_ptr<uint8_t[]> scaled(new (std::nothrow) uint8_t[stride * (size_t(height) + 1) + kScalerPadding]);
  if (!scaled) return false;
  uint8_t* planes[4] = {scaled.get(), nullptr, nullptr, nullptr};
  int strides[4] = {int(stride), 0, 0, 0};
  if (sws_scale(*context, frame->data, frame->linesize, 0, frame->height, planes, strides) != int(height)) return false;
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(pixels + size_t(y) * rowBytes, scaled.get() + size_t(y) * stride, size_t(width) * 4);
  return true;
}

namespace {

// An enumeration field of the frame as the integer stored in it.
template <class Field>
int StoredCode(const Field& field) {
  static_assert(sizeof field == sizeof(int));
  int code;
  std::memcpy(&code, &field, sizeof code);
  return code;
}

}  // namespace

bool FrameTaggedRec709(const AVFrame* frame) { return StoredCode(frame->colorspace) == int(AVCOL_SPC_BT709); }

bool FrameTaggedFullRange(const AVFrame* frame) { return StoredCode(frame->color_range) == int(AVCOL_RANGE_JPEG); }

namespace {

// The decoder for a stream: FFmpeg's own, except for VP8 and VP9 carrying
// alpha (Matroska's AlphaMode), whose alpha travels beside the picture and
// only libvpx's decoders read it.
const AVCodec* StreamDecoder(const AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  const AVDictionaryEntry* alpha = av_dict_get(st->metadata, "alpha_mode", nullptr, 0);
  if (alpha && std::strcmp(alpha->value, "1") == 0) {
    const char* name = par->codec_id == AV_CODEC_ID_VP8   ? "libvpx"
                       : par->codec_id == AV_CODEC_ID_VP9 ? "libvpx-vp9"
                                                          : nullptr;
    if (const AVCodec* codec = name ? avcodec_find_decoder_by_name(name) : nullptr) return codec;
  }
  return avcodec_find_decoder(par->codec_id);
}

}  // namespace

AVCodecContext* OpenStreamDecoder(AVFormatContext* format, int stream, int threadCount) {
  const AVCodecParameters* par = format->streams[stream]->codecpar;
  const AVCodec* codec = StreamDecoder(format->streams[stream]);
  if (!codec) return nullptr;
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  if (!decoder) return nullptr;
  decoder->thread_count = threadCount;
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "max_pixels", int64_t(kPictureBudgetPixels), 0);
  if (avcodec_parameters_to_context(decoder, par) < 0 || avcodec_open2(decoder, codec, &options) < 0)
    avcodec_free_context(&decoder);
  av_dict_free(&options);
  return decoder;
}

int FindStreamInfoWithinBudget(AVFormatContext* format) {
  const unsigned count = format->nb_streams;
  std::unique_ptr<AVDictionary*[]> options(new (std::nothrow) AVDictionary*[count ? count : 1]());
  if (!options) return AVERROR(ENOMEM);
  for (unsigned i = 0; i < count; ++i)
    av_dict_set_int(&options[i], "max_pixels", int64_t(kPictureBudgetPixels), 0);
  const int found = avformat_find_stream_info(format, options.get());
  for (unsigned i = 0; i < count; ++i) av_dict_free(&options[i]);
  return found;
}

const char* VideoStreamsBudgetRefusal(const AVFormatContext* format) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->width <= 0 || par->height <= 0) continue;
    if (const char* refused = PictureBudgetRefusal(uint64_t(par->width), uint64_t(par->height), 4)) return refused;
  }
  return nullptr;
}

bool DecodeNextFrame(AVFormatContext* format, AVCodecContext* decoder, int stream, AVPacket* packet, AVFrame* frame,
                     bool* draining) {
  for (;;) {
    const int got = avcodec_receive_frame(decoder, frame);
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN) || *draining) return false;
    if (av_read_frame(format, packet) < 0) {
      *draining = true;
      avcodec_send_packet(decoder, nullptr);
      continue;
    }
    if (packet->stream_index == stream) avcodec_send_packet(decoder, packet);
    av_packet_unref(packet);
  }
}

namespace {

int16_t Clip16(double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }
int32_t Clip32(double v) { return int32_t(std::lround(std::clamp(v, -1.0, 1.0) * 2147483647.0)); }

}  // namespace

void AudioSampleAt(const AVFrame* f, int c, int i, int channels, int32_t* whole, float* real) {
  const auto format = AVSampleFormat(f->format);
  const bool planar = av_sample_fmt_is_planar(format);
  const uint8_t* base = planar ? f->extended_data[c] : f->extended_data[0];
  const int index = planar ? i : i * channels + c;
  *whole = 0;
  *real = 0;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: *whole = int32_t(uint32_t(int(base[index]) - 128) << 24); break;
    case AV_SAMPLE_FMT_S16: { int16_t v; std::memcpy(&v, base + 2 * index, 2); *whole = int32_t(uint32_t(v) << 16); break; }
    case AV_SAMPLE_FMT_S32: std::memcpy(whole, base + 4 * index, 4); break;
    case AV_SAMPLE_FMT_S64: { int64_t v; std::memcpy(&v, base + 8 * index, 8); *whole = int32_t(v >> 32); break; }
    case AV_SAMPLE_FMT_FLT: std::memcpy(real, base + 4 * index, 4); *whole = Clip32(*real); return;
    case AV_SAMPLE_FMT_DBL: { double v; std::memcpy(&v, base + 8 * index, 8); *real = float(v); *whole = Clip32(v); return; }
    default: return;
  }
  *real = float(double(*whole) / 2147483648.0);
}

int16_t AudioSampleAt16(const AVFrame* f, int c, int i, int channels) {
  int32_t whole;
  float real;
  AudioSampleAt(f, c, i, channels, &whole, &real);
  const auto format = av_get_packed_sample_fmt(AVSampleFormat(f->format));
  if (format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_DBL) return Clip16(real);
  return int16_t(whole >> 16);
}

}  // namespace media
