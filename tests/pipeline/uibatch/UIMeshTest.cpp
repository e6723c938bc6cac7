/*
 * Checks pooled memory blocks and the mesh built on them. A block rents its storage from a shared
 * pool and must return it exactly once, whether it is disposed, moved from or simply dropped. The
 * mesh writes positions, colours and UVs into one vertex block and indices into another,
 * converting them to narrower types on the way. The pool's static counters reveal leaks, so it is
 * reset around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MemoryPool.h"
#include "pipeline/uibatch/MemoryBlock.h"
#include "pipeline/uibatch/UIMesh.h"

namespace {

using engine::MemoryPool;
using morvane::Core::ZGUI::UIMesh;
using morvane::Data::MemoryBlock;

class UIMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    MemoryPool::Reset();
  }
  void TearDown() override { MemoryPool::Reset(); }
};

// With capacity 64, the same size changes nothing. From half upwards, as with 32 or 40, the
// storage is kept but DataCount drops to 0. Below half, as with 31, or above capacity, as with 65,
// a new array is rented. Size 0 gives the storage up without renting.
TEST_F(UIMeshTest, BlockResizeRules) {
  struct Case {
    int newSize;
    bool rentsAnew;
    int capacityAfter;  // 0: at least newSize
    int dataCountAfter;
  } cases[] = {{64, false, 64, 5}, {40, false, 64, 0}, {32, false, 64, 0}, {31, true, 0, 0},
               {20, true, 0, 0},   {65, true, 0, 0},   {0, false, 0, 0}};
  for (const auto& c : cases) {
    MemoryPool::Reset();
    MemoryBlock<int> block(64);
    ASSERT_EQ(64, block.Size());
    block.DataCount = 5;
    // Read after the constructor's own rental, so just the resize is counted.
    int rentals = MemoryPool::rentalCount();
    EXPECT_TRUE(block.SetSize(c.newSize));
    EXPECT_EQ(rentals + (c.rentsAnew ? 1 : 0), MemoryPool::rentalCount()) << c.newSize;
    if (c.capacityAfter) EXPECT_EQ(c.capacityAfter, block.Size()) << c.newSize;
    else if (c.newSize) EXPECT_GE(block.Size(), c.newSize);
    else EXPECT_EQ(0, block.Size());
    EXPECT_EQ(c.dataCountAfter, block.DataCount) << c.newSize;
  }
  EXPECT_EQ(0, MemoryPool::outstandingCount());
}

TEST_F(UIMeshTest, BlocksGoBackOnceAndComeBackZeroed) {
  {
    MemoryBlock<int> a(16);
    // Dirties the storage, so that the zeros read later must come from clearing and not from
    // unused memory.
    for (int& v : a.Span()) v = 0x5a5a5a5a;
    MemoryBlock<int> b(std::move(a));
    EXPECT_EQ(0, a.Size());
    EXPECT_EQ(1, MemoryPool::outstandingCount());
    b.Dispose();
    b.Dispose();
    EXPECT_EQ(0, MemoryPool::outstandingCount());
  }
  MemoryBlock<int> again(16);
  for (int v : again.Span()) ASSERT_EQ(0, v);
  // A negative size is refused with one error, and the block keeps its storage.
  EXPECT_FALSE(again.SetSize(-1));
  EXPECT_EQ(16, again.Size());
  EXPECT_EQ(1u, engine::Log::Count(engine::LogType::Error));
}

TEST_F(UIMeshTest, ColoursAreClampedAndRoundedHalfToEven) {
  UIMesh mesh;
  std::vector<engine::Color32> none;
  mesh.GetColors(none);
  EXPECT_TRUE(none.empty());

  std::vector<engine::Vector3> positions(3, {1, 2, 3});
  mesh.SetVertices(positions);
  std::vector<engine::Color> colours{{0.5f, 1.2f, -0.1f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
  mesh.SetColors(colours);
  std::vector<engine::Color32> out;
  mesh.GetColors(out);
  ASSERT_EQ(3u, out.size());
  // 0.5*255 is 127.5, which rounds to the even 128; 1.2 and -0.1 are clamped to 255 and 0.
  EXPECT_EQ(engine::Color32(128, 255, 0, 255), out[0]);
  std::vector<engine::Color> floats;
  mesh.GetColors(floats);
  EXPECT_FLOAT_EQ(128.0f / 255.0f, floats[0].r);
  EXPECT_EQ(positions, mesh.vertices());
}

TEST_F(UIMeshTest, UvChannelsAndTriangles) {
  UIMesh mesh;
  std::vector<engine::Vector3> positions(2, {0, 0, 0});
  mesh.SetVertices(positions);
  std::vector<engine::Vector2> uv{{1, 2}, {3, 4}};
  mesh.SetUVs(0, uv);
  mesh.SetUVs(1, std::vector<engine::Vector4>{{5, 6, 7, 8}, {9, 10, 11, 12}});
  auto before = std::vector<morvane::core::Data::ZVertex>(mesh.vertCache.Span().begin(), mesh.vertCache.Span().end());
  mesh.SetUVs(2, uv);
  auto after = std::vector<morvane::core::Data::ZVertex>(mesh.vertCache.Span().begin(), mesh.vertCache.Span().end());
  // Channel 2 is not stored, so the vertex bytes must be identical before and after the call.
  EXPECT_EQ(0, std::memcmp(before.data(), after.data(), before.size() * sizeof before[0]));
  EXPECT_EQ(engine::Vector2(3, 4), after[1].uv);
  EXPECT_EQ(engine::Vector2(9, 10), after[1].uv1);

  mesh.SetTriangles(std::vector<int>{70000, 1, -1}, 0);
  auto tri = mesh.triangle.Span();
  // Indices keep their low 16 bits: 70000-65536 is 4464, and -1 becomes 0xFFFF.
  EXPECT_EQ(4464, tri[0]);
  EXPECT_EQ(1, tri[1]);
  EXPECT_EQ(0xFFFF, tri[2]);
  EXPECT_EQ(2, MemoryPool::outstandingCount());
  mesh.Dispose();
  EXPECT_EQ(0, MemoryPool::outstandingCount());
  {
    UIMesh dropped;
    dropped.SetVertices(positions);
    EXPECT_EQ(1, MemoryPool::outstandingCount());
  }
  EXPECT_EQ(0, MemoryPool::outstandingCount());
}

}  // namespace
