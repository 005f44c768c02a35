// Movies through libavformat and libavcodec. The first video stream is the
// video track; a data stream tagged 'tmcd' (or a "timecode" entry of the
// file or a stream) gives the timecode track's start; audio streams are the
// sound tracks. Frames are decoded in order and seeked to only when a
// caller jumps.
//
// The picture is given as it is meant to be seen: widened or narrowed by
// its sample aspect ratio, and turned by the quarter turns of the stream's
// display matrix (as phones record upright clips). Frames of a stream whose
// frames are not evenly spaced (variable frame rate) are numbered by the
// times the container's index gives each of them, so that every frame is
// delivered once, in its order; evenly spaced frames are numbered by the
// rate.
//
// A container whose index does not list every frame (MPEG program and
// transport streams list none, Matroska and WebM only the key frames) has
// its video packets read once into a table (media/movie_packets.h): it
// counts the frames and gives each its time. A frame is then decoded from
// the last key frame shown at or before it, the packets numbered as they
// are read (by the byte positions the table holds) and stamped with the
// table's times, so that a picture is known by its number whatever times
// the container gives after a seek.
//
// AVI gives decoding times only: where its pictures are decoded out of the
// order they are shown (B-frames), its packets are read into the table too,
// the order they are shown in read from the pictures, and a jump goes to
// the key frame's decoding time. A movie's frames are the pictures it
// shows: samples an edit list hides, and pictures that need one from
// before the file's start, are not frames. A GIF of several pictures is a
// movie.
#include "media/movie_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "media/ffmpeg_frames.h"
#include "media/movie_packets.h"
#include "media/picture_budget.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/timecode.h>
#include <libswscale/swscale.h>
}

struct QVMovie {
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int videoStream = -1;
  double ticksPerFrame = 0;  // of the video stream's time base
  int64_t startTicks = 0;
  int64_t nextFrame = -1;    // the frame the decoder gives next; -1 unknown
  bool draining = false;
  int turns = 0;                    // quarter turns clockwise from the decoded picture to the shown one
  std::vector<uint8_t> unturned;    // a turned picture before its turn
  std::vector<int64_t> frameTimes;  // uneven frames: each frame's time, in order; empty otherwise
  // The packet table of a container that does not index every frame; null otherwise.
  std::shared_ptr<const media::MoviePacketTable> packets;
  int64_t packetIndex = -1;  // the decoding index of the next video packet read; -1 until known
  int64_t doubtful = -1;     // the index the last packet's position named, its size not agreeing
  int64_t feedFrom = 0;      // packets before this index are read past, not decoded
  bool fed = false;          // a packet has gone to the decoder since the last seek
  bool byteSeekFirst = false;  // the container is best sought by byte position (MPEG streams)
  bool seekByDecodingTime = false;  // the container's times are decoding times (AVI)
  QVMovieInfo info{};
};

namespace {

const AVDictionaryEntry* FindTimecodeEntry(const AVFormatContext* format, int* stream) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* st = format->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_DATA && st->codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd')) {
      if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "timecode", nullptr, 0)) {
        *stream = int(i);
        return e;
      }
    }
  }
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (const AVDictionaryEntry* e = av_dict_get(format->streams[i]->metadata, "timecode", nullptr, 0)) {
      *stream = int(i);
      return e;
    }
  *stream = -1;
  return av_dict_get(format->metadata, "timecode", nullptr, 0);
}

void ReadTimecode(QVMovie* movie, AVRational rate) {
  int stream = -1;
  const AVDictionaryEntry* entry = FindTimecodeEntry(movie->format, &stream);
  if (!entry || rate.num <= 0 || rate.den <= 0) return;
  AVTimecode tc;
  if (av_timecode_init_from_string(&tc, rate, entry->value, nullptr) < 0) return;
  movie->info.hasTimecodeTrack = true;
  movie->info.timecodeStart = tc.start;
  movie->info.timecodeQuanta = tc.fps;
  movie->info.timecodeDrop = (tc.flags & AV_TIMECODE_FLAG_DROPFRAME) != 0;
}

