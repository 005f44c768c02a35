// FFmpeg's DPX codec called in this process on one thread: the yardstick our
// DPX reads and writes are timed beside.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace bench {

// A file's bytes with the padding FFmpeg's decoders may read past the end;
// empty when the file cannot be read or its length is unknown or more than
// a packet holds.
inline std::vector<uint8_t> DpxFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    const long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    if (length < 0 || length > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
      std::fclose(f);
      return bytes;
    }
    bytes.resize(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::fseek(f, 0, SEEK_SET);
    const size_t got = std::fread(bytes.data(), 1, bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE, f);
    bytes.resize(got + AV_INPUT_BUFFER_PADDING_SIZE);
    std::fclose(f);
  }
  return bytes;
}

// The DPX decoder, or an encoder of 10-bit planar RGB of that size; null
// when FFmpeg has none.
inline AVCodecContext* OneThreadDpxCodec(bool encoder, int width = 0, int height = 0) {
  const AVCodec* codec = encoder ? avcodec_find_encoder(AV_CODEC_ID_DPX) : avcodec_find_decoder(AV_CODEC_ID_DPX);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->thread_count = 1;
  if (encoder) {
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_GBRP10BE;
    c->time_base = {1, 24};
  }
  if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
  return c;
}

// The file read whole and decoded, as ours reads it. False when it cannot
// be read or FFmpeg refuses it.
inline bool DecodeDpxFile(AVCodecContext* decoder, AVPacket* packet, AVFrame* frame, const std::string& path) {
  std::vector<uint8_t> bytes = DpxFileBytes(path);
  if (bytes.empty()) return false;
  packet->data = bytes.data();
  packet->size = int(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
  const bool decoded = avcodec_send_packet(decoder, packet) >= 0 && avcodec_receive_frame(decoder, frame) >= 0;
  av_frame_unref(frame);
  return decoded;
}

}  // namespace bench
