// The video packets of a movie whose container does not list every frame
// (MPEG program and transport streams, Matroska and WebM, which index only
// key frames or nothing): read once from end to end, and kept for the file
// so that opening it again does not read it again. From the table a frame
// is found by number: the key frame to start decoding from, where in the
// file that key frame's data begins, and each packet's time as shown.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace media {

struct MoviePacket {
  int64_t pos;       // byte position the container gives, -1 when it gives none
  int64_t dts;       // decoding time, as a reading from the start gives it
  int64_t shownAt;   // presentation time; estimated from the decoding time where the file gives none
  int64_t frame;     // the frame the packet's picture is: its rank in presentation order; -1 when
                     // it cannot be decoded (it needs a picture from before the file's start)
  int32_t size;
  bool key;          // decoding can start here: a key frame that holds a picture
};

struct MoviePacketTable {
  std::vector<MoviePacket> packets;          // in decoding order
  std::vector<int64_t> shownTimes;           // frame n's presentation time, frames in order (one per frame)
  std::unordered_map<int64_t, int64_t> packetAtPos;  // packet index by byte position
  std::vector<int64_t> keyPackets;           // indexes of the key packets, in decoding order
};

// The table of the stream's packets, read from the format's current
// position to its end (the caller seeks back afterwards); the same table
// as before when the file at path (the same file, of the same size and
// times) is one of the eight read last. Null when the stream has no packet
// or the memory cannot be had. decodingTimesOnly: the container gives each
// packet's decoding time and no presentation time (AVI), so the order the
// pictures are shown in is read from the pictures themselves.
std::shared_ptr<const MoviePacketTable> ReadMoviePacketTable(const char* path, AVFormatContext* format, int stream,
                                                             AVPacket* packet, bool decodingTimesOnly);

// The packet index to start decoding from for frame: the last key packet
// whose picture is shown at or before the frame (0 when none is).
int64_t MoviePacketStartFor(const MoviePacketTable& table, int64_t frame);

// The byte position to read from so that packet index and all after it
// come: the position of the nearest packet before it that has one (of the
// packet itself when none before has); -1 when none has.
int64_t MoviePacketReadFrom(const MoviePacketTable& table, int64_t index);

// The frame shown at presentation time t: the one whose time it is, else
// the nearest.
int64_t MovieFrameAtTime(const MoviePacketTable& table, int64_t t);

}  // namespace media