void ReadSoundTracks(QVMovie* movie) {
  for (unsigned i = 0; i < movie->format->nb_streams; ++i) {
    const AVCodecParameters* par = movie->format->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO || movie->info.soundTrackCount >= kQVMovieMaxSoundTracks) continue;
    QVMovieSoundTrack& track = movie->info.soundTracks[movie->info.soundTrackCount++];
    track.channelCount = uint32_t(par->ch_layout.nb_channels);
    track.sampleRate = uint32_t(par->sample_rate);
    int bits = av_get_bits_per_sample(par->codec_id);
    if (bits <= 0) bits = par->bits_per_raw_sample;
    if (bits <= 0) bits = par->bits_per_coded_sample;
    track.sampleSize = bits > 0 ? uint32_t(bits) : 16;
  }
}

bool OpenDecoder(QVMovie* movie) {
  movie->decoder = media::OpenStreamDecoder(movie->format, movie->videoStream, 0);
  movie->packet = av_packet_alloc();
  movie->frame = av_frame_alloc();
  return movie->decoder && movie->packet && movie->frame;
}

int64_t FrameIndexOf(const QVMovie* movie, const AVFrame* frame) {
  const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  if (pts == AV_NOPTS_VALUE) return -1;
  if (movie->packets) return media::MovieFrameAtTime(*movie->packets, pts);
  const std::vector<int64_t>& times = movie->frameTimes;
  if (!times.empty()) {
    // The frame whose time is nearest.
    const auto at = std::lower_bound(times.begin(), times.end(), pts);
    if (at == times.begin()) return 0;
    if (at == times.end() || pts - at[-1] < *at - pts) return int64_t(at - times.begin()) - 1;
    return int64_t(at - times.begin());
  }
  if (movie->ticksPerFrame <= 0) return -1;
  return std::llround(double(pts - movie->startTicks) / movie->ticksPerFrame);
}

// After a seek: the decoder emptied, and the packets to be numbered afresh
// (from `index` when the seek's landing is known, else by their positions).
void Restart(QVMovie* movie, int64_t index, int64_t feedFrom) {
  avcodec_flush_buffers(movie->decoder);
  movie->draining = false;
  movie->nextFrame = -1;
  movie->packetIndex = index;
  movie->doubtful = -1;
  movie->feedFrom = feedFrom;
  movie->fed = false;
}

// The decoding index of a video packet just read, -1 while it is not
// known. A packet whose byte position and size are the table's is that
// packet; after it they are counted on. Reading from a byte position, the
// first packet may differ from the table's in size: a piece of the picture
// before, or the picture with that piece in front of it. The size of the
// packet after it tells which.
int64_t NumberPacket(QVMovie* movie, const AVPacket* packet) {
  const media::MoviePacketTable& table = *movie->packets;
  const int64_t count = int64_t(table.packets.size());
  const auto at = packet->pos >= 0 ? table.packetAtPos.find(packet->pos) : table.packetAtPos.end();
  const bool named = at != table.packetAtPos.end();
  int64_t index = -1;
  if (named && table.packets[size_t(at->second)].size == packet->size) {
    index = at->second;
  } else if (movie->packetIndex >= 0) {
    index = movie->packetIndex;
  } else if (movie->doubtful >= 0) {
    const int64_t i = movie->doubtful;
    if (table.packets[size_t(i)].size == packet->size) index = i;
    else if (i + 1 < count && table.packets[size_t(i + 1)].size == packet->size) index = i + 1;
  }
  movie->doubtful = index < 0 && named ? at->second : -1;
  movie->packetIndex = index >= 0 ? index + 1 : -1;
  return index;
}

