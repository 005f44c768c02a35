#include "platform/mapped_blocks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Small blocks come from malloc, large ones as whole huge pages; what the
// block holds is what PLBlockHeldBytes says it holds, and every byte asked
// for can be written.
TEST(MappedBlocks, SmallBlocksComeFromTheHeapLargeOnesAsWholeHugePages) {
  const struct {
    size_t bytes;
    size_t mapped;
  } cases[] = {
      {1, 0},
      {kPLMappedBlockMinBytes - 1, 0},
      {kPLMappedBlockMinBytes, kPLMappedBlockMinBytes},
      {kPLMappedBlockMinBytes + 1, kPLMappedBlockMinBytes + kPLHugePageBytes},
  };
  PLMappedPool kept(1);
  for (PLMappedPool* pool : {static_cast<PLMappedPool*>(nullptr), &kept}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.bytes);
      size_t mapped = 7;
      void* block = PLTakeBlock(pool, c.bytes, &mapped);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(mapped, c.mapped);
      EXPECT_EQ(PLBlockHeldBytes(c.bytes), c.mapped ? c.mapped : c.bytes);
      std::memset(block, 0x5a, c.bytes);
      PLGiveBlock(pool, block, mapped);
    }
  }
  for (size_t i = 0; i < kept.count; ++i) PLUnmapBlock(kept.block[i], kept.mapped[i]);
  size_t mapped = 7;
  EXPECT_EQ(PLTakeBlock(nullptr, 0, &mapped), nullptr);
  EXPECT_EQ(mapped, 0u);
}

// A pool keeps a block given back for the next one of the same size, and
// no more blocks than it has room for.
TEST(MappedBlocks, APoolHandsBackTheBlockItKept) {
  PLMappedPool pool(1);
  const size_t bytes = kPLMappedBlockMinBytes;
  size_t mapped = 0, other = 0;
  void* first = PLTakeBlock(&pool, bytes, &mapped);
  void* second = PLTakeBlock(&pool, bytes, &other);
  ASSERT_TRUE(first && second);
  PLGiveBlock(&pool, first, mapped);
  PLGiveBlock(&pool, second, other);  // no room: unmapped
  EXPECT_EQ(pool.count, 1u);
  void* again = PLTakeBlock(&pool, bytes, &mapped);
  EXPECT_EQ(again, first);
  EXPECT_EQ(pool.count, 0u);
  PLGiveBlock(&pool, again, mapped);
  EXPECT_EQ(pool.count, 1u);
  PLUnmapBlock(pool.block[0], pool.mapped[0]);
}

}  // namespace
