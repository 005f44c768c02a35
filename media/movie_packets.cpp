// The video packets of a movie, read once, and the frames they show.
//
// A packet's picture is shown at its presentation time; where the file gives
// none (an MPEG program stream stamps only the pictures that begin a PES
// packet) it follows from the decoding times, as MPEG's decoder model has
// it: a picture others are predicted from is shown when the next such
// picture is decoded. The frame a packet shows is its rank among all
// the presentation times; the key frames' ranks tell where decoding must
// start for a frame. Where the container gives no presentation times at all
// (AVI), the pictures give their order (media/movie_picture_order.h).
//
// A picture shown before the first key frame's picture (the leading
// B-frames of a stream cut inside an open group of pictures) is predicted
// from a picture the file no longer holds: decoders drop it, and it is not
// a frame of the movie.
#include "media/movie_packets.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <string>

#include "media/movie_picture_order.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media {

namespace {

// A file is known by its path, inode, size and times: one written again in
// place or replaced is read again.
struct FileStampKey {
  int64_t inode = 0, size = 0, modified = 0, changed = 0;
  bool operator==(const FileStampKey&) const = default;
};

struct CachedTable {
  std::string path;
  FileStampKey stamp;
  int stream = -1;
  std::shared_ptr<const MoviePacketTable> table;
};

constexpr size_t kCachedTables = 8;

std::mutex gCacheLock;
std::vector<CachedTable> gCache;  // most recently used last

bool FileStamp(const char* path, FileStampKey* stamp) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  stamp->inode = int64_t(st.st_ino);
  stamp->size = int64_t(st.st_size);
  stamp->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp->changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

std::shared_ptr<const MoviePacketTable> FindCached(const char* path, const FileStampKey& stamp, int stream) {
  std::lock_guard<std::mutex> hold(gCacheLock);
  for (size_t i = 0; i < gCache.size(); ++i) {
    const CachedTable& c = gCache[i];
    if (c.path == path && c.stamp == stamp && c.stream == stream) {
      std::rotate(gCache.begin() + ptrdiff_t(i), gCache.begin() + ptrdiff_t(i) + 1, gCache.end());
      return gCache.back().table;
    }
  }
  return nullptr;
}

void Remember(const char* path, const FileStampKey& stamp, int stream,
              const std::shared_ptr<const MoviePacketTable>& table) {
  std::lock_guard<std::mutex> hold(gCacheLock);
  if (gCache.size() >= kCachedTables) gCache.erase(gCache.begin());
  gCache.push_back(CachedTable{path, stamp, stream, table});
}

// Presentation times for the packets the file gives none, then each
// packet's rank among them.
void RankPackets(MoviePacketTable* table, const std::vector<int64_t>& pts) {
  std::vector<MoviePacket>& packets = table->packets;
  const size_t n = packets.size();
  // A picture others are predicted from is shown when the next such picture
  // is decoded; a picture shown as it is decoded (pts = dts) is not one.
  // After the last of them, a picture is shown a frame after the last
  // packet is decoded.
  int64_t end = AV_NOPTS_VALUE;
  if (packets[n - 1].dts != AV_NOPTS_VALUE) {
    const int64_t step = n > 1 && packets[n - 2].dts != AV_NOPTS_VALUE ? packets[n - 1].dts - packets[n - 2].dts : 1;
    end = packets[n - 1].dts + std::max<int64_t>(step, 1);
  }
  int64_t nextReference = end;
  for (size_t i = n; i-- > 0;) {
    MoviePacket& p = packets[i];
    p.shownAt = pts[i] != AV_NOPTS_VALUE ? pts[i] : p.dts != AV_NOPTS_VALUE ? nextReference : AV_NOPTS_VALUE;
    if (p.dts != AV_NOPTS_VALUE && pts[i] != p.dts) nextReference = p.dts;
  }
  // A stream without times is shown as it is decoded.
  int64_t previous = -1;
  for (MoviePacket& p : packets) {
    if (p.shownAt == AV_NOPTS_VALUE) p.shownAt = previous + 1;
    previous = p.shownAt;
  }
  // Pictures shown before the first key frame's are not frames.
  const auto firstKey = std::find_if(packets.begin(), packets.end(), [](const MoviePacket& p) { return p.key; });
  const int64_t firstShown = firstKey != packets.end() ? firstKey->shownAt : INT64_MIN;
  std::vector<int64_t> order;
  order.reserve(packets.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    packets[i].frame = -1;
    if (packets[i].shownAt >= firstShown) order.push_back(int64_t(i));
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t a, int64_t b) { return packets[size_t(a)].shownAt < packets[size_t(b)].shownAt; });
  table->shownTimes.resize(order.size());
  for (size_t rank = 0; rank < order.size(); ++rank) {
    packets[size_t(order[rank])].frame = int64_t(rank);
    table->shownTimes[rank] = packets[size_t(order[rank])].shownAt;
  }
}

}  // namespace

