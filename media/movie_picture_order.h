// The order a stream's pictures are shown in, read from the pictures
// themselves, for containers that give each packet's decoding time only
// (AVI): H.264 and HEVC by each picture's order count, MPEG-4 part 2 packed
// B-frames (Xvid, DivX) by telling the placeholder packets from pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "media/movie_packets.h"

struct AVCodecParameters;
struct AVPacket;

namespace media {

struct PictureOrder;

// A reader for the stream's codec; null for codecs whose order the
// container's parser already gives (presentation times on the B-frames).
PictureOrder* PictureOrderStart(const AVCodecParameters* codec);
// Reads the next packet of the stream, in decoding order.
void PictureOrderAdd(PictureOrder* order, const AVPacket* packet);
// Fills in the presentation times (pts, one per packet, AV_NOPTS_VALUE
// where not known) the pictures give, on the axis of the decoding times,
// and takes the key mark off placeholder packets, which hold no picture.
void PictureOrderFinish(PictureOrder* order, std::vector<MoviePacket>* packets, std::vector<int64_t>* pts);
void PictureOrderFree(PictureOrder* order);

// MPEG-4 part 2: the video object planes (pictures) that begin in the
// bytes, counted by their start codes.
int PictureOrderCountVOPs(const uint8_t* data, int size);

}  // namespace media
