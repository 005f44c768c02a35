// The sizes of the images a PDF document holds, read from the document's
// bytes before poppler draws anything: poppler turns each image into a
// picture of its own full size (4 bytes a pixel) however small it is drawn,
// so a small document can hold an image that costs gigabytes.
//
// Two places give an image's size:
// - An image XObject: a stream whose dictionary holds /Subtype /Image. The
//   dictionary of a stream is never compressed (streams are not kept in
//   object streams), so it is read as it stands in the file: the text from
//   the "obj" keyword before /Subtype to the "stream" keyword after it, with
//   its /Width and /Height, each an integer or a reference "N G R" to an
//   integer object, found as "N G obj" in the file or in an object stream
//   (a stream of /Type /ObjStm: /N pairs "number offset", then the objects,
//   each at /First plus its offset).
// - An image drawn inline in a content stream: "BI", its dictionary with
//   /W or /Width and /H or /Height (integers), "ID", the data, "EI".
// Content streams are read where they stand in the file and, held in
// Flate compression alone (/Filter /FlateDecode, no predictor), once
// inflated; object streams likewise. Streams under other filters, and
// those that say they are images, are not read for inline images.
// The inflating is bounded: at most kPdfInflateLimit bytes for the whole
// document, 64 KiB at a time (an object stream, at most 16 MiB, whole; an
// inline image's dictionary, at most 1 MiB, until its ID). A document whose
// streams are not all read within these, or with more than 4096 images
// sized by reference, is refused: an image past the budget might stand
// past the limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// The bytes of a document's Flate streams inflated to look for images.
constexpr size_t kPdfInflateLimit = size_t(128) << 20;

// Null when every image found fits the picture budget; else why the
// document is refused, naming the first image's size and the limit (or
// the limit of what is inflated, when that ran out).
const char* PdfImageBudgetRefusal(const uint8_t* bytes, size_t size);

}  // namespace media
