// Buffers for encoder pictures. A frame-threaded encoder (MJPEG, ProRes)
// holds each picture until one of its threads has compressed it, so a
// movie keeps about as many pictures in flight as the encoder has threads,
// and the picture it fills next needs a new buffer each frame. Made anew,
// each of a buffer's pages is faulted in and cleared on first touch (an HD
// 10-bit 4:2:2 picture is 8 MB: some 2,000 faults, tens of milliseconds of
// processor time on the thread that fills the picture) and unmapped again
// when the encoder lets it go. A pool of each size hands back buffers the
// encoder has let go, warm, to this movie and the next; at most four sizes
// are pooled, the oldest pool going first.
#include "media/picture_buffers.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstdint>
#include <iterator>
#include <mutex>

namespace media {

namespace {

struct Pool {
  size_t size = 0;
  AVBufferPool* pool = nullptr;
};

struct Pools {
  std::mutex lock;
  Pool pools[4];  // newest first; a pool with no buffer out ends when let go
};

Pools& ThePools() {
  static Pools* pools = new Pools;  // never destroyed: encoders may let buffers go during exit
  return *pools;
}

}  // namespace

AVBufferRef* TakePictureBuffer(size_t size) {
  if (size == 0 || size > size_t(INT32_MAX)) return nullptr;
  Pools& p = ThePools();
  std::lock_guard<std::mutex> hold(p.lock);  // the pool is not let go while a buffer is taken
  Pool* found = nullptr;
  for (Pool& k : p.pools)
    if (k.pool && k.size == size) found = &k;
  if (!found) {
    // A new pool for the size, first in line; the last one goes.
    av_buffer_pool_uninit(&p.pools[std::size(p.pools) - 1].pool);
    for (size_t k = std::size(p.pools) - 1; k > 0; --k) p.pools[k] = p.pools[k - 1];
    p.pools[0] = Pool{size, av_buffer_pool_init(size, nullptr)};
    found = &p.pools[0];
  }
  return found->pool ? av_buffer_pool_get(found->pool) : nullptr;
}

void ReleasePictureBuffers() {
  Pools& p = ThePools();
  std::lock_guard<std::mutex> hold(p.lock);
  for (Pool& k : p.pools) {
    av_buffer_pool_uninit(&k.pool);
    k.size = 0;
  }
}

}  // namespace media
