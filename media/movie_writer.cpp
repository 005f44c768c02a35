// The movie writer: one encoder, the mov (or mp4) muxer writing into a
// replacement file, the timecode track as the video stream's "timecode"
// entry (the muxer makes a timecode track referenced by the video track),
// and the audio decoded from its file, trimmed to the video, as PCM of the
// sound's own depth (16, 24 or 32 bits) in a QuickTime movie or AAC in an
// MP4 file.

#include "media/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/timecode.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "media/ffmpeg_frames.h"
#include "core/engine_lock.h"
#include "core/task_pool.h"
#include "media/output_job.h"
#include "media/picture_buffers.h"
#include "media/timecode_text.h"
#include "media/yuv_from_planes.h"
#include "platform/file_contents.h"
#include "platform/file_ref.h"

namespace {

// A converter of packed pixels to the encoder's layout and the scaled copy
// of the rows it last read (16-bit pixels only; see ScaleForConverter).
struct RowConverter {
  SwsContext* context = nullptr;
  // What the context was made for; a context made anew needs its matrix.
  int rows = -1;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  std::vector<uint8_t> scaled;
};

}  // namespace

struct QVMovieWriter {
  QVMovieWriterSettings settings{};
  std::string audioPath;
  PLReplacement file;
  AVFormatContext* out = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* video = nullptr;
  AVStream* audio = nullptr;
  RowConverter scale;
  RowConverter scale16;
  // One converter a band of rows for pictures filled over the task pool.
  std::vector<RowConverter> bandScale;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t frames = 0;
  // The audio's stream layout, learnt at open, and the bytes of a PCM
  // sample: the sound's own depth (2, 3 or 4).
  int sampleRate = 0;
  int channels = 0;
  int sampleBytes = 2;
  bool silentSound = false;  // a silent track instead of an audio file's
};

struct QVMovieWriterPicture {
  AVFrame* frame;
};

namespace {

struct CodecRow {
  uint32_t codec;
  const char* encoder;
  AVPixelFormat pixels;
  const char* name;  // as the user knows it
};

// MJPEG stands for 'jpeg', ProRes 422 (prores_ks) for 'apcn', x264 for
// 'avc1', 8-bit packed RGB (QuickTime's 'raw ') for 'raw '.
const CodecRow kCodecs[] = {
    {kQVCodecJPEG, "mjpeg", AV_PIX_FMT_YUVJ422P, "Motion JPEG"},
    {kQVCodecProRes422, "prores_ks", AV_PIX_FMT_YUV422P10LE, "ProRes 422"},
    {kQVCodecH264, "libx264", AV_PIX_FMT_YUV420P, "H.264"},
    {kQVCodecPNG, "png", AV_PIX_FMT_RGB24, "PNG"},
    {kQVCodecRaw, "rawvideo", AV_PIX_FMT_RGB24, "uncompressed RGB"},
};

const CodecRow* FindCodec(uint32_t codec) {
  for (const CodecRow& row : kCodecs)
    if (row.codec == codec) return &row;
  return nullptr;
}

void FreeWriter(QVMovieWriter* w) {
  if (w->out) {
    if (w->out->pb) avio_closep(&w->out->pb);
    avformat_free_context(w->out);
  }
  avcodec_free_context(&w->encoder);
  sws_freeContext(w->scale.context);
  sws_freeContext(w->scale16.context);
  for (RowConverter& c : w->bandScale) sws_freeContext(c.context);
  av_frame_free(&w->frame);
  av_packet_free(&w->packet);
  delete w;
}

// Rows of a picture start on a multiple of this many bytes, as do its planes.
constexpr int kPictureAlign = 64;

// A new buffer for the picture, at the encoder's size, layout and colour
// tags, from the pool of its size (picture_buffers.cpp); its samples are
// left as the buffer's last picture had them.
bool NewPictureBuffer(const AVCodecContext* e, AVFrame* f) {
  av_frame_unref(f);
  f->format = e->pix_fmt;
  f->width = e->width;
  f->height = e->height;
  // Some encoders take the colour tags from each picture.
  f->colorspace = e->colorspace;
  f->color_primaries = e->color_primaries;
  f->color_trc = e->color_trc;
  f->color_range = e->color_range;
  // The planes laid out as libavutil lays out a frame's own: rows for a
  // height rounded up to 32, and room past the last plane, for encoders
  // that read whole blocks or vectors beyond the picture's edge.
  const int rows = FFALIGN(e->height, 32);
  const int size = av_image_get_buffer_size(e->pix_fmt, e->width, rows, kPictureAlign);
  if (size <= 0) return false;
  f->buf[0] = media::TakePictureBuffer(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE);
  return f->buf[0] &&
         av_image_fill_arrays(f->data, f->linesize, f->buf[0]->data, e->pix_fmt, e->width, rows, kPictureAlign) >= 0;
}

// The picture as the caller's to fill: the encoder may still hold its
// buffer, and then it gets another (nothing of the old one is kept, as
// every sample is written).
bool WritablePicture(const AVCodecContext* e, AVFrame* f) {
  return av_frame_is_writable(f) || NewPictureBuffer(e, f);
}

// Takes every packet the encoder has ready into the file.
bool DrainEncoder(QVMovieWriter* w, AVCodecContext* encoder, AVStream* stream) {
  for (;;) {
    const int got = avcodec_receive_packet(encoder, w->packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    av_packet_rescale_ts(w->packet, encoder->time_base, stream->time_base);
    w->packet->stream_index = stream->index;
    const int put = av_interleaved_write_frame(w->out, w->packet);
    av_packet_unref(w->packet);
    if (put < 0) return false;
  }
}

// The bytes of a PCM sample that keep the sound's depth: integer samples
// their own bits (rounded up to 16, 24 or 32); sound decoded to floating
// point (lossy codecs among it) 16 bits.
int SampleBytesFor(const AVCodecParameters* p) {
  const auto format = av_get_packed_sample_fmt(AVSampleFormat(p->format));
  if (format != AV_SAMPLE_FMT_S32 && format != AV_SAMPLE_FMT_S64) return 2;
  const int bits = p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : 32;
  return bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
}

// The audio file's first audio stream: its rate, channel count and the
// bytes of a sample that keep its depth.
bool ProbeAudio(const char* path, int* rate, int* channels, int* sampleBytes) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path, nullptr, nullptr) < 0) return false;
  bool ok = false;
  if (media::FindStreamInfoWithinBudget(in) >= 0) {
    const int s = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s >= 0) {
      const AVCodecParameters* p = in->streams[s]->codecpar;
      *rate = p->sample_rate;
      *channels = p->ch_layout.nb_channels;
      *sampleBytes = SampleBytesFor(p);
      ok = *rate > 0 && *channels > 0 && *channels <= 64;
    }
  }
  avformat_close_input(&in);
  return ok;
}

