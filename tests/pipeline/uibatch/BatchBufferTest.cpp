/*
 * Checks how UI geometry is gathered into batches and handed to the engine. A BatchBuffer takes
 * vertices, per-instance parameter vectors and textures up to fixed limits, refuses what does not
 * fit, and turns the result into one mesh in Apply. VertPoint and InstanceCount are cursors the
 * caller moves, except that Add advances the instance count itself. Batchs lends out such buffers
 * and takes them back on Reset, while Canvas reads its placement from the UI root. The tests set
 * the cursors directly to reach the limits without filling a buffer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/Root.h"
#include "engine/ui/UI.h"
#include "pipeline/uibatch/Batchs.h"
#include "pipeline/uibatch/Canvas.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using morvane::Core::ZGUI::BatchBuffer;
using morvane::Core::ZGUI::Batchs;
using morvane::Core::ZGUI::Canvas;
using morvane::Render::Shift;

// Clears the log, UI root and canvas around the tests, because one test counts logged errors
// exactly and another expects a canvas that has no stage yet.
class BatchBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    engine::ui::ResetAll();
    Canvas::Reset();
  }
  void TearDown() override {
    Canvas::Reset();
    engine::ui::ResetAll();
    // Engine objects go last, after the canvas and the UI have been reset.
    engine::Object::DestroyAllForReset();
  }
};

TEST_F(BatchBufferTest, CanWriteLimits) {
  struct Case {
    int vertPoint, instances, count;
    // Both limits are strict: 16382 + 1 = 16383 fits, but 16383 + 1 and 100 + 16284 both reach
    // 16384 and are refused. With 128 instances even a single vertex is refused.
    bool expected;
  } cases[] = {{16382, 0, 1, true}, {16383, 0, 1, false}, {0, 128, 1, false}, {0, 127, 1, true}, {100, 0, 16284, false}};
  BatchBuffer b;
  for (const auto& c : cases) {
    b.VertPoint = c.vertPoint;
    b.InstanceCount = c.instances;
    EXPECT_EQ(c.expected, b.CanWrite(c.count)) << c.vertPoint << " " << c.instances;
  }
}

TEST_F(BatchBufferTest, RecordsLandAtTheirStrideAndTextRecordsDoNotCount) {
  BatchBuffer b;
  Shift s;
  s.Position = {1, 2, 3};
  s.Scale = {4, 5, 6};
  s.Rotation = {0.1f, 0.2f, 0.3f, 0.9f};
  // The filler value -7 shows which components a writer leaves untouched.
  for (auto& v : b.MatParams) v = {-7, -7, -7, -7};
  ASSERT_TRUE(b.Add(s, {10, 11, 12, 13}));
  ASSERT_TRUE(b.Add(s, {20, 21, 22, 23}));
  EXPECT_EQ(2, b.InstanceCount);
  // Add uses four vectors a record, so the second record starts at 1 * 4 = 4: rotation, position,
  // scale, then the extra vector.
  EXPECT_EQ(Vector4(0.1f, 0.2f, 0.3f, 0.9f), b.MatParams[4]);
  EXPECT_EQ(Vector4(1, 2, 3, -7), b.MatParams[5]) << "w of the position vector is left alone";
  EXPECT_EQ(Vector4(4, 5, 6, -7), b.MatParams[6]);
  EXPECT_EQ(Vector4(20, 21, 22, 23), b.MatParams[7]);

  engine::ui::TextFormat f;
  f.outlineWidth = 2.5f;
  f.outlineColor = {1, 0, 0, 1};
  f.shadowColor = {0, 0, 1, 0.5f};
  f.shadowOffset = {3, -4};
  // A text record takes five vectors and is placed at InstanceCount * 5, here 2 * 5 = 10, so it
  // fills 10 to 14 and skips 9. The count stays at 2, so advancing it is left to the caller.
  ASSERT_TRUE(b.CombineTextFormat(f, {1, 1, 2, 2}));
  EXPECT_EQ(2, b.InstanceCount);
  EXPECT_EQ(Vector4(-7, -7, -7, -7), b.MatParams[9]);
  EXPECT_EQ(Vector4(1, 1, 2, 2), b.MatParams[10]);
  EXPECT_EQ(Vector4(1, 0, 0, 1), b.MatParams[11]);
  EXPECT_EQ(Vector4(0, 0, 1, 0.5f), b.MatParams[12]);
  EXPECT_EQ(Vector4(-7, 2.5f, -7, -7), b.MatParams[13]);
  EXPECT_EQ(Vector4(3, -4, -7, -7), b.MatParams[14]);
  EXPECT_EQ(Vector4(-7, -7, -7, -7), b.MatParams[15]);
}

// A record that would run past the 512 parameter vectors is refused whole.
TEST_F(BatchBufferTest, RecordPastTheArrayIsRefused) {
  struct Case {
    int instances;
    int writer;  // 0 Add, 1 text, 2 text with shift
    // The last vector of a record must be at most 511. Add: 127 * 4 + 3 = 511. Text: 101 * 5 + 4 =
    // 509, while 102 would end at 514. Text with a shift fits at 63 and not at 64, which matches
    // eight vectors: 63 * 8 + 7 = 511.
    bool expected;
  } cases[] = {{127, 0, true}, {128, 0, false}, {101, 1, true}, {102, 1, false}, {63, 2, true}, {64, 2, false}};
  for (const auto& c : cases) {
    BatchBuffer b;
    b.InstanceCount = c.instances;
    // A full copy, so that a refused record which wrote even one vector before failing is caught.
    std::vector<Vector4> before = b.MatParams;
    engine::ui::TextFormat f;
    f.outlineWidth = 1;
    bool ok = c.writer == 0   ? b.Add(Shift::identity, {1, 1, 1, 1})
              : c.writer == 1 ? b.CombineTextFormat(f, {1, 1, 1, 1})
                              : b.CombineTextFormat2(f, Shift::identity, {1, 1, 1, 1});
    EXPECT_EQ(c.expected, ok) << c.instances << " writer " << c.writer;
    if (!ok) {
      EXPECT_EQ(before, b.MatParams);
      EXPECT_EQ(c.instances, b.InstanceCount);
    }
  }
}

TEST_F(BatchBufferTest, VertexWritersCheckTheIndex) {
  BatchBuffer b;
  struct Case {
    int index;
    // The valid indices are 0 to 16383, so the array holds one vertex more than CanWrite lets a
    // batch reach.
    bool expected;
  } cases[] = {{0, true}, {16383, true}, {16384, false}, {-1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, b.SetVertex({1, 2, 3}, {1, 2, 3, 4}, {5, 6}, {7, 8}, c.index)) << c.index;
    EXPECT_EQ(c.expected, b.SetUV2(Vector2{9, 10}, c.index));
    EXPECT_EQ(c.expected, b.SetUV2(11.0f, c.index));
  }
  // The float overload of SetUV2 replaces only x, so y keeps the 10 written by the Vector2
  // overload just before.
  EXPECT_EQ(Vector2(11, 10), b.vertices[16383].uv2);
  EXPECT_EQ(Vector2(7, 8), b.vertices[16383].uv1);
}

TEST_F(BatchBufferTest, TexturesShareASlotUntilEightAreTaken) {
  BatchBuffer b;
  std::vector<engine::ui::UITexturePtr> t;
  for (int i = 0; i < 9; ++i) t.push_back(engine::ui::UITexture::Create(engine::Object::New<engine::Texture2D>(4, 4)));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(i, b.CombinationTexture(t[i]));
  // A new wrapper over part of the fourth texture gets slot 3 again, so slots are matched by the
  // underlying texture and not by the wrapper.
  auto sameAsThird = engine::ui::UITexture::Create(t[3], engine::Rect{0, 0, 2, 2});
  EXPECT_EQ(3, b.CombinationTexture(sameAsThird));
  EXPECT_EQ(8, b.top);
  // With eight slots taken, a ninth texture gives -1, which callers must handle before using the
  // result as a slot.
  EXPECT_EQ(-1, b.CombinationTexture(t[8]));
  b.Clear();
  EXPECT_EQ(0, b.top);
  EXPECT_EQ(nullptr, b.textures[0]);
}

TEST_F(BatchBufferTest, ApplyUploadsWrittenVerticesAsOneSubMesh) {
  BatchBuffer b;
  b.Clear();
  for (int i = 0; i < 4; ++i) b.SetVertex({float(i), 0, 0}, {255, 255, 255, 255}, {0, 0}, {0, 0}, i);
  b.VertPoint = 4;
  b.tris = {0, 1, 2, 2, 1, 3};
  b.Apply();
  engine::Mesh* m = b.mesh.get();
  ASSERT_NE(nullptr, m);
  EXPECT_TRUE(m->isDynamic());
  EXPECT_EQ(4, m->vertexCount());
  // 40 bytes a vertex: 12 for the position, 4 for the colour and 8 for each of three UV pairs.
  // Four vertices make the 160 bytes compared below, so the struct layout must match the mesh's
  // vertex layout.
  EXPECT_EQ(40, m->vertexStride());
  ASSERT_EQ(160u, m->vertexData().size());
  EXPECT_EQ(0, std::memcmp(m->vertexData().data(), b.vertices.data(), 160));
  EXPECT_EQ(1, m->subMeshCount());
  EXPECT_EQ(6, m->GetSubMesh(0).indexCount);

  // The mesh is rebuilt in place on the next frame.
  b.Clear();
  b.VertPoint = 3;
  b.tris = {0, 1, 2};
  b.Apply();
  EXPECT_EQ(m, b.mesh.get());
  EXPECT_EQ(3, m->vertexCount());
  EXPECT_EQ(3, m->GetSubMesh(0).indexCount);
}

TEST_F(BatchBufferTest, ApplyRefusesBadCountsAndIndices) {
  BatchBuffer b;
  b.VertPoint = 16385;
  b.Apply();
  // The repeated call must not log again: the count below is still one, and no mesh has been
  // created.
  b.Apply();
  EXPECT_EQ(nullptr, b.mesh.get());
  EXPECT_EQ(1u, engine::Log::Count(engine::LogType::Error));

  engine::Log::Clear();
  b.VertPoint = 2;
  // Index 2 is out of range for two vertices. Unlike a bad vertex count, this still creates the
  // mesh.
  b.tris = {0, 1, 2};
  b.Apply();
  ASSERT_NE(nullptr, b.mesh.get());
  EXPECT_EQ(0, b.mesh->GetSubMesh(0).indexCount) << "the sub-mesh stays undefined";
  EXPECT_TRUE(engine::Log::Contains("out of bounds vertex indices"));
}

TEST_F(BatchBufferTest, ResetHandsOutTheSameBatchesInOrder) {
  Batchs batchs;
  auto* a = batchs.GetNextBatch();
  auto* plain = batchs.GetBatchBase();
  auto* c = batchs.GetNextBatch();
  ASSERT_EQ(3u, batchs.batches.size());
  // Reset empties only the list of batches in use. The two kinds stay in their own pools and are
  // handed out again from the start, so pointers match within a kind even though the calls now
  // come in a different order.
  batchs.Reset();
  EXPECT_TRUE(batchs.batches.empty());
  EXPECT_EQ(a, batchs.GetNextBatch());
  EXPECT_EQ(c, batchs.GetNextBatch());
  EXPECT_EQ(plain, batchs.GetBatchBase());
  EXPECT_EQ(2u, batchs.batches2.size());
  EXPECT_EQ(1u, batchs.batches1.size());
  EXPECT_EQ(c, batchs.batches[1]);
}

TEST_F(BatchBufferTest, CanvasTakesItsPlacementFromTheStage) {
  Canvas& canvas = Canvas::CurrentCanvas();
  EXPECT_EQ(&canvas, &Canvas::CurrentCanvas());
  EXPECT_EQ(3100, canvas.renderQueue);
  // Without a stage the canvas is inactive and has an identity placement.
  EXPECT_FALSE(canvas.activeSelf());
  EXPECT_EQ(Vector3(1, 1, 1), canvas.localScale());
  EXPECT_EQ(engine::Quaternion::identity, canvas.localRotation());

  auto stage = engine::ui::UIRoot::Instance();
  stage->setRotation({0, 0, 30});
  stage->SetXY(5, 6);
  stage->setZ(7);
  stage->SetScale(2, 3);
  EXPECT_TRUE(canvas.activeSelf());
  EXPECT_EQ(Vector3(5, 6, 7), canvas.localPosition());
  // The z scale is 0 because the stage is scaled in x and y only.
  EXPECT_EQ(Vector3(2, 3, 0), canvas.localScale());
  // Rotated vectors are compared instead of quaternions, since q and -q describe the same
  // rotation.
  Vector3 x = canvas.localRotation() * Vector3(1, 0, 0);
  Vector3 expected = engine::Quaternion::AngleAxis(-30, Vector3(0, 0, 1)) * Vector3(1, 0, 0);
  EXPECT_NEAR(expected.x, x.x, 1e-5f);
  EXPECT_NEAR(expected.y, x.y, 1e-5f);
  EXPECT_LT(x.y, 0) << "the stage's z angle is negated";
  // The canvas follows the stage's visibility without being updated or fetched again.
  stage->setVisible(false);
  EXPECT_FALSE(canvas.activeSelf());
}

}  // namespace
