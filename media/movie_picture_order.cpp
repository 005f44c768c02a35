// The order pictures are shown in, from the pictures themselves.
//
// H.264: libavcodec's parser gives each picture's order count, which counts
// from zero again at each IDR picture; the pictures are shown by the count
// within each run from one IDR picture to the next.
//
// MPEG-4 part 2 with packed B-frames: the encoder puts a B-frame in the
// packet of the reference picture decoded before it and leaves a packet of
// a few bytes (a picture not coded) where the B-frame's own packet was.
// The decoder gives a picture for each packet all the same, so each
// placeholder stands in the presentation order where a B-frame would (at
// its own decoding time), but decoding can never start at one, whatever
// the index marks.
#include "media/movie_picture_order.h"

#include <algorithm>
#include <climits>
#include <new>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media {

struct PictureOrder {
  AVCodecID codec = AV_CODEC_ID_NONE;
  AVCodecParserContext* parser = nullptr;
  AVCodecContext* context = nullptr;  // the parser's, holding the stream's parameter sets
  std::vector<int64_t> counts;        // H.264: each packet's picture order count
  std::vector<int32_t> vops;          // MPEG-4 part 2: the pictures each packet holds
  bool failed = false;
};

namespace {

// The most bytes a packet of an uncoded picture takes (as FFmpeg's decoder
// tells them from pictures).
constexpr int kPlaceholderMaxBytes = 19;

// Presentation times from the H.264 order counts: sorted by run (a key
// picture whose count is below the run's highest begins a new run), then
// by count, and given the decoding times in that order.
void OrderByCounts(const PictureOrder& order, const std::vector<MoviePacket>& packets, std::vector<int64_t>* pts) {
  const size_t n = packets.size();
  std::vector<int64_t> run(n);
  int64_t current = 0, highest = INT64_MIN;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && packets[i].key && order.counts[i] < highest) {
      ++current;
      highest = INT64_MIN;
    }
    highest = std::max(highest, order.counts[i]);
    run[i] = current;
  }
  std::vector<size_t> shown(n);
  std::iota(shown.begin(), shown.end(), size_t(0));
  std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) {
    return run[a] != run[b] ? run[a] < run[b] : order.counts[a] < order.counts[b];
  });
  for (size_t rank = 0; rank < n; ++rank)
    (*pts)[shown[rank]] = packets[rank].dts != AV_NOPTS_VALUE ? packets[rank].dts : int64_t(rank);
}

}  // namespace

int PictureOrderCountVOPs(const uint8_t* data, int size) {
  int count = 0;
  for (int i = 0; i + 3 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6) {
      ++count;
      i += 3;
    }
  return count;
}

PictureOrder* PictureOrderStart(const AVCodecParameters* codec) {
  if (codec->codec_id != AV_CODEC_ID_H264 && codec->codec_id != AV_CODEC_ID_MPEG4) return nullptr;
  PictureOrder* order = new (std::nothrow) PictureOrder();
  if (!order) return nullptr;
  order->codec = codec->codec_id;
  if (order->codec == AV_CODEC_ID_H264) {
    order->parser = av_parser_init(AV_CODEC_ID_H264);
    order->context = avcodec_alloc_context3(nullptr);
    if (!order->parser || !order->context || avcodec_parameters_to_context(order->context, codec) < 0) {
      PictureOrderFree(order);
      return nullptr;
    }
    // Each packet is a whole picture: the parser reads it as it is.
    order->parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  }
  return order;
}

void PictureOrderAdd(PictureOrder* order, const AVPacket* packet) {
  if (!order || order->failed) return;
  try {
    if (order->codec == AV_CODEC_ID_MPEG4) {
      order->vops.push_back(PictureOrderCountVOPs(packet->data, packet->size));
      return;
    }
    uint8_t* out = nullptr;
    int outSize = 0;
    // A fresh value each time: a packet the parser finds no picture in
    // leaves the count it had.
    order->parser->output_picture_number = INT_MIN;
    av_parser_parse2(order->parser, order->context, &out, &outSize, packet->data, packet->size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, packet->pos);
    if (order->parser->output_picture_number == INT_MIN) order->failed = true;
    order->counts.push_back(order->parser->output_picture_number);
  } catch (const std::bad_alloc&) {
    order->failed = true;
  }
}

void PictureOrderFinish(PictureOrder* order, std::vector<MoviePacket>* packets, std::vector<int64_t>* pts) {
  if (!order || order->failed) return;
  const size_t n = packets->size();
  if (order->codec == AV_CODEC_ID_H264) {
    if (order->counts.size() == n) OrderByCounts(*order, *packets, pts);
    return;
  }
  if (order->vops.size() != n) return;
  // Placeholders are found only in streams that pack B-frames.
  if (std::none_of(order->vops.begin(), order->vops.end(), [](int32_t v) { return v >= 2; })) return;
  for (size_t i = 0; i < n; ++i) {
    MoviePacket& p = (*packets)[i];
    if (p.size > kPlaceholderMaxBytes || order->vops[i] > 1) continue;
    p.key = false;
    (*pts)[i] = p.dts;
  }
}

void PictureOrderFree(PictureOrder* order) {
  if (!order) return;
  if (order->parser) av_parser_close(order->parser);
  avcodec_free_context(&order->context);
  delete order;
}

}  // namespace media
