// Building data and material data blocks loaded from bundles over tables written by the world
// writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "tools/content/WorldWriter.h"
#include "world/bigworld/ComplexData.h"
#include "world/bigworld/ComputeBufferData.h"
#include "engine/graphics/ComputeBuffer.h"
#include "world/bigworld/MaterialExtraData.h"
#include "world/bigworld/QuadTreeSceneData.h"

using morvane::tools::BundleWriter;

namespace {

// Each test writes a bundle in memory and loads one asset by name. Error counts are compared
// exactly, so the log has to start empty every time.
class BigWorldAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    ZRender::RegisterBigWorldTypes();
  }
  // Returns null when the bundle can't be loaded or has no such asset, so callers assert on the
  // result first. The bundle stays loaded, since the caller goes on using the asset.
  template <class T>
  static T* Load(const BundleWriter& w, const std::string& name) {
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
    return bundle ? bundle->LoadAsset<T>(name) : nullptr;
  }
};

// Sample table shared by the intact and the broken case. Neighbouring fields hold different
// values, so a field read from the wrong offset shows up, and the negative ones check that the
// sign is kept.
morvane::tools::ComplexTable Buildings() {
  morvane::tools::ComplexTable t;
  ZRender::ComplexPrefab p;
  p.layer = 3;
  p.layerMask = 8;
  p.maxSD = 120;
  p.lsd = {0.5f, 0.25f, 0.125f};
  p.lod1.a = 7;
  p.lod1.b = 9;
  t.prefabs = {p};
  ZRender::RenderInfoD r;
  r.state = 1;
  r.gourpId = 2;
  r.matId = 3;
  r.meshI = -4;
  r.meshC = 5;
  r.trans(0, 3) = 11;
  // Two records let the test read the second one, which comes out right only if the record size
  // agrees between writer and reader.
  t.rinfos = {r, r};
  ZRender::MRenderInfo m;
  m.lightMod = 1;
  m.lightMap = -2;
  m.flip = 1;
  m.occ = -3;
  m.reflect = 6;
  m.lightST = {0.5f, 0.5f, 0.25f, 0};
  // Lists of unequal length, one and two entries, check that each list keeps its own size.
  t.lights = {{m}, {m, m}};
  t.renders = {{3, 2, 1}};
  return t;
}

TEST_F(BigWorldAssetsTest, BuildingDataReadsItsTable) {
  // The bytes and the four ids come from one build and must be stored together, because the ids
  // are needed to find the tables inside the bytes.
  const auto blob = morvane::tools::BuildComplexTable(Buildings());
  BundleWriter w;
  const auto i = w.AddObject("ComplexData", "buildings",
                             {{"layer", 3},
                              {"maxSD", 100.0},
                              {"bd", w.AddBlob(blob.bytes)},
                              {"id0", blob.id0},
                              {"id1", blob.id1},
                              {"id2", blob.id2},
                              {"id3", blob.id3}});
  w.AddAsset("buildings", i);
  auto* c = Load<ZRender::ComplexData>(w, "buildings");
  ASSERT_NE(c, nullptr);
  // Loading fills in the plain fields; the tables are looked at only after Initial() has read them
  // out of bd.
  c->Initial();
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
  ASSERT_TRUE(c->prefabs && c->prefabs->size() == 1);
  EXPECT_EQ((*c->prefabs)[0].layerMask, 8);
  EXPECT_EQ((*c->prefabs)[0].lsd.z, 0.125f);
  EXPECT_EQ((*c->prefabs)[0].lod1.b, 9);
  ASSERT_TRUE(c->rinfos && c->rinfos->size() == 2);
  EXPECT_EQ((*c->rinfos)[1].meshI, -4);
  EXPECT_EQ((*c->rinfos)[1].meshC, 5);
  EXPECT_EQ((*c->rinfos)[1].trans(0, 3), 11);
  ASSERT_EQ(c->lights.size(), 2u);
  ASSERT_TRUE(c->lights[1] && c->lights[1]->size() == 2);
  EXPECT_EQ((*c->lights[1])[1].occ, -3);
  EXPECT_EQ((*c->lights[1])[1].lightMap, -2);
  EXPECT_EQ((*c->lights[1])[1].lightST.z, 0.25f);
  ASSERT_TRUE(c->renders && c->renders->size() == 1);
  // The row was written as {3, 2, 1}, so subMesh is its third value.
  EXPECT_EQ((*c->renders)[0].subMesh, 1);
}

TEST_F(BigWorldAssetsTest, BuildingDataWithoutOrWithBrokenTable) {
  auto* empty = engine::Object::New<ZRender::ComplexData>();
  // With id0 at 0 and no bytes there is no table to read: the pointers stay null and the light
  // list empty.
  empty->id0 = 0;
  empty->Initial();
  EXPECT_EQ(empty->prefabs, nullptr);
  EXPECT_TRUE(empty->lights.empty());
  auto blob = morvane::tools::BuildComplexTable(Buildings());
  // Dropping the last 8 bytes leaves the ids pointing into a block that is shorter than they
  // expect.
  blob.bytes.resize(blob.bytes.size() - 8);
  auto* cut = engine::Object::New<ZRender::ComplexData>();
  cut->bd = blob.bytes;
  cut->id0 = blob.id0;
  cut->id3 = blob.id3;
  cut->Initial();
  // The count covers both Initial() calls: the asset without a table is no error, the shortened
  // one is reported once.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  // The cut is at the end, yet the prefabs are missing as well: a broken table is turned down as a
  // whole, not read up to the damage.
  EXPECT_EQ(cut->prefabs, nullptr);
  EXPECT_EQ(cut->renders, nullptr);
  // These two were made directly rather than loaded, and the fixture has no TearDown, so the test
  // destroys them itself.
  engine::Object::DestroyImmediate(empty);
  engine::Object::DestroyImmediate(cut);
}

