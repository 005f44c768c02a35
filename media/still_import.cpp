// Still images through libavformat's image demuxers and libavcodec's image
// decoders: the first picture of the file at its own size, as 'BGRA'; a
// file whose type code gives its kind (and whose name does not) through
// the image demuxer with that kind's decoder. TIFF pictures are read
// through libtiff instead (FFmpeg's decoder reads some wrong, and gives
// black for compressions it does not undo); PICT files
// through our own picture reader; MacPaint, QuickTime Image and PDF files,
// which no demuxer knows, and arithmetic-coded JPEG, which FFmpeg's decoder
// does not read, by the readers of still_formats.h from the file's bytes.
#include "media/movie_reader.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "media/ffmpeg_frames.h"
#include "media/media_errors.h"
#include "media/media_internal.h"
#include "media/picture_budget.h"
#include "media/picture_raster.h"
#include "media/still_formats.h"
#include "media/still_header_size.h"
#include "media/tiff_still.h"
#include "platform/file_contents.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

struct Still {
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  ~Still() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    sws_freeContext(scaler);
    avformat_close_input(&format);
  }
};

constexpr int kMaxSide = 32768;

// Why the last QVStillImport of this thread failed, when it knows more than
// its code says.
thread_local const char* gWhy = "";

// Files read whole by the readers of still_formats.h are at most this large.
constexpr size_t kMaxBytesFileSize = size_t(512) << 20;
// Enough of a file's start to know it by.
constexpr size_t kHeadBytes = 132;

bool IsMacPaint(const char* path, const uint8_t* bytes, size_t size) {
  return media::MacPaintIsWrapped(bytes, size) ||
         ((media::FileKindIs(path, "MacPaint") || media::ExtensionIs(path, "pntg")) &&
          media::MacPaintVersionKnown(bytes, size));
}
bool IsQuickTimeImage(const char*, const uint8_t* bytes, size_t size) {
  return media::QuickTimeImageRecognised(bytes, size);
}
bool IsPdf(const char*, const uint8_t* bytes, size_t size) { return media::PdfRecognised(bytes, size); }

struct BytesKind {
  bool (*recognise)(const char* path, const uint8_t* head, size_t size);
  media::StillBytesReader read;
};
const BytesKind kBytesKinds[] = {
    {IsMacPaint, media::ReadMacPaintStill},
    {IsQuickTimeImage, media::ReadQuickTimeImage},
    {IsPdf, media::ReadPdfFirstPage},
};

// The file read whole by `read`. 1001 when it cannot be read.
QVMediaErr ImportBytes(const char* path, media::StillBytesReader read, uint8_t** pixels, uint32_t* width,
                       uint32_t* height, uint32_t* rowBytes) {
  std::string bytes;
  const QVStatus status = PLReadFileContents(path, kMaxBytesFileSize, &bytes);
  if (status != kQVNoErr) {
    gWhy = status == kQVErrParam ? "the file is larger than 512 MiB" : PLReadFailureReason(status);
    return QVMediaErr_FileNotFound;
  }
  media::StillPixels still;
  const QVMediaErr err =
      read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), media::kPictureBudgetPixels, &still, &gWhy);
  if (err) return err;
  *pixels = still.pixels;
  *width = still.width;
  *height = still.height;
  *rowBytes = still.rowBytes;
  return QVMediaErr_NoErr;
}

// Null when the picture's size, as its header gives it, fits the picture
// budget, or is not known before decoding (the decoder, held to the budget,
// then refuses it); else why not. The demuxer's size when it read one, else
// a PNG's or a JPEG's header, else a TIFF file's tags.
const char* HeaderBudgetRefusal(const char* path, const AVFormatContext* format) {
  if (const char* refused = media::VideoStreamsBudgetRefusal(format)) return refused;
  uint32_t width = 0, height = 0;
  bool known = false;
  if (const int fd = PLOpenRegularFile(path, nullptr); fd >= 0) {
    std::unique_ptr<uint8_t[]> head(new (std::nothrow) uint8_t[media::kStillHeaderBytes]);
    const ssize_t got = head ? ::pread(fd, head.get(), media::kStillHeaderBytes, 0) : -1;
    ::close(fd);
    known = got > 0 && media::StillHeaderSize(head.get(), size_t(got), &width, &height);
  }
  if (!known && format->nb_streams > 0 && format->streams[0]->codecpar->codec_id == AV_CODEC_ID_TIFF)
    known = media::TiffPictureSize(path, &width, &height);
  return known ? media::PictureBudgetRefusal(width, height, 4) : nullptr;
}

// Whether the JPEG file's first frame is arithmetic-coded, judged from its
// first 1 MiB: the frame follows the tables and application segments.
bool JpegFileIsArithmetic(const char* path) {
  constexpr size_t kLook = size_t(1) << 20;
  const int fd = PLOpenRegularFile(path, nullptr);
  if (fd < 0) return false;
  uint8_t start[3] = {};
  std::string head;
  ssize_t got = ::pread(fd, start, sizeof start, 0);
  if (got == 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) {
    head.assign(kLook, '\0');
    got = ::pread(fd, head.data(), kLook, 0);
  } else {
    got = 0;
  }
  ::close(fd);
  return got > 0 && media::JpegIsArithmetic(reinterpret_cast<const uint8_t*>(head.data()), size_t(got));
}

}  // namespace