// Audio samples (interleaved, 32-bit with the sample in the top bits)
// going out as packets: PCM as they come, little-endian in the writer's
// sample size, AAC in frames of the encoder's size.
struct AudioSink {
  explicit AudioSink(QVMovieWriter* writer) : w(writer) {}
  QVMovieWriter* w;
  AVCodecContext* aac = nullptr;
  std::vector<int32_t> pending;  // AAC: samples waiting for a whole frame
  int64_t written = 0;           // samples sent so far

  bool WritePCM(const int32_t* samples, int count) {
    const int bytes = w->sampleBytes;
    if (av_new_packet(w->packet, count * w->channels * bytes) < 0) return false;
    uint8_t* d = w->packet->data;
    for (int i = 0; i < count * w->channels; ++i)
      for (int b = 4 - bytes; b < 4; ++b) *d++ = uint8_t(uint32_t(samples[i]) >> (8 * b));
    w->packet->stream_index = w->audio->index;
    w->packet->pts = w->packet->dts = written;
    w->packet->duration = count;
    av_packet_rescale_ts(w->packet, AVRational{1, w->sampleRate}, w->audio->time_base);
    written += count;
    const int put = av_interleaved_write_frame(w->out, w->packet);
    av_packet_unref(w->packet);
    return put >= 0;
  }

  bool EncodeAAC(const int32_t* samples, int count) {
    AVFrame* f = av_frame_alloc();
    if (!f) return false;
    f->nb_samples = count;
    f->format = aac->sample_fmt;
    av_channel_layout_copy(&f->ch_layout, &aac->ch_layout);
    f->sample_rate = w->sampleRate;
    bool ok = av_frame_get_buffer(f, 0) >= 0;
    for (int c = 0; ok && c < w->channels; ++c) {
      float* plane = reinterpret_cast<float*>(f->extended_data[c]);
      for (int i = 0; i < count; ++i) plane[i] = float(samples[i * w->channels + c]) / 2147483648.0f;
    }
    if (ok) {
      f->pts = written;
      written += count;
      ok = avcodec_send_frame(aac, f) >= 0 && DrainEncoder(w, aac, w->audio);
    }
    av_frame_free(&f);
    return ok;
  }

  bool Put(const int32_t* samples, int count) {
    if (!aac) return WritePCM(samples, count);
    pending.insert(pending.end(), samples, samples + size_t(count) * w->channels);
    const size_t frame = size_t(aac->frame_size > 0 ? aac->frame_size : 1024);
    size_t used = 0;
    while (pending.size() - used >= frame * w->channels) {
      if (!EncodeAAC(pending.data() + used, int(frame))) return false;
      used += frame * w->channels;
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(used));
    return true;
  }