// The next decoded frame of a movie with a packet table: the video packets
// are numbered as they are read, those before the one to start from are
// read past, and the others are decoded stamped with the table's times.
// False at the end of the movie, or (*overshot set) when the reading began
// past the packet decoding must start from or never found its place.
bool DecodeNextNumberedFrame(QVMovie* movie, bool* overshot) {
  const media::MoviePacketTable& table = *movie->packets;
  const int64_t count = int64_t(table.packets.size());
  AVPacket* packet = movie->packet;
  for (;;) {
    const int got = avcodec_receive_frame(movie->decoder, movie->frame);
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN) || movie->draining) return false;
    if (av_read_frame(movie->format, packet) < 0) {
      if (!movie->fed) {
        *overshot = true;
        return false;
      }
      movie->draining = true;
      avcodec_send_packet(movie->decoder, nullptr);
      continue;
    }
    if (packet->stream_index == movie->videoStream) {
      const int64_t index = NumberPacket(movie, packet);
      if (index >= 0 && index < count) {
        if (!movie->fed && index > movie->feedFrom) {
          av_packet_unref(packet);
          *overshot = true;
          return false;
        }
        if (index >= movie->feedFrom) {
          const media::MoviePacket& p = table.packets[size_t(index)];
          packet->pts = p.shownAt;
          packet->dts = p.dts;
          movie->fed = true;
          avcodec_send_packet(movie->decoder, packet);
        }
      }
    }
    av_packet_unref(packet);
  }
}

