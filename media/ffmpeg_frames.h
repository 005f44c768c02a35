// Decoded frames of FFmpeg's libraries into the library's 'BGRA' pixels.
#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace media {

// Scales and converts the frame into pixels ('BGRA': the 32-bit value
// B << 24 | G << 16 | R << 8 | A in the machine's order), reusing *context.
bool ConvertFrameToBGRA(SwsContext** context, const AVFrame* frame, uint8_t* pixels, uint32_t rowBytes,
                        uint32_t width, uint32_t height);

// Planar Y'CbCr frames of 8 or 10 bits (4:2:0, 4:2:2, 4:4:4) into 'BGRA'
// pixels of the frame's size, with the tagged matrix (Rec. 709, else Rec.
// 601) and range: every code the nearest to the exact conversion. False,
// with nothing written, for other layouts.
bool ConvertYUVFrameExactly(const AVFrame* frame, uint8_t* pixels, uint32_t rowBytes);

// Whether the frame is tagged with the Rec. 709 matrix, and with full range.
// The tags are read as the integers FFmpeg stores: a stream may carry a code
// that no enumerator names (a reserved matrix), and loading such a code as
// the enumeration is undefined. Any code but those two reads as untagged.
bool FrameTaggedRec709(const AVFrame* frame);
bool FrameTaggedFullRange(const AVFrame* frame);

// A decoder for the format's stream (threadCount 0: as many as the
// libraries choose); null when none can be had. It refuses a picture past
// the picture budget (picture_budget.h) as soon as its header is read,
// before taking memory for it. VP8 and VP9 with alpha are decoded by
// libvpx, which gives the alpha.
AVCodecContext* OpenStreamDecoder(AVFormatContext* format, int stream, int threadCount);

// avformat_find_stream_info with the decoders it opens held to the picture
// budget: a stream of pictures past it is left without a size (0 x 0)
// instead of being decoded. Its result.
int FindStreamInfoWithinBudget(AVFormatContext* format);

// Null when every video stream whose size the file's headers give fits the
// picture budget at 4 bytes a pixel (what its frames are converted to);
// else the first refusal's reason.
const char* VideoStreamsBudgetRefusal(const AVFormatContext* format);

// The next decoded frame of the stream into frame, reading packets as
// needed; *draining is set once the file has no more packets.
bool DecodeNextFrame(AVFormatContext* format, AVCodecContext* decoder, int stream, AVPacket* packet, AVFrame* frame,
                     bool* draining);

// Sample i of channel c (of channels) of a decoded audio frame, whatever its
// sample format: as a 32-bit integer with the sample in its top bits, and as
// a float (both 0 for formats not known here).
void AudioSampleAt(const AVFrame* frame, int c, int i, int channels, int32_t* whole, float* real);
// The same as 16 bits.
int16_t AudioSampleAt16(const AVFrame* frame, int c, int i, int channels);

}  // namespace media