TEST_F(BigWorldAssetsTest, MaterialBlocksReachTheirMaterials) {
  BundleWriter w;
  const auto shader = w.AddShader("s", "World/Lit");
  const auto mat = w.AddMaterial("m", BundleWriter::Ref(shader));
  // DataID in the blocks below selects a list of this table by position: 0 is the three weights, 1
  // the eight tint values. The -1 of "_Unset" selects none.
  const auto table = w.AddObject(
      "TextAsset", "table",
      {{"bytes", w.AddBlob(morvane::tools::BuildFloatTable({{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11}}))}});
  const auto extra = w.AddObject(
      "MaterialExtraData", "extra",
      {{"Data", BundleWriter::Ref(table)},
       {"floatBuffers",
        {{{"key", "_Weights"}, {"DataID", 0}, {"mats", {BundleWriter::Ref(mat)}}},
         {{"key", "_Unset"}, {"DataID", -1}, {"mats", {BundleWriter::Ref(mat)}}}}},
       {"float4Buffers", {{{"key", "_Tints"}, {"DataID", 1}, {"mats", {BundleWriter::Ref(mat)}}}}}});
  w.AddAsset("extra", extra);
  auto* data = Load<ZRender::MaterialExtraData>(w, "extra");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->floatBuffers.size(), 2u);
  ASSERT_EQ(data->floatBuffers[0].mats.size(), 1u);
  // All three blocks refer to the same material, so taking it from the first is enough to check
  // every key.
  engine::Material* m = data->floatBuffers[0].mats[0].get();
  ASSERT_NE(m, nullptr);
  data->Initial();
  EXPECT_EQ(m->GetFloatArray(engine::Shader::PropertyToID("_Weights")), (std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(m->GetFloatArray(engine::Shader::PropertyToID("_Unset")).empty());
  const auto tints = m->GetVectorArray(engine::Shader::PropertyToID("_Tints"));
  // Eight floats make two vectors of four, the second being {8, 9, 10, 11}.
  ASSERT_EQ(tints.size(), 2u);
  EXPECT_EQ(tints[1].x, 8);
  EXPECT_EQ(tints[1].w, 11);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

// Buffer blocks: count x size bytes of their entry in a buffer bound under their key; a negative
// entry or an element size of 0 binds nothing; destroying the asset releases the buffers.
TEST_F(BigWorldAssetsTest, BufferBlocksBindGpuBuffersToTheirMaterials) {
  BundleWriter w;
  const auto shader = w.AddShader("s", "World/Lit");
  const auto mat = w.AddMaterial("m", BundleWriter::Ref(shader));
  // List 0 holds five floats, 20 bytes. Two 8-byte elements use 16 of them and the fifth float is
  // left out, since only whole elements are uploaded.
  const auto table = w.AddObject(
      "TextAsset", "table", {{"bytes", w.AddBlob(morvane::tools::BuildFloatTable({{1, 2, 3, 4, 5}, {6}}))}});
  const auto data = w.AddObject(
      "ComputeBufferData", "buffers",
      {{"Data", BundleWriter::Ref(table)},
       {"cBuffers",
        {{{"key", "_Pairs"}, {"StructSize", 8}, {"DataID", 0}, {"mats", {BundleWriter::Ref(mat)}}},
         {{"key", "_None"}, {"StructSize", 4}, {"DataID", -1}, {"mats", {BundleWriter::Ref(mat)}}},
         {{"key", "_Zero"}, {"StructSize", 0}, {"DataID", 1}, {"mats", {BundleWriter::Ref(mat)}}}}}});
  w.AddAsset("buffers", data);
  auto* asset = Load<ZRender::ComputeBufferData>(w, "buffers");
  ASSERT_NE(asset, nullptr);
  ASSERT_EQ(asset->cBuffers.size(), 3u);
  engine::Material* m = asset->cBuffers[0].mats[0].get();
  ASSERT_NE(m, nullptr);
  asset->Initial();
  engine::ComputeBuffer* pairs = m->GetBuffer("_Pairs");
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs->count(), 2);  // 20 bytes in 8-byte elements
  EXPECT_EQ(pairs->stride(), 8);
  ASSERT_EQ(pairs->bytes().size(), 16u);
  // Byte 12 is where the fourth float starts (3 x 4), in the second half of element 1. Copying the
  // bytes avoids reading a float through a byte pointer.
  float fourth = 0;
  std::memcpy(&fourth, pairs->bytes().data() + 12, 4);
  EXPECT_EQ(fourth, 4);
  EXPECT_EQ(m->GetBuffer("_None"), nullptr);
  EXPECT_EQ(m->GetBuffer("_Zero"), nullptr);
  // The negative DataID of "_None" is a normal way to leave a block unset and adds no error of its
  // own.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);  // the element size of 0
  // Set up again: the buffer fits and is kept.
  asset->Initial();
  EXPECT_EQ(m->GetBuffer("_Pairs"), pairs);
  engine::Object::DestroyImmediate(asset);
  // The pointer is still used after the asset is gone: destroying the asset releases the GPU side,
  // while the buffer object itself has to remain readable for this check.
  EXPECT_FALSE(pairs->IsValid());
}

}  // namespace