bool SeekTo(QVMovie* movie, int64_t frame) {
  const std::vector<int64_t>& times = movie->frameTimes;
  const int64_t target = !times.empty() ? times[size_t(std::min<int64_t>(frame, int64_t(times.size()) - 1))]
                                        : movie->startTicks + int64_t(std::floor(double(frame) * movie->ticksPerFrame));
  if (av_seek_frame(movie->format, movie->videoStream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(movie->format, movie->videoStream, movie->startTicks, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  avcodec_flush_buffers(movie->decoder);
  movie->draining = false;
  movie->nextFrame = -1;
  return true;
}

// To the file's start: by byte position where the container allows it (a
// program stream's times may not lead to its first key frame), else by time
// (a container with a table of contents is sought through it).
bool SeekToStart(QVMovie* movie) {
  const bool byTime = movie->packets && !movie->byteSeekFirst;
  if ((byTime || av_seek_frame(movie->format, -1, 0, AVSEEK_FLAG_BYTE) < 0) &&
      av_seek_frame(movie->format, movie->videoStream, movie->startTicks, AVSEEK_FLAG_BACKWARD) < 0 &&
      (!byTime || av_seek_frame(movie->format, -1, 0, AVSEEK_FLAG_BYTE) < 0))
    return false;
  Restart(movie, 0, 0);
  movie->nextFrame = 0;
  return true;
}

// Decodes on until the frame numbered `frame` (or the first one after it)
// is in movie->frame; false when the movie ends first, or (*overshot set)
// when a numbered reading began past its starting packet.
bool DecodeUntil(QVMovie* movie, int64_t frame, bool* overshot = nullptr) {
  for (;;) {
    bool over = false;
    const bool got = movie->packets ? DecodeNextNumberedFrame(movie, &over)
                                    : media::DecodeNextFrame(movie->format, movie->decoder, movie->videoStream,
                                                             movie->packet, movie->frame, &movie->draining);
    if (!got) {
      if (overshot) *overshot = over;
      return false;
    }
    int64_t index = FrameIndexOf(movie, movie->frame);
    if (index < 0) index = movie->nextFrame >= 0 ? movie->nextFrame : frame;
    movie->nextFrame = index + 1;
    if (index >= frame) return true;
    av_frame_unref(movie->frame);
  }
}

// Frame `frame` of a movie with a packet table into movie->frame: decoded
// from the last key frame shown at or before it. The seek goes by byte
// position or by time, whichever the container is best sought by, then the
// other, then from the file's start, until the reading does not begin past
// that key frame.
bool DecodeNumberedFrame(QVMovie* movie, int64_t frame) {
  const media::MoviePacketTable& table = *movie->packets;
  const int64_t start = media::MoviePacketStartFor(table, frame);
  for (int way = start > 0 ? 0 : 2; way < 3; ++way) {
    if (way == 2) {
      if (!SeekToStart(movie)) return false;
    } else if ((way == 0) == movie->byteSeekFirst) {
      const int64_t pos = media::MoviePacketReadFrom(table, start);
      if (pos < 0 || av_seek_frame(movie->format, -1, pos, AVSEEK_FLAG_BYTE) < 0) continue;
      Restart(movie, -1, start);
    } else {
      const media::MoviePacket& p = table.packets[size_t(start)];
      if (av_seek_frame(movie->format, movie->videoStream, movie->seekByDecodingTime ? p.dts : p.shownAt,
                        AVSEEK_FLAG_BACKWARD) < 0)
        continue;
      Restart(movie, -1, start);
    }
    bool overshot = false;
    if (DecodeUntil(movie, frame, &overshot)) return true;
    if (!overshot) return false;
  }
  return false;
}

bool FormatNamed(const AVFormatContext* format, const char* name) {
  return format->iformat && std::strcmp(format->iformat->name, name) == 0;
}

// The image demuxers. (A GIF is a movie when it holds more than one picture.)
bool IsImageFormat(const AVFormatContext* format) {
  const char* name = format->iformat ? format->iformat->name : "";
  const size_t n = std::strlen(name);
  return std::strcmp(name, "image2") == 0 || (n > 5 && std::strcmp(name + n - 5, "_pipe") == 0);
}

// The samples a movie shows: where the container's index lists every
// sample, those its edit list does not hide; else the count the stream
// gives (0 when it gives none).
int64_t ShownSampleCount(AVStream* st) {
  if (st->nb_frames <= 0) return 0;
  const int entries = avformat_index_get_entries_count(st);
  if (entries < st->nb_frames) return st->nb_frames;
  int64_t shown = 0;
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (e && !(e->flags & AVINDEX_DISCARD_FRAME)) ++shown;
  }
  return shown;
}

// Quarter turns clockwise the display matrix asks for, as players turn the
// picture (0 without a matrix or for turns other than quarter ones).
int DisplayTurns(const AVStream* st) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return 0;
  int32_t matrix[9];
  std::memcpy(matrix, data, sizeof matrix);
  const double angle = av_display_rotation_get(matrix);  // degrees counter-clockwise
  if (!std::isfinite(angle)) return 0;
  const int turns = int(std::lround(-angle / 90.0)) % 4;
  return turns < 0 ? turns + 4 : turns;
}

// The picture's width as shown: its samples' aspect ratio applied.
uint32_t ShownWidth(AVFormatContext* format, AVStream* st) {
  const uint32_t width = uint32_t(st->codecpar->width);
  const AVRational sar = av_guess_sample_aspect_ratio(format, st, nullptr);
  if (sar.num <= 0 || sar.den <= 0 || sar.num == sar.den) return width;
  const double shown = std::round(double(width) * sar.num / sar.den);
  return uint32_t(std::clamp(shown, 1.0, 16384.0));
}

// Every frame's time from the container's index, when it lists every frame
// of the stream and their spacing is uneven; the times are moved so that
// the first is the stream's start (an index gives decoding times).
void ReadUnevenFrameTimes(QVMovie* movie, AVStream* st) {
  const int count = avformat_index_get_entries_count(st);
  if (count < 3 || st->nb_frames <= 0) return;
  std::vector<int64_t> times;
  times.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (e && !(e->flags & AVINDEX_DISCARD_FRAME)) times.push_back(e->timestamp);
  }
  if (int64_t(times.size()) != st->nb_frames) return;
  std::sort(times.begin(), times.end());
  const int64_t step = times[1] - times[0];
  bool even = true;
  for (size_t i = 2; i < times.size() && even; ++i) even = std::llabs(times[i] - times[i - 1] - step) <= 1;
  if (even) return;
  const int64_t shift = movie->startTicks - times[0];
  for (int64_t& t : times) t += shift;
  movie->frameTimes = std::move(times);
}

