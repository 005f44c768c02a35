// PDF documents: the first page, drawn by poppler into a cairo image at 72
// pixels to the inch (one pixel a point), on white paper. The page's size
// in points, rounded up, is the picture's size; a page past 8192 points on
// a side (a few bytes may claim one of 32768 x 32768, 4 GiB of pixels) is
// drawn smaller, its longer side 8192 pixels. A document locked with a
// password, or without pages, is refused, and so is one holding an image
// past the picture budget (poppler would decode it whole, whatever size it
// is drawn at).
//
// Documents are drawn one at a time: poppler's and the font machinery's
// state is shared by the whole process.
#include "media/still_formats.h"

#include <cairo.h>
#include <poppler.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "media/pdf_image_sizes.h"
#include "media/picture_budget.h"

namespace media {

namespace {

constexpr double kMaxSide = 32768;
constexpr double kMaxDrawnSide = 8192;

std::mutex& DrawingLock() {
  static std::mutex lock;
  return lock;
}

struct Held {
  GBytes* bytes = nullptr;
  PopplerDocument* document = nullptr;
  PopplerPage* page = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* context = nullptr;
  GError* error = nullptr;
  ~Held() {
    if (context) cairo_destroy(context);
    if (surface) cairo_surface_destroy(surface);
    if (page) g_object_unref(page);
    if (document) g_object_unref(document);
    if (bytes) g_bytes_unref(bytes);
    if (error) g_error_free(error);
  }
};

}  // namespace

bool PdfRecognised(const uint8_t* bytes, size_t size) { return size >= 5 && std::memcmp(bytes, "%PDF-", 5) == 0; }

QVMediaErr ReadPdfFirstPage(const uint8_t* bytes, size_t size, uint64_t maxPixels, StillPixels* out,
                            const char** why) {
  *out = StillPixels{};
  *why = "";
  // poppler makes each image a picture of its full size however small the
  // page draws it: the images' sizes are judged before anything is drawn.
  if (const char* refused = PdfImageBudgetRefusal(bytes, size)) {
    *why = refused;
    return QVMediaErr_InsufficientMemory;
  }
  std::lock_guard<std::mutex> drawing(DrawingLock());
  std::unique_ptr<uint8_t[]> pixels;  // outlives the surface drawing into it
  Held h;
  h.bytes = g_bytes_new_static(bytes, size);
  h.document = poppler_document_new_from_bytes(h.bytes, nullptr, &h.error);
  if (!h.document) {
    const bool locked = h.error && h.error->domain == POPPLER_ERROR && h.error->code == POPPLER_ERROR_ENCRYPTED;
    *why = locked ? "the PDF document is locked with a password" : "the PDF document is damaged";
    return locked ? QVMediaErr_UnsupportedMediaType : QVMediaErr_FileNotFound;
  }
  if (poppler_document_get_n_pages(h.document) < 1 || !(h.page = poppler_document_get_page(h.document, 0))) {
    *why = "the PDF document has no pages";
    return QVMediaErr_FileNotFound;
  }
  double pointsWide = 0, pointsHigh = 0;
  poppler_page_get_size(h.page, &pointsWide, &pointsHigh);
  if (!(pointsWide >= 1 && pointsHigh >= 1 && pointsWide <= kMaxSide && pointsHigh <= kMaxSide)) {
    *why = "the PDF document's first page is empty or past 32768 points on a side";
    return QVMediaErr_FileNotFound;
  }
  const double longer = pointsWide > pointsHigh ? pointsWide : pointsHigh;
  const double scale = longer > kMaxDrawnSide ? kMaxDrawnSide / longer : 1.0;
  const uint32_t width = uint32_t(std::ceil(pointsWide * scale - 1e-6));
  const uint32_t height = uint32_t(std::ceil(pointsHigh * scale - 1e-6));
  if (const char* refused = PictureBudgetRefusal(width, height, 4)) {
    *why = refused;
    return QVMediaErr_InsufficientMemory;
  }
  if (uint64_t(width) * height > maxPixels) {
    *why = "the PDF document's first page has more pixels than this reader takes";
    return QVMediaErr_InsufficientMemory;
  }
  // The page is drawn straight into the picture's own memory (cairo's rows
  // of ARGB32 pixels are width * 4 bytes apart, as ours are), so that the
  // page costs one picture, not two.
  pixels.reset(new (std::nothrow) uint8_t[size_t(width) * 4 * height]);
  if (!pixels) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(width));
  if (stride != int(width * 4)) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  h.surface = cairo_image_surface_create_for_data(pixels.get(), CAIRO_FORMAT_ARGB32, int(width), int(height), stride);
  if (cairo_surface_status(h.surface) != CAIRO_STATUS_SUCCESS) {
    *why = "not enough memory for the picture";
    return QVMediaErr_InsufficientMemory;
  }
  h.context = cairo_create(h.surface);
  cairo_set_source_rgb(h.context, 1, 1, 1);
  cairo_paint(h.context);
  cairo_scale(h.context, scale, scale);
  poppler_page_render(h.page, h.context);
  cairo_surface_flush(h.surface);
  if (cairo_status(h.context) != CAIRO_STATUS_SUCCESS) {
    *why = "the PDF document's first page cannot be drawn";
    return QVMediaErr_FileNotFound;
  }
  // cairo's pixel is the value A << 24 | R << 16 | G << 8 | B; ours is
  // B << 24 | G << 16 | R << 8 | A, the same bytes the other way round. On
  // white paper every pixel is opaque, so premultiplication changes nothing.
  uint8_t* at = pixels.get();
  for (size_t n = size_t(width) * height; n > 0; --n, at += 4) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    v = __builtin_bswap32(v);
    std::memcpy(at, &v, 4);
  }
  out->pixels = pixels.release();
  out->width = width;
  out->height = height;
  out->rowBytes = width * 4;
  return QVMediaErr_NoErr;
}

}  // namespace media