std::shared_ptr<const MoviePacketTable> ReadMoviePacketTable(const char* path, AVFormatContext* format, int stream,
                                                             AVPacket* packet, bool decodingTimesOnly) {
  FileStampKey stamp;
  const bool stamped = path && FileStamp(path, &stamp);
  if (stamped) {
    if (std::shared_ptr<const MoviePacketTable> cached = FindCached(path, stamp, stream)) return cached;
  }
  auto table = std::make_shared<MoviePacketTable>();
  std::vector<int64_t> pts;
  // Only the video stream's packets are wanted: the others are skipped
  // unread where the container allows it.
  std::vector<AVDiscard> discards(format->nb_streams);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    discards[i] = format->streams[i]->discard;
    if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
  }
  PictureOrder* pictures = decodingTimesOnly ? PictureOrderStart(format->streams[stream]->codecpar) : nullptr;
  try {
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream) {
        table->packets.push_back(MoviePacket{packet->pos, packet->dts, 0, 0, packet->size,
                                             (packet->flags & AV_PKT_FLAG_KEY) != 0});
        pts.push_back(packet->pts);
        PictureOrderAdd(pictures, packet);
      }
      av_packet_unref(packet);
    }
  } catch (const std::bad_alloc&) {
    av_packet_unref(packet);
    table.reset();
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) format->streams[i]->discard = discards[i];
  if (table) PictureOrderFinish(pictures, &table->packets, &pts);
  PictureOrderFree(pictures);
  if (!table || table->packets.empty()) return nullptr;
  try {
    RankPackets(table.get(), pts);
    for (size_t i = 0; i < table->packets.size(); ++i) {
      const MoviePacket& p = table->packets[i];
      if (p.pos >= 0) table->packetAtPos.emplace(p.pos, int64_t(i));
      if (p.key) table->keyPackets.push_back(int64_t(i));
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (stamped) Remember(path, stamp, stream, table);
  return table;
}

int64_t MoviePacketStartFor(const MoviePacketTable& table, int64_t frame) {
  int64_t start = 0;
  for (int64_t k : table.keyPackets) {
    if (table.packets[size_t(k)].frame > frame) break;
    start = k;
  }
  return start;
}

int64_t MoviePacketReadFrom(const MoviePacketTable& table, int64_t index) {
  // A packet before it where there is one: the first packet read after a
  // jump may come with a piece of the one before.
  int64_t own = -1;
  for (int64_t i = std::min<int64_t>(index, int64_t(table.packets.size()) - 1); i >= 0; --i) {
    if (table.packets[size_t(i)].pos < 0) continue;
    if (i < index) return table.packets[size_t(i)].pos;
    own = table.packets[size_t(i)].pos;
  }
  return own;
}

int64_t MovieFrameAtTime(const MoviePacketTable& table, int64_t t) {
  const std::vector<int64_t>& times = table.shownTimes;
  if (times.empty()) return -1;
  const auto at = std::lower_bound(times.begin(), times.end(), t);
  if (at == times.begin()) return 0;
  if (at == times.end() || t - at[-1] < *at - t) return int64_t(at - times.begin()) - 1;
  return int64_t(at - times.begin());
}

}  // namespace media