// The decoded picture turned by `turns` quarter turns clockwise: from
// width x height pixels at from into the turned size at to.
void TurnPicture(const uint8_t* from, uint32_t width, uint32_t height, int turns, uint8_t* to, uint32_t toRowBytes) {
  const uint32_t shownWidth = turns % 2 ? height : width, shownHeight = turns % 2 ? width : height;
  for (uint32_t y = 0; y < shownHeight; ++y) {
    uint8_t* row = to + size_t(y) * toRowBytes;
    for (uint32_t x = 0; x < shownWidth; ++x) {
      uint32_t sx, sy;
      switch (turns) {
        case 1: sx = y; sy = height - 1 - x; break;
        case 2: sx = width - 1 - x; sy = height - 1 - y; break;
        default: sx = width - 1 - y; sy = x; break;
      }
      std::memcpy(row + size_t(x) * 4, from + (size_t(sy) * width + sx) * 4, 4);
    }
  }
}

// Why the last QVMovieOpen of this thread failed, when it knows.
thread_local const char* gOpenFailure = "";

// Closes the movie being opened, noting why it cannot be read.
QVMovieOpenResult OpenFailed(QVMovie* movie, const char* why) {
  gOpenFailure = why;
  QVMovieClose(movie);
  return kQVMovieOpenFailed;
}

}  // namespace

QVMovieOpenResult QVMovieOpen(const char* path, QVMovie** out) {
  *out = nullptr;
  QVMovie* movie = new (std::nothrow) QVMovie();
  if (!movie) return kQVMovieOpenFailed;
  gOpenFailure = "";
  const int opened = avformat_open_input(&movie->format, path, nullptr, nullptr);
  if (opened < 0) {
    delete movie;
    return opened == AVERROR_INVALIDDATA ? kQVMovieNotAMovie : kQVMovieOpenFailed;
  }
  // Single pictures (the image demuxers) are stills, not movies.
  if (IsImageFormat(movie->format)) {
    QVMovieClose(movie);
    return kQVMovieNotAMovie;
  }
  // A picture size the container's headers give is judged before any frame
  // is decoded (finding the streams' parameters decodes one).
  if (const char* refused = media::VideoStreamsBudgetRefusal(movie->format)) return OpenFailed(movie, refused);
  if (media::FindStreamInfoWithinBudget(movie->format) < 0) {
    QVMovieClose(movie);
    return kQVMovieNotAMovie;
  }
  for (unsigned i = 0; i < movie->format->nb_streams; ++i) {
    const AVStream* st = movie->format->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      movie->videoStream = int(i);
      break;
    }
  }
  QVMovieInfo& info = movie->info;
  AVRational rate{0, 1};
  bool counted = false;
  if (movie->videoStream >= 0) {
    const AVStream* st = movie->format->streams[movie->videoStream];
    // Its decoder, held to the budget, found no size: a damaged picture or
    // one past the budget.
    if (st->codecpar->width <= 0 || st->codecpar->height <= 0)
      return OpenFailed(movie, media::PictureBudgetDamagedOrPast());
    if (const char* refused = media::VideoStreamsBudgetRefusal(movie->format)) return OpenFailed(movie, refused);
    if (!OpenDecoder(movie) || st->codecpar->width > 16384 || st->codecpar->height > 16384) {
      QVMovieClose(movie);
      return kQVMovieOpenFailed;
    }
    info.hasVideo = true;
    movie->turns = DisplayTurns(st);
    const uint32_t shownWidth = ShownWidth(movie->format, movie->format->streams[movie->videoStream]);
    const uint32_t shownHeight = uint32_t(st->codecpar->height);
    // The box its frames are shown in, stretched to square pixels, is held
    // to the budget too.
    if (const char* refused = media::PictureBudgetRefusal(shownWidth, shownHeight, 4))
      return OpenFailed(movie, refused);
    info.boxWidth = movie->turns % 2 ? shownHeight : shownWidth;
    info.boxHeight = movie->turns % 2 ? shownWidth : shownHeight;
    rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      info.mediaTimeScale = rate.num;
      info.firstSampleDuration = rate.den;
      movie->ticksPerFrame = double(st->time_base.den) * rate.den / (double(st->time_base.num) * rate.num);
    }
    movie->startTicks = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
      info.durationSeconds = double(st->duration) * st->time_base.num / st->time_base.den;
    else if (movie->format->duration > 0)
      info.durationSeconds = double(movie->format->duration) / AV_TIME_BASE;
    info.sampleCount = ShownSampleCount(movie->format->streams[movie->videoStream]);
    ReadUnevenFrameTimes(movie, movie->format->streams[movie->videoStream]);
    // A container whose index does not list every frame has its video
    // packets read once into a table, and is read again from its start; so
    // has one that gives decoding times only, where pictures are decoded out
    // of the order they are shown.
    movie->seekByDecodingTime = FormatNamed(movie->format, "avi") && st->codecpar->video_delay > 0;
    if (movie->seekByDecodingTime || !(st->nb_frames > 0 && avformat_index_get_entries_count(st) >= st->nb_frames)) {
      movie->packets = media::ReadMoviePacketTable(path, movie->format, movie->videoStream, movie->packet,
                                                   movie->seekByDecodingTime);
      if (movie->packets) {
        info.sampleCount = int64_t(movie->packets->shownTimes.size());
        movie->frameTimes.clear();
      }
      counted = true;
      const int flags = movie->format->iformat->flags;
      movie->byteSeekFirst = (flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK);
    }
    if (const AVCodecDescriptor* d = avcodec_descriptor_get(st->codecpar->codec_id)) {
      const char* name = d->long_name && std::strlen(d->long_name) < 32 ? d->long_name : d->name;
      std::snprintf(info.codecName, sizeof info.codecName, "%s", name);
    }
  }
  // A GIF of one picture is a still.
  if (FormatNamed(movie->format, "gif") && info.sampleCount < 2) {
    QVMovieClose(movie);
    return kQVMovieNotAMovie;
  }
  ReadTimecode(movie, rate);
  ReadSoundTracks(movie);
  // After counting, the first frame is sought (a failed seek leaves
  // nothing to decode, which the decoding reports).
  movie->nextFrame = 0;
  if (counted && !SeekToStart(movie)) movie->nextFrame = -1;
  *out = movie;
  return kQVMovieOpened;
}

