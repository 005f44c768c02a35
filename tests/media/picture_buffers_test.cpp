// The pools of picture buffers: a buffer let go comes back, warm, to the
// next picture of its size; a buffer is never handed out while a picture
// still holds it; one held across a release stays whole until let go.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstring>
#include <set>

#include "media/picture_buffers.h"

namespace {

constexpr size_t kSize = 1 << 20;

TEST(PictureBuffers, ALetGoBufferComesBackAndAHeldOneIsNeverSharedOut) {
  media::ReleasePictureBuffers();
  AVBufferRef* a = media::TakePictureBuffer(kSize);
  ASSERT_NE(a, nullptr);
  ASSERT_GE(a->size, kSize);
  uint8_t* first = a->data;
  std::memset(a->data, 0x5A, kSize);
  av_buffer_unref(&a);
  AVBufferRef* again = media::TakePictureBuffer(kSize);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->data, first) << "the buffer let go is handed out again";
  EXPECT_EQ(again->data[kSize - 1], 0x5A) << "with its bytes as they were";
  // While held, it is never handed out; the others are all different.
  std::set<uint8_t*> out{again->data};
  AVBufferRef* held[6];
  for (AVBufferRef*& h : held) {
    h = media::TakePictureBuffer(kSize);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(out.insert(h->data).second) << "a buffer still held was handed out";
  }
  // Another size has a pool of its own.
  AVBufferRef* other = media::TakePictureBuffer(kSize / 2);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(out.count(other->data), 0u);
  av_buffer_unref(&other);
  av_buffer_unref(&again);
  for (AVBufferRef*& h : held) av_buffer_unref(&h);
}

TEST(PictureBuffers, BuffersHeldAcrossAReleaseOrThePoolsTurningOverStayWhole) {
  // One held while the pools are released, one while five other sizes push
  // its pool out: both keep their bytes and can be written until let go.
  media::ReleasePictureBuffers();
  AVBufferRef* released = media::TakePictureBuffer(kSize);
  ASSERT_NE(released, nullptr);
  std::memset(released->data, 0x11, kSize);
  media::ReleasePictureBuffers();
  AVBufferRef* pushedOut = media::TakePictureBuffer(kSize);
  ASSERT_NE(pushedOut, nullptr);
  std::memset(pushedOut->data, 0x22, kSize);
  for (size_t k = 1; k <= 5; ++k) {
    AVBufferRef* b = media::TakePictureBuffer(kSize + k * 64);
    ASSERT_NE(b, nullptr);
    av_buffer_unref(&b);
  }
  EXPECT_EQ(released->data[kSize - 1], 0x11);
  EXPECT_EQ(pushedOut->data[kSize - 1], 0x22);
  std::memset(released->data, 0x33, kSize);
  std::memset(pushedOut->data, 0x44, kSize);
  av_buffer_unref(&released);
  av_buffer_unref(&pushedOut);
  EXPECT_EQ(media::TakePictureBuffer(0), nullptr);
  media::ReleasePictureBuffers();
}

}  // namespace