  bool Finish() {
    if (!aac) return true;
    if (!pending.empty() && !EncodeAAC(pending.data(), int(pending.size() / size_t(w->channels)))) return false;
    return avcodec_send_frame(aac, nullptr) >= 0 && DrainEncoder(w, aac, w->audio);
  }
};

// Sample i of channel c with the sample in the top bits: as 16 bits, or
// whole for a deeper sound.
int32_t Sample(const QVMovieWriter* w, const AVFrame* f, int c, int i) {
  if (w->sampleBytes == 2) return int32_t(uint32_t(uint16_t(media::AudioSampleAt16(f, c, i, w->channels))) << 16);
  int32_t whole;
  float real;
  media::AudioSampleAt(f, c, i, w->channels, &whole, &real);
  return whole;
}

// Decodes the audio file from the start second for the video's length; a
// silent track (no audio file) is silence for that length.
QVMediaErr WriteAudioTrack(QVMovieWriter* w) {
  AVFormatContext* in = nullptr;
  const bool decoded = !w->audioPath.empty();
  if (decoded && avformat_open_input(&in, w->audioPath.c_str(), nullptr, nullptr) < 0) return QVMediaErr_FileNotFound;
  QVMediaErr result = QVMediaErr_NoErr;
  AVCodecContext* decoder = nullptr;
  AVFrame* f = av_frame_alloc();
  AudioSink sink(w);
  int s = -1;
  if (decoded) {
    s = media::FindStreamInfoWithinBudget(in) >= 0 ? av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    if (s < 0 || !f || !(decoder = media::OpenStreamDecoder(in, s, 1))) result = QVMediaErr_MediaHasNoAudio;
  }
  if (!result && w->settings.mp4) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    sink.aac = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!sink.aac) {
      result = QVMediaErr_CodecNotFound;
    } else {
      sink.aac->sample_rate = w->sampleRate;
      sink.aac->sample_fmt = AV_SAMPLE_FMT_FLTP;
      av_channel_layout_default(&sink.aac->ch_layout, w->channels);
      sink.aac->time_base = AVRational{1, w->sampleRate};
      sink.aac->bit_rate = 128000LL * std::min(w->channels, 2);
      if (w->out->oformat->flags & AVFMT_GLOBALHEADER) sink.aac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (avcodec_open2(sink.aac, codec, nullptr) < 0) result = QVMediaErr_CodecNotFound;
    }
  }
  const double seconds = double(w->frames) * w->settings.rateDenominator / w->settings.rateNumerator;
  const int64_t from = std::max<int64_t>(0, std::llround(w->settings.audioStartSeconds * w->sampleRate));
  const int64_t to = from + std::llround(seconds * w->sampleRate);
  int64_t first = 0;
  bool draining = false;
  std::vector<int32_t> block;
  while (!result && decoded && first < to && media::DecodeNextFrame(in, decoder, s, w->packet, f, &draining)) {
    if (f->ch_layout.nb_channels != w->channels) {
      result = QVMediaErr_UnsupportedMediaType;
      break;
    }
    const int64_t begin = std::max(first, from), end = std::min<int64_t>(first + f->nb_samples, to);
    if (end > begin) {
      block.resize(size_t(end - begin) * size_t(w->channels));
      size_t k = 0;
      for (int64_t i = begin; i < end; ++i)
        for (int c = 0; c < w->channels; ++c) block[k++] = Sample(w, f, c, int(i - first));
      if (!sink.Put(block.data(), int(end - begin))) result = QVMediaErr_ExportFailed;
    }
    first += f->nb_samples;
    av_frame_unref(f);
  }
  // Audio shorter than the picture is padded with silence.
  std::vector<int32_t> silence(size_t(4800) * size_t(std::max(w->channels, 1)), 0);
  while (!result && std::max(first, from) < to) {
    const int64_t n = std::min<int64_t>(4800, to - std::max(first, from));
    if (!sink.Put(silence.data(), int(n))) result = QVMediaErr_ExportFailed;
    first = std::max(first, from) + n;
  }
  if (!result && !sink.Finish()) result = QVMediaErr_ExportFailed;
  avcodec_free_context(&sink.aac);
  avcodec_free_context(&decoder);
  av_frame_free(&f);
  avformat_close_input(&in);
  return result;
}

// A picture's pixels as the converter reads them: packed in one plane,
// 16-bit R, G, B, A or 'BGRA' bytes.
struct SourceRows {
  AVPixelFormat format;
  const uint8_t* pixels;
  int stride;
};

SourceRows PackedRows(bool wide, const void* pixels, uint32_t rowBytes) {
  return SourceRows{wide ? AV_PIX_FMT_NE(RGBA64BE, RGBA64LE) : AV_PIX_FMT_BGRA, static_cast<const uint8_t*>(pixels),
                    int(rowBytes)};
}

