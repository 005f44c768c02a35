// Buffers for the pictures movies are encoded from, pooled by size and kept
// from movie to movie (see picture_buffers.cpp).
#pragma once

#include <cstddef>

struct AVBufferRef;

namespace media {

// A buffer of `size` bytes, its start aligned for any vector load, from the
// pool of that size; back in the pool once its last reference goes. Null
// when there is no memory.
AVBufferRef* TakePictureBuffer(size_t size);
// Frees the kept buffers that no picture holds; those held are freed as
// they are let go.
void ReleasePictureBuffers();

}  // namespace media
