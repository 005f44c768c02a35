// The sizes of the images a PDF document holds, read from the document's
// bytes before poppler draws anything: poppler turns each image into a
// picture of its own full size (4 bytes a pixel) however small it is drawn,
// so a small document can hold an image that costs gigabytes.
//
// An image is a stream object whose dictionary holds /Subtype /Image; the
// dictionary of a stream is never compressed (streams are not kept in
// object streams), so it is read as it stands in the file: the text from
// the "obj" keyword before /Subtype to the "stream" keyword after it, with
// its /Width and /Height, each an integer or a reference "N G R" to an
// integer object "N G obj". Images drawn inline in a page's contents are
// not seen here (those contents are compressed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Null when every image found fits the picture budget; else why the
// document is refused, naming the first image's size and the limit.
const char* PdfImageBudgetRefusal(const uint8_t* bytes, size_t size);

}  // namespace media