// The converter takes 16-bit R, G, B as 8-bit values shifted up by 8 bits,
// so full scale 65535 would code as 255 + 255 / 256: video white as 943 of
// 10 bits or 236 of 8, full-range white clipped and mid grey a code high.
// Rows [first, first + rows) of such pixels are copied scaled by 65280 /
// 65535 into the converter's own buffer (v - round(v / 257), which takes
// 257 x n to 256 x n exactly), so every 8-bit level n codes as n would from
// 8-bit pixels. 8-bit pixels go straight in. The rows handed on count from
// 0; false when there is no memory.
bool ScaleForConverter(const SourceRows& from, int width, int first, int rows, std::vector<uint8_t>* scaled,
                       SourceRows* out) {
  *out = from;
  out->pixels += ptrdiff_t(first) * from.stride;
  if (from.format == AV_PIX_FMT_BGRA) return true;
  const size_t rowBytes = size_t(width) * 4 * sizeof(uint16_t);
  try {
    scaled->resize(rowBytes * size_t(rows));
  } catch (const std::bad_alloc&) {
    return false;
  }
  out->pixels = scaled->data();
  out->stride = int(rowBytes);
  for (int y = 0; y < rows; ++y) {
    const auto* src = reinterpret_cast<const uint16_t*>(from.pixels + ptrdiff_t(first + y) * from.stride);
    auto* dst = reinterpret_cast<uint16_t*>(scaled->data() + size_t(y) * rowBytes);
    for (int x = 0; x < 4 * width; ++x) dst[x] = uint16_t(src[x] - (src[x] + 128u) / 257u);
  }
  return true;
}

