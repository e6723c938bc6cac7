/*
 * Checks how MaterialBatchRender unpacks its byte and index tables when it is created, how it
 * switches areas, and how its material variants turn into per-draw property overrides. The tables
 * have to be in place before the object becomes active, because creation fills JobsA from them.
 * SelectArea later rewrites the index list in JobsA, and RenderObject turns a job's groups into
 * instanced draws that are read back from the frame record. Player, camera, renderer registry and
 * log are shared by all cases, so they are reset around each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "world/CustomRender.h"
#include "world/MaterialBatchRender.h"

using ZRender::MaterialBatchRender;

namespace {

class MaterialBatchRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    ZRender::CustomRender::ResetForTests();
    engine::Log::Reset();
  }
  // A renderer made from the given tables (set before its creation step runs).
  static MaterialBatchRender* Make(std::vector<uint8_t> entities, std::vector<uint16_t> area) {
    auto* go = engine::GameObject::Create("batch");
    // While the object is inactive, adding the component does not run its creation step;
    // activating it below does, once both tables are filled.
    go->SetActive(false);
    auto* r = go->AddComponent<MaterialBatchRender>();
    r->EntityData = std::move(entities);
    r->areaData = std::move(area);
    go->SetActive(true);
    return r;
  }
  static std::vector<uint8_t> Entities(int whole, int extraBytes) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < whole; ++i) {
      StaticEntityData2 e;
      // The high byte is the variant and the low byte the mesh index, so record 2 is 0x0203:
      // variant 2, mesh 3. Keep whole at 255 or below, or i + 1 no longer fits the low byte.
      e.type = static_cast<uint16_t>((i << 8) | (i + 1));
      e.matrix = engine::Matrix4x4::Translate({static_cast<float>(i), 0, 0});
      const auto* p = reinterpret_cast<const uint8_t*>(&e);
      bytes.insert(bytes.end(), p, p + sizeof e);
    }
    // A tail too short for a record, which the reader has to drop rather than count.
    bytes.insert(bytes.end(), static_cast<std::size_t>(extraBytes), 0xAB);
    return bytes;
  }
};

TEST_F(MaterialBatchRenderTest, CreationReadsWholeRecordsAndRegistersWithoutAMaterial) {
  MaterialBatchRender* r = Make(Entities(3, 79), {});
  EXPECT_EQ(r->JobsA.len, 3);
  ASSERT_EQ(r->JobsA.entitys.size(), 3u);
  EXPECT_EQ(r->JobsA.entitys[2].variant(), 2);
  EXPECT_EQ(r->JobsA.entitys[2].meshIndex(), 3);
  EXPECT_FLOAT_EQ(r->JobsA.entitys[2].matrix.m03, 2.0f);
  EXPECT_EQ(r->JobsA.buf.size(), 256u);
  EXPECT_FALSE(r->OK);
  EXPECT_EQ(ZRender::CustomRender::RegisteredCount(), 1u);
  // Without a base material the cull does nothing.
  r->aabbSize = -3;
  r->Cull();
  // The odd aabbSize is a marker: a size still at 0 shows that Cull returned before updating the
  // job.
  EXPECT_EQ(r->JobsA.size, 0.0f);
}

// Offsets count from the start of the table. Area 0 (offset 5, count 2) gives 4, 6 and area 1
// (offset 7, count 3) gives 9, 8, 7. The buffer is sized for the larger area, so with area 0
// selected only its first two entries are meaningful.
TEST_F(MaterialBatchRenderTest, AreasCopyTheirIndicesAndOnesOutsideTheTableSelectNothing) {
  // [areas, offset 0, count 0, offset 1, count 1, indices...]
  MaterialBatchRender* r = Make(Entities(1, 0), {2, 5, 2, 7, 3, 4, 6, 9, 8, 7});
  ASSERT_EQ(r->JobsA.area.size(), 3u);  // the largest area
  EXPECT_EQ(r->curIndex, 0);
  EXPECT_EQ((std::vector<int32_t>{r->JobsA.area[0], r->JobsA.area[1]}), (std::vector<int32_t>{4, 6}));
  r->SelectArea(1);
  EXPECT_EQ(r->JobsA.area, (std::vector<int32_t>{9, 8, 7}));
  r->SelectArea(4);
  r->SelectArea(5);
  // The index is stored even when it is out of range, while the last valid area's indices stay in
  // the job.
  EXPECT_EQ(r->curIndex, 5);
  EXPECT_EQ(r->JobsA.area, (std::vector<int32_t>{9, 8, 7}));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Warning), 1u);  // logged once
  // An area whose indices run past the table selects nothing either.
  MaterialBatchRender* broken = Make({}, {1, 2, 50});
  EXPECT_TRUE(broken->JobsA.area.size() >= 50u);
  // Offset 2 holds the value 50, so a partial copy would show up here as 50 instead of 0.
  EXPECT_EQ(broken->JobsA.area[0], 0);
}

}  // namespace

namespace {

class MaterialBatchVariants : public MaterialBatchRenderTest {};

TEST_F(MaterialBatchVariants, VariantsBecomeTheOverridesThatDifferAndDrawsSkipMissingMeshesAndVariants) {
  auto* shader = engine::Object::New<engine::Shader>("Batch");
  shader->AddProperty({"_Color", engine::ShaderPropertyType::Color});
  shader->AddProperty({"_Glow", engine::ShaderPropertyType::Range});
  shader->AddProperty({"_MainTex", engine::ShaderPropertyType::Texture});
  auto* base = engine::Object::New<engine::Material>(shader);
  base->SetColor("_Color", {1, 1, 1, 1});
  base->SetFloat("_Glow", 0.5f);
  auto* same = engine::Object::New<engine::Material>(*base);
  auto* red = engine::Object::New<engine::Material>(*base);
  red->SetColor("_Color", {1, 0, 0, 1});
  // A difference this small still counts, so _Glow becomes an override; _MainTex is equal in both
  // materials and gets none.
  red->SetFloat("_Glow", 0.5f + 1e-6f);
  auto* mesh = engine::Object::New<engine::Mesh>("m");
  mesh->setVertices({{-1, -1, -1}, {1, 1, 1}});

  auto* go = engine::GameObject::Create("batch");
  go->SetActive(false);
  auto* r = go->AddComponent<MaterialBatchRender>();
  r->material = base;
  r->Materials = {same, red};
  r->Meshes = {mesh};
  go->SetActive(true);
  EXPECT_TRUE(r->OK);
  // One setter list per entry of Materials, in the same order; the variant in a group's type picks
  // the list.
  ASSERT_EQ(r->blockSetters.size(), 2u);
  EXPECT_TRUE(r->blockSetters[0].empty());
  ASSERT_EQ(r->blockSetters[1].size(), 2u);
  EXPECT_EQ(r->blockSetters[1][0].name, "_Color");
  EXPECT_EQ(r->blockSetters[1][1].name, "_Glow");

  // Groups: variant 1 mesh 0 (2 instances), a mesh that is not there, a variant that is not there.
  BatchCullJob job = r->JobsA;
  job.instanceTypesCount = 3;
  // 0x0100 is variant 1, mesh 0. Below, 0x0105 asks for mesh 5 of one and 0x0700 for variant 7 of
  // two, so both groups are skipped.
  job.types[0] = 0x0100;
  job.counts[0] = 2;
  job.types[1] = 0x0105;
  job.counts[1] = 1;
  job.types[2] = 0x0700;
  job.counts[2] = 1;
  job.buf[1] = engine::Matrix4x4::Translate({0, 0, 9});
  engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
  r->RenderObject(job);
  // Draws reach the record only when a frame is rendered, which is why a camera was created first.
  engine::Player::Frame();
  const auto draws = engine::FrameRecord::Last().DrawsOfMesh("m");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->instanceCount, 2);
  EXPECT_FLOAT_EQ(draws[0]->matrices[1].m23, 9.0f);
  const engine::ShaderValue* color = engine::FindValue(draws[0]->properties, "_Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(std::get<engine::Color>(*color), (engine::Color{1, 0, 0, 1}));
}

}  // namespace