void QVMovieClose(QVMovie* movie) {
  if (!movie) return;
  av_frame_free(&movie->frame);
  av_packet_free(&movie->packet);
  avcodec_free_context(&movie->decoder);
  sws_freeContext(movie->scaler);
  avformat_close_input(&movie->format);
  delete movie;
}

const QVMovieInfo* QVMovieGetInfo(const QVMovie* movie) { return &movie->info; }

const char* QVMovieOpenFailureReason() { return gOpenFailure; }

bool QVMovieDecodeFrame(QVMovie* movie, int64_t frame, uint8_t* pixels, uint32_t rowBytes, uint32_t width,
                        uint32_t height) {
  if (!movie || !movie->decoder || frame < 0 || !pixels) return false;
  bool found;
  if (frame == movie->nextFrame) {
    found = DecodeUntil(movie, frame);
  } else if (movie->packets) {
    found = DecodeNumberedFrame(movie, frame);
  } else {
    // A seek lands on the key frame at or before the time; where a
    // container's seek finds a time but no key frame (an MPEG program
    // stream's), the movie is read again from its start.
    found = SeekTo(movie, frame) && DecodeUntil(movie, frame);
    if (!found) found = SeekToStart(movie) && DecodeUntil(movie, frame);
  }
  if (!found) return false;
  bool ok;
  if (movie->turns == 0) {
    ok = media::ConvertFrameToBGRA(&movie->scaler, movie->frame, pixels, rowBytes, width, height);
  } else {
    // Decoded at the unturned size, then turned into place.
    const uint32_t w = movie->turns % 2 ? height : width, h = movie->turns % 2 ? width : height;
    try {
      movie->unturned.resize(size_t(w) * h * 4);
    } catch (const std::bad_alloc&) {
      av_frame_unref(movie->frame);
      return false;
    }
    ok = media::ConvertFrameToBGRA(&movie->scaler, movie->frame, movie->unturned.data(), w * 4, w, h);
    if (ok) TurnPicture(movie->unturned.data(), w, h, movie->turns, pixels, rowBytes);
  }
  av_frame_unref(movie->frame);
  return ok;
}