// Rows [first, first + rows) of the pixels into the same rows of the
// picture, through the codec's matrix: full-range RGB in, the codec's range
// out. A converter works on rows counted from its own first, so bands that
// start on a multiple of 16 rows give the whole picture's bytes (the same
// dither rows, whole chroma rows), but for 4:2:0 chroma beside a band's
// edge, whose vertical filter stops there.
bool ConvertRows(const QVMovieWriter* w, RowConverter* converter, const SourceRows& from, int first, int rows,
                 AVFrame* to) {
  const int width = w->encoder->width;
  SwsContext** context = &converter->context;
  // Packed pixels come in with chroma already the mean of each pair.
  const bool kept = *context && converter->rows == rows && converter->format == from.format;
  *context = sws_getCachedContext(*context, width, rows, from.format, width, rows, w->encoder->pix_fmt,
                                  SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  converter->rows = *context ? rows : -1;
  converter->format = from.format;
  if (!*context) return false;
  // A converter kept from the last band or frame of its size has its matrix already.
  if (!kept) {
    const int* coefficients =
        sws_getCoefficients(w->encoder->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(*context, coefficients, 1, coefficients,
                             w->encoder->color_range == AVCOL_RANGE_JPEG || w->encoder->pix_fmt == AV_PIX_FMT_RGB24,
                             0, 1 << 16, 1 << 16);
  }
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(w->encoder->pix_fmt);
  uint8_t* planes[4] = {};
  for (int k = 0; k < 4 && to->data[k]; ++k)
    planes[k] = to->data[k] + ptrdiff_t((k == 1 || k == 2) ? first >> d->log2_chroma_h : first) * to->linesize[k];
  SourceRows in;
  if (!ScaleForConverter(from, width, first, rows, &converter->scaled, &in)) return false;
  const uint8_t* source[4] = {in.pixels, nullptr, nullptr, nullptr};
  const int strides[4] = {in.stride, 0, 0, 0};
  return sws_scale(*context, source, strides, 0, rows, planes, to->linesize) == rows;
}

struct BandWork {
  QVMovieWriter* writer;
  SourceRows from;
  AVFrame* to;
  std::atomic<bool> failed{false};
};

// The rows of band `part` of `parts`: whole units of 16 rows.
void BandRows(int height, uint32_t part, uint32_t parts, int* first, int* end) {
  const VLMPPartItems units = VLMPPartOf((height + 15) / 16, part, parts);
  *first = units.first * 16;
  *end = std::min(units.end * 16, height);
}

void ConvertBand(void* context, uint32_t part, uint32_t parts) {
  auto* b = static_cast<BandWork*>(context);
  int first = 0, end = 0;
  BandRows(b->writer->encoder->height, part, parts, &first, &end);
  if (end > first &&
      !ConvertRows(b->writer, &b->writer->bandScale[part], b->from, first, end - first, b->to))
    b->failed = true;
}

// A planar float frame's R, G, B planes going into a picture in bands.
struct PlaneBandWork {
  const float* planes[3];
  size_t rowBytes;
  AVFrame* to;
  std::atomic<bool> failed{false};
};

void ConvertPlaneBand(void* context, uint32_t part, uint32_t parts) {
  auto* b = static_cast<PlaneBandWork*>(context);
  int first = 0, end = 0;
  BandRows(b->to->height, part, parts, &first, &end);
  if (end > first && !media::YUVFromPlanesRows(b->planes, b->rowBytes, first, end, b->to)) b->failed = true;
}

// "hh:mm:ss:ff" of the first frame, "hh:mm:ss;ff" when counting drop-frame:
// the muxer takes only the last separator as the counting flag and refuses
// the all-';' form the readout shows, which would lose the timecode track.
void TimecodeEntry(const QVMovieWriterSettings& s, char* text, size_t size) {
  FormatTimecodeText(s.timecodeStart, s.timecodeRate, kTimecodeModeTimecode,
                     s.timecodeDrop ? kTimecodeDropFrame : kTimecodeNonDrop, 0, 0, text, size);
  if (std::strlen(text) == 11) text[2] = text[5] = ':';
}

}  // namespace

bool QVMovieWriterSizeRefusal(const QVMovieWriterSettings* settings, char* text, size_t size) {
  const CodecRow* row = settings ? FindCodec(settings->codec) : nullptr;
  if (!row || size == 0) return false;
  // 4:2:0 needs even sizes, 4:2:2 an even width.
  const bool rows420 = row->pixels == AV_PIX_FMT_YUV420P;
  const bool oddWidth = row->pixels != AV_PIX_FMT_RGB24 && settings->width % 2 != 0;
  const bool oddHeight = rows420 && settings->height % 2 != 0;
  if (!oddWidth && !oddHeight) return false;
  std::snprintf(text, size,
                "%s pictures (Y'CbCr %s) need an even %s, and the movie is %u x %u; choose an even size, or a "
                "codec without subsampling (PNG or uncompressed RGB)",
                row->name, rows420 ? "4:2:0" : "4:2:2", rows420 ? "width and height" : "width", settings->width,
                settings->height);
  return true;
}

const char* QVMovieWriterEncoderName(uint32_t codec) {
  const CodecRow* row = FindCodec(codec);
  return row ? row->encoder : "";
}

QVMediaErr QVMovieWriterOpen(const char* path, const QVMovieWriterSettings* settings, QVMovieWriter** out,
                             QVStatus* ioStatus) {
  QVStatus ignored = kQVNoErr;
  if (!ioStatus) ioStatus = &ignored;
  *ioStatus = kQVNoErr;
  if (!out) return QVMediaErr_ParameterError;
  *out = nullptr;
  if (!path || !*path || !settings || settings->width == 0 || settings->height == 0 || settings->width > 16384 ||
      settings->height > 16384 || settings->rateNumerator <= 0 || settings->rateDenominator <= 0)
    return QVMediaErr_ParameterError;
  const CodecRow* row = FindCodec(settings->codec);
  const AVCodec* codec = row ? avcodec_find_encoder_by_name(row->encoder) : nullptr;
  if (!codec) return QVMediaErr_CodecNotFound;
  char refusal[8];
  if (QVMovieWriterSizeRefusal(settings, refusal, sizeof refusal)) return QVMediaErr_ParameterError;

  auto* w = new (std::nothrow) QVMovieWriter;
  if (!w) return QVMediaErr_InsufficientMemory;
  w->settings = *settings;
  if (settings->audioPath && *settings->audioPath) {
    w->audioPath = settings->audioPath;
    if (!ProbeAudio(settings->audioPath, &w->sampleRate, &w->channels, &w->sampleBytes)) w->audioPath.clear();
  } else if (settings->silentSoundRate > 0 && settings->silentSoundRate <= 384000) {
    w->silentSound = true;
    w->sampleRate = settings->silentSoundRate;
    w->channels = 1;
    w->sampleBytes = 2;
  }
  w->settings.audioPath = nullptr;
  w->frame = av_frame_alloc();
  w->packet = av_packet_alloc();
  if (!w->frame || !w->packet) {
    FreeWriter(w);
    return QVMediaErr_InsufficientMemory;
  }
  if (QVStatus begun = PLBeginReplacement(path, settings->fileMode ? settings->fileMode : 0666, &w->file)) {
    *ioStatus = begun;
    FreeWriter(w);
    return QVMediaErr_ExportFailed;
  }
  QVMediaErr err = QVMediaErr_NoErr;
  if (avformat_alloc_output_context2(&w->out, nullptr, settings->mp4 ? "mp4" : "mov", w->file.temp.c_str()) < 0)
    err = QVMediaErr_InsufficientMemory;
  if (!err) {
    w->encoder = avcodec_alloc_context3(codec);
    w->video = avformat_new_stream(w->out, nullptr);
    if (!w->encoder || !w->video) err = QVMediaErr_InsufficientMemory;
  }
  if (!err) {
    AVCodecContext* e = w->encoder;
    e->width = int(settings->width);
    e->height = int(settings->height);
    e->pix_fmt = row->pixels;
    e->time_base = AVRational{settings->rateDenominator, settings->rateNumerator};
    e->framerate = AVRational{settings->rateNumerator, settings->rateDenominator};
    e->thread_count = settings->threads;
    e->color_range = row->pixels == AV_PIX_FMT_YUVJ422P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // JPEG pictures carry the Rec. 601 matrix by convention; the others Rec. 709.
    e->colorspace = row->pixels == AV_PIX_FMT_YUVJ422P ? AVCOL_SPC_BT470BG
                    : row->pixels == AV_PIX_FMT_RGB24  ? AVCOL_SPC_RGB
                                                       : AVCOL_SPC_BT709;
    e->color_primaries = AVCOL_PRI_BT709;
    e->color_trc = AVCOL_TRC_BT709;
    if (settings->averageBitRate > 0) e->bit_rate = settings->averageBitRate;
    if (settings->keyFrameInterval > 0) e->gop_size = settings->keyFrameInterval;
    if (w->out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (settings->codec == kQVCodecJPEG) {
      // Quality 1,023 is the finest quantiser, 0 the coarsest.
      const uint32_t q = settings->quality ? std::min<uint32_t>(settings->quality, 1023) : 768;
      const int qscale = std::clamp(31 - int(q * 30 / 1023), 1, 31);
      e->flags |= AV_CODEC_FLAG_QSCALE;
      e->global_quality = FF_QP2LAMBDA * qscale;
      e->qmin = e->qmax = qscale;
    } else if (settings->codec == kQVCodecProRes422) {
      av_dict_set(&options, "profile", "standard", 0);
      av_dict_set(&options, "vendor", "apl0", 0);
    } else if (settings->codec == kQVCodecH264) {
      av_dict_set(&options, "preset", "veryfast", 0);
      if (settings->averageBitRate <= 0) {
        const uint32_t q = settings->quality ? std::min<uint32_t>(settings->quality, 1023) : 768;
        char crf[8];
        std::snprintf(crf, sizeof crf, "%d", std::clamp(40 - int(q * 30 / 1023), 0, 51));
        av_dict_set(&options, "crf", crf, 0);
      }
    }
    const int opened = avcodec_open2(e, codec, &options);
    av_dict_free(&options);
    if (opened < 0) err = QVMediaErr_CodecNotFound;
  }
  if (!err) {
    if (avcodec_parameters_from_context(w->video->codecpar, w->encoder) < 0) err = QVMediaErr_InsufficientMemory;
    w->video->time_base = w->encoder->time_base;
    w->video->avg_frame_rate = w->encoder->framerate;
    if (settings->timecode && !settings->mp4) {
      char text[16];
      TimecodeEntry(*settings, text, sizeof text);
      // The muxer drops a timecode it cannot count at the movie's rate (drop-
      // frame at 23.976, say) and still writes the movie: a track asked for
      // that could not be written is a failed movie, so it is checked here.
      AVTimecode check;
      if (!text[0] || av_timecode_init_from_string(&check, w->encoder->framerate, text, nullptr) < 0)
        err = QVMediaErr_ParameterError;
      else
        av_dict_set(&w->video->metadata, "timecode", text, 0);
    }
  }
  if (!err && (!w->audioPath.empty() || w->silentSound)) {
    w->audio = avformat_new_stream(w->out, nullptr);
    if (!w->audio) {
      err = QVMediaErr_InsufficientMemory;
    } else {
      AVCodecParameters* p = w->audio->codecpar;
      p->codec_type = AVMEDIA_TYPE_AUDIO;
      av_channel_layout_default(&p->ch_layout, w->channels);
      p->sample_rate = w->sampleRate;
      w->audio->time_base = AVRational{1, w->sampleRate};
      if (settings->mp4) {
        // The AAC encoder's parameters are set when the audio is written;
        // the stream needs them now, so open a probe encoder for them.
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        AVCodecContext* probe = aac ? avcodec_alloc_context3(aac) : nullptr;
        bool ok = probe != nullptr;
        if (ok) {
          probe->sample_rate = w->sampleRate;
          probe->sample_fmt = AV_SAMPLE_FMT_FLTP;
          av_channel_layout_default(&probe->ch_layout, w->channels);
          probe->time_base = AVRational{1, w->sampleRate};
          probe->bit_rate = 128000LL * std::min(w->channels, 2);
          probe->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
          ok = avcodec_open2(probe, aac, nullptr) >= 0 && avcodec_parameters_from_context(p, probe) >= 0;
        }
        avcodec_free_context(&probe);
        if (!ok) err = QVMediaErr_CodecNotFound;
      } else {
        static constexpr AVCodecID kPCM[3] = {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE};
        p->codec_id = kPCM[w->sampleBytes - 2];
        p->bits_per_coded_sample = 8 * w->sampleBytes;
        p->block_align = w->sampleBytes * w->channels;
        p->bit_rate = int64_t(w->sampleRate) * w->channels * 8 * w->sampleBytes;
      }
    }
  }
  if (!err) {
    if (const int opened = avio_open(&w->out->pb, w->file.temp.c_str(), AVIO_FLAG_WRITE); opened < 0) {
      err = QVMediaErr_ExportFailed;
      *ioStatus = PLStatusFromErrno(AVUNERROR(opened));
    }
  }
  if (!err) {
    AVDictionary* options = nullptr;
    // The index goes first so a reader needs no seek to the end.
    // The colour tags go into the file so readers pick the right matrix.
    av_dict_set(&options, "movflags", settings->mp4 ? "+faststart+write_colr" : "+write_colr", 0);
    if (avformat_write_header(w->out, &options) < 0) {
      err = QVMediaErr_ExportFailed;
      *ioStatus = QVMovieWriterIOStatus(w);
    }
    av_dict_free(&options);
  }
  if (!err && !NewPictureBuffer(w->encoder, w->frame)) err = QVMediaErr_InsufficientMemory;
  if (err) {
    QVMovieWriterAbandon(w);
    return err;
  }
  *out = w;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMovieWriterAddFrame(QVMovieWriter* w, const void* pixels, uint32_t rowBytes, QVMovieWriterPixels layout) {
  if (!w || !pixels) return QVMediaErr_ParameterError;
  const bool wide = layout == kQVMovieWriterRGBA16;
  if (!WritablePicture(w->encoder, w->frame)) return QVMediaErr_InsufficientMemory;
  const int height = w->encoder->height;
  if (!ConvertRows(w, wide ? &w->scale16 : &w->scale, PackedRows(wide, pixels, rowBytes), 0, height, w->frame))
    return QVMediaErr_ExportFailed;
  w->frame->pts = w->frames;
  if (avcodec_send_frame(w->encoder, w->frame) < 0 || !DrainEncoder(w, w->encoder, w->video))
    return QVMediaErr_ExportFailed;
  ++w->frames;
  return QVMediaErr_NoErr;
}

QVMediaErr QVMovieWriterNewPicture(const QVMovieWriter* w, QVMovieWriterPicture** out) {
  if (!w || !out) return QVMediaErr_ParameterError;
  *out = nullptr;
  AVFrame* f = av_frame_alloc();
  auto* picture = f ? new (std::nothrow) QVMovieWriterPicture{f} : nullptr;
  if (!picture) {
    av_frame_free(&f);
    return QVMediaErr_InsufficientMemory;
  }
  if (!NewPictureBuffer(w->encoder, f)) {
    QVMovieWriterFreePicture(picture);
    return QVMediaErr_InsufficientMemory;
  }
  *out = picture;
  return QVMediaErr_NoErr;
}

namespace {

// The bands over the task pool, or one after another on the calling thread.
void RunOnPool(void*, QVMovieWriterPart part, void* work, uint32_t parts) {
  VL_EngineLockGuard hold;  // the pool serves one caller at a time
  VLMPRunParts(part, work, parts, &gVLMPMaster);
}

void RunOnCaller(void*, QVMovieWriterPart part, void* work, uint32_t parts) {
  for (uint32_t k = 0; k < parts; ++k) part(work, k, parts);
}

// The bands every picture is cut into: one a processor.
uint32_t BandCount() { return std::max<uint32_t>(gNumProcessors, 1); }

// The rows into the picture in bands, run by `run`. Band k always covers
// the same rows with converter k, so the bytes do not depend on the threads.
QVMediaErr FillInBands(QVMovieWriter* w, QVMovieWriterPicture* picture, const SourceRows& from,
                       QVMovieWriterRunParts run, void* runner) {
  if (!WritablePicture(w->encoder, picture->frame)) return QVMediaErr_InsufficientMemory;
  if (w->bandScale.empty()) w->bandScale.resize(BandCount());
  BandWork work{w, from, picture->frame};
  run(runner, ConvertBand, &work, uint32_t(w->bandScale.size()));
  return work.failed ? QVMediaErr_ExportFailed : QVMediaErr_NoErr;
}

QVMediaErr FillFromPlanes(QVMovieWriter* w, QVMovieWriterPicture* picture, const FBFrameStruct* frame,
                          QVMovieWriterRunParts run, void* runner) {
  if (!w || !picture || !frame || !frame->baseAddr || !run) return QVMediaErr_ParameterError;
  if (frame->pixelFormat != kFBPixFormatPlanarFloat || frame->planeCount < 3 ||
      frame->width != uint32_t(w->encoder->width) || frame->height != uint32_t(w->encoder->height) ||
      !media::YUVFromPlanesMakes(picture->frame))
    return QVMediaErr_ParameterError;
  if (!WritablePicture(w->encoder, picture->frame)) return QVMediaErr_InsufficientMemory;
  PlaneBandWork work{{}, frame->rowBytes, picture->frame};
  for (uint32_t k = 0; k < 3; ++k)
    work.planes[k] = reinterpret_cast<const float*>(frame->baseAddr + size_t(k) * frame->planeBytes);
  run(runner, ConvertPlaneBand, &work, BandCount());
  return work.failed ? QVMediaErr_ExportFailed : QVMediaErr_NoErr;
}

}  // namespace

QVMediaErr QVMovieWriterFillPicture(QVMovieWriter* w, QVMovieWriterPicture* picture, const uint16_t* pixels,
                                    uint32_t rowBytes) {
  if (!w || !picture || !pixels) return QVMediaErr_ParameterError;
  return FillInBands(w, picture, PackedRows(true, pixels, rowBytes), RunOnPool, nullptr);
}

QVMediaErr QVMovieWriterFillPictureFromPlanes(QVMovieWriter* w, QVMovieWriterPicture* picture,
                                              const FBFrameStruct* frame) {
  return FillFromPlanes(w, picture, frame, RunOnPool, nullptr);
}

QVMediaErr QVMovieWriterFillPictureFromPlanesOnCaller(QVMovieWriter* w, QVMovieWriterPicture* picture,
                                                      const FBFrameStruct* frame) {
  return FillFromPlanes(w, picture, frame, RunOnCaller, nullptr);
}

QVMediaErr QVMovieWriterFillPictureFromPlanesBy(QVMovieWriter* w, QVMovieWriterPicture* picture,
                                                const FBFrameStruct* frame, QVMovieWriterRunParts run, void* runner) {
  return FillFromPlanes(w, picture, frame, run, runner);
}

QVMediaErr QVMovieWriterAddPicture(QVMovieWriter* w, QVMovieWriterPicture* picture) {
  if (!w || !picture) return QVMediaErr_ParameterError;
  picture->frame->pts = w->frames;
  if (avcodec_send_frame(w->encoder, picture->frame) < 0 || !DrainEncoder(w, w->encoder, w->video))
    return QVMediaErr_ExportFailed;
  ++w->frames;
  return QVMediaErr_NoErr;
}

void QVMovieWriterFreePicture(QVMovieWriterPicture* picture) {
  if (!picture) return;
  av_frame_free(&picture->frame);
  delete picture;
}

int64_t QVMovieWriterFrameCount(const QVMovieWriter* w) { return w ? w->frames : 0; }

QVStatus QVMovieWriterIOStatus(const QVMovieWriter* w) {
  if (!w || !w->out || !w->out->pb || w->out->pb->error >= 0) return kQVNoErr;
  return PLStatusFromErrno(AVUNERROR(w->out->pb->error));
}

QVMediaErr QVMovieWriterFinish(QVMovieWriter* w, QVStatus* ioStatus) {
  if (ioStatus) *ioStatus = kQVNoErr;
  if (!w) return QVMediaErr_ParameterError;
  QVMediaErr err = QVMediaErr_NoErr;
  if (avcodec_send_frame(w->encoder, nullptr) < 0 || !DrainEncoder(w, w->encoder, w->video))
    err = QVMediaErr_ExportFailed;
  if (!err && w->audio) err = WriteAudioTrack(w);
  if (!err && av_write_trailer(w->out) < 0) err = QVMediaErr_ExportFailed;
  QVStatus io = QVMovieWriterIOStatus(w);
  if (!err) {
    const int closed = avio_closep(&w->out->pb);
    if (closed < 0) {
      err = QVMediaErr_ExportFailed;
      if (io == kQVNoErr) io = PLStatusFromErrno(AVUNERROR(closed));
    }
  }
  if (err) {
    if (ioStatus) *ioStatus = io;
    QVMovieWriterAbandon(w);
    return err;
  }
  const QVStatus committed = PLCommitReplacement(&w->file);
  FreeWriter(w);
  if (ioStatus) *ioStatus = committed;
  return committed == kQVNoErr ? QVMediaErr_NoErr : QVMediaErr_ExportFailed;
}

void QVMovieWriterAbandon(QVMovieWriter* w) {
  if (!w) return;
  if (w->out && w->out->pb) avio_closep(&w->out->pb);
  if (!w->file.temp.empty()) PLAbandonReplacement(&w->file);
  FreeWriter(w);
}
