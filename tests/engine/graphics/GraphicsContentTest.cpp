/*
 * Builds asset bundles in memory with BundleWriter, loads them through AssetBundle and checks the
 * engine objects that come out. The first test links a mesh, shader, texture, material and prefab
 * by reference and follows those links through to an instantiated GameObject. The second writes
 * records with broken data and expects null assets from a bundle that itself still loads. Bundles
 * and player state outlive a single test, so the fixture resets both afterwards.
 */
#include <gtest/gtest.h>

#include "engine/content/AssetBundle.h"
#include "engine/content/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "tools/content/BundleWriter.h"

using namespace engine;
using morvane::tools::BundleWriter;
using morvane::tools::Json;

namespace {

class GraphicsContentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    AssetBundle::Reset();
    Player::Reset();
  }
};

TEST_F(GraphicsContentTest, MeshesMaterialsAndRenderersComeFromBundles) {
  BundleWriter w("role/body.ab");
  // Three vertices: (-1, 0, 2), (3, 4, -2) and (0, 1, 0). The bounds checked below are their
  // minimum and maximum per axis, so min z is -2 from the second vertex and max z is 2 from the
  // first.
  const float xyz[] = {-1, 0, 2, 3, 4, -2, 0, 1, 0};
  const std::size_t mesh = w.AddMesh("assets/role/body.mesh", xyz, 2);
  const std::size_t shader = w.AddShader("assets/shaders/skin.shader", "Game/Skin");
  const uint8_t px[] = {1, 2, 3, 4};
  const std::size_t tex = w.AddTexture("assets/role/body.png", 1, 1, px);
  const std::size_t mat = w.AddMaterial(
      "assets/role/body.mat", BundleWriter::Ref(shader),
      {{"renderQueue", 2100},
       {"keywords", {"_SKIN"}},
       {"enableInstancing", true},
       {"floats", {{"_Cutoff", 0.5}}},
       {"colors", {{"_Color", {1, 0.5, 0, 1}}}},
       {"textures", {{"_MainTex", {{"texture", BundleWriter::Ref(tex)}, {"scale", {2, 2}}, {"offset", {0, 0.5}}}}}}});
  const std::size_t go = w.AddGameObject("Body", true, 6);
  w.AddComponent(go, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(mesh)}});
  // The null second slot has to survive loading, because a slot's position in the list matters;
  // dropping it would shorten the list compared below.
  w.AddComponent(go, "MeshRenderer",
                 {{"sharedMaterials", {BundleWriter::Ref(mat), nullptr}}, {"sortingOrder", 4}, {"shadowCastingMode", 0}});
  w.AddAsset("assets/role/body.prefab", go);

  AssetBundle* b = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(b, nullptr);
  // Mesh, material, texture and prefab all answer to "body", so the requested type decides which
  // one is returned.
  auto* m = b->LoadAsset<Mesh>("body");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertexCount(), 3);
  EXPECT_EQ(m->subMeshCount(), 2);
  EXPECT_EQ(m->bounds().min(), Vector3(-1, 0, -2));
  EXPECT_EQ(m->bounds().max(), Vector3(3, 4, 2));

  auto* material = b->LoadAsset<Material>("body");
  ASSERT_NE(material, nullptr);
  // Compares pointers: the material's reference and a direct load must yield one and the same
  // object.
  EXPECT_EQ(material->shader(), b->LoadAsset<Shader>("skin"));
  EXPECT_EQ(material->renderQueue(), 2100);
  EXPECT_TRUE(material->IsKeywordEnabled("_SKIN"));
  EXPECT_TRUE(material->enableInstancing());
  EXPECT_EQ(material->GetFloat("_Cutoff"), 0.5f);
  EXPECT_EQ(material->GetColor("_Color"), Color(1, 0.5f, 0, 1));
  EXPECT_EQ(material->mainTexture(), b->LoadAsset<Texture2D>("body"));
  EXPECT_EQ(material->GetTextureScale(Shader::PropertyToID("_MainTex")), Vector2(2, 2));
  EXPECT_EQ(material->GetTextureOffset(Shader::PropertyToID("_MainTex")), Vector2(0, 0.5f));

  GameObject* body = Instantiate(b->LoadAsset<GameObject>("body"));
  ASSERT_NE(body, nullptr);
  auto* r = body->GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  // The renderer finds its mesh through the MeshFilter beside it, and instantiating the prefab
  // shares the loaded mesh instead of copying it.
  EXPECT_EQ(r->RenderMesh(), m);
  EXPECT_EQ(r->sharedMaterials(), (std::vector<Material*>{material, nullptr}));
  EXPECT_EQ(r->sortingOrder(), 4);
  EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::Off);
  EXPECT_EQ(TypeRegistry::Get(r, "MeshRenderer", "sortingOrder"), Json(4));
}

TEST_F(GraphicsContentTest, MalformedMeshAndMaterialRecordsAreRefused) {
  BundleWriter w("bad.ab");
  const uint8_t partial[] = {0, 0, 128, 63, 0, 0};  // not whole x y z triples
  // Six bytes are one and a half floats, while one vertex needs twelve.
  w.AddObject("Mesh", "torn", {{"vertices", w.AddBlob(partial)}});
  w.AddAsset("torn.mesh", 0);
  // A string stands where the colour's four numbers belong.
  w.AddMaterial("odd.mat", nullptr, {{"colors", {{"_Color", "red"}}}});
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->LoadAsset<Mesh>("torn"), nullptr);
  EXPECT_EQ(b->LoadAsset<Material>("odd"), nullptr);
}

}  // namespace