namespace media {

StillBytesReader FindStillBytesReader(const char* path, const uint8_t* bytes, size_t size) {
  for (const BytesKind& kind : kBytesKinds)
    if (kind.recognise(path, bytes, size)) return kind.read;
  return nullptr;
}

StillBytesReader FindStillBytesReaderOfFile(const char* path) {
  uint8_t head[kHeadBytes];
  ssize_t headSize = -1;
  if (const int fd = PLOpenRegularFile(path, nullptr); fd >= 0) {
    headSize = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
  }
  return headSize > 0 ? FindStillBytesReader(path, head, size_t(headSize)) : nullptr;
}

}  // namespace media

QVMediaErr QVStillImport(const char* path, uint8_t** pixels, uint32_t* width, uint32_t* height, uint32_t* rowBytes) {
  *pixels = nullptr;
  gWhy = "";
  // PICT files are drawn by our own picture reader: FFmpeg's decoder reads
  // only some of their pixel maps and none of their drawing.
  if (media::IsPictFile(path)) {
    const QVMediaErr err = media::PictFileRead(path, pixels, width, height, rowBytes);
    gWhy = media::PictureFailureReason(err);
    return err;
  }
  if (media::StillBytesReader read = media::FindStillBytesReaderOfFile(path))
    return ImportBytes(path, read, pixels, width, height, rowBytes);
  if (JpegFileIsArithmetic(path)) return ImportBytes(path, media::ReadJpegStill, pixels, width, height, rowBytes);
  Still s;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "pattern_type", "none", 0);  // a '%' in the name is part of the name
  // A file whose type code names its kind but whose name does not is read
  // as a picture of that kind's codec (a Targa picture has no first bytes
  // to know it by).
  const AVInputFormat* forced = nullptr;
  const media::KindRow* kind = media::FileKind(path);
  if (kind && !kind->movie && !media::ExtensionIs(path, kind->extension)) {
    const std::string named = std::string("picture.") + kind->extension;
    const AVCodecID codec =
        av_guess_codec(av_guess_format("image2", nullptr, nullptr), nullptr, named.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
    forced = codec != AV_CODEC_ID_NONE ? av_find_input_format("image2") : nullptr;
    if (forced) {
      s.format = avformat_alloc_context();
      if (!s.format) {
        av_dict_free(&options);
        return QVMediaErr_InsufficientMemory;
      }
      s.format->video_codec_id = codec;
    }
  }
  const int opened = avformat_open_input(&s.format, path, forced, &options);
  av_dict_free(&options);
  if (opened < 0)
    return opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) ? QVMediaErr_FileNotFound
                                                                  : QVMediaErr_UnsupportedMediaType;
  // Finding the stream's parameters decodes the picture: its size is judged first.
  if (const char* refused = HeaderBudgetRefusal(path, s.format)) {
    gWhy = refused;
    return QVMediaErr_InsufficientMemory;
  }
  if (media::FindStreamInfoWithinBudget(s.format) < 0) return QVMediaErr_UnsupportedMediaType;
  int stream = -1;
  for (unsigned i = 0; i < s.format->nb_streams; ++i)
    if (s.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      stream = int(i);
      break;
    }
  if (stream < 0) return QVMediaErr_UnsupportedMediaType;
  if (!avcodec_find_decoder(s.format->streams[stream]->codecpar->codec_id)) return QVMediaErr_UnsupportedMediaType;
  if (s.format->streams[stream]->codecpar->codec_id == AV_CODEC_ID_TIFF)
    return media::ReadTiffStill(path, pixels, width, height, rowBytes, &gWhy);
  s.decoder = media::OpenStreamDecoder(s.format, stream, 1);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.frame) return QVMediaErr_InsufficientMemory;
  if (!s.decoder) return QVMediaErr_UnsupportedMediaType;
  bool draining = false;
  const bool have = media::DecodeNextFrame(s.format, s.decoder, stream, s.packet, s.frame, &draining);
  if (!have && s.format->streams[stream]->codecpar->width <= 0) {
    // Neither the search for its parameters nor its decoder, both held to
    // the budget, found the picture's size.
    gWhy = media::PictureBudgetDamagedOrPast();
    return QVMediaErr_FileNotFound;
  }
  if (!have || s.frame->width <= 0 || s.frame->height <= 0 || s.frame->width > kMaxSide ||
      s.frame->height > kMaxSide)
    return QVMediaErr_FileNotFound;
  const uint32_t w = uint32_t(s.frame->width), h = uint32_t(s.frame->height);
  uint8_t* buffer = new (std::nothrow) uint8_t[size_t(w) * 4 * h];
  if (!buffer) return QVMediaErr_InsufficientMemory;
  if (!media::ConvertFrameToBGRA(&s.scaler, s.frame, buffer, w * 4, w, h)) {
    delete[] buffer;
    return QVMediaErr_UnsupportedMediaType;
  }
  *pixels = buffer;
  *width = w;
  *height = h;
  *rowBytes = w * 4;
  return QVMediaErr_NoErr;
}

const char* QVStillImportFailureReason() { return gWhy; }
