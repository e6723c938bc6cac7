/*
 * Runs one long scenario over the resource packs: a material table is loaded, its textures come
 * partly from local bundles and partly from a download, and the finished material, a scene mesh
 * and a derived MaterialEx are checked. It then ages the cache by two kinds of scene change and
 * loads a purged mesh again. The steps depend on their order, since they share the static packs,
 * PackManager::CacheID and the `answers` list, which is cleared between stages so that its
 * contents can be compared exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/MaterialEx.h"
#include "resources/materials/ShaderManager.h"
#include "resources/packs/MeshPack.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/SceneMeshPack.h"
#include "resources/packs/TexPack.h"
#include "startup/ZFRuntime.h"
#include "tests/resources/PackFixture.h"
#include "tests/support/StepFrames.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"

using ZFramework::Data::MatPack;
using ZFramework::Data::PackManager;
using ZFramework::Data::SceneMeshPack;
using ZFramework::Data::TexPack;

namespace morvane::test {
namespace {

constexpr float kTriangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// ShaderManager and ZFRuntime keep static state, so both are reset before and after a test;
// teardown undoes the set-up in reverse order.
class WorldMaterials : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    ZFRuntime::ResetForTests();
    ZRender::ShaderManager::ResetForTests();
  }
  void TearDown() override {
    ZRender::ShaderManager::ResetForTests();
    ZFRuntime::ResetForTests();
    PackTest::TearDown();
  }

  // The basis shader bundle with its shader list, loaded as preloading does.
  void LoadBasisShaders() {
    tools::BundleWriter w("basis/shaders.ab");
    const std::size_t lit = w.AddShader("assets/shaders/lit.shader", "game/lit",
                                        {{"Forward", {{"LightMode", "UniversalForward"}}},
                                         {"PreZ", {{"LightMode", "AlphaClipPreZ"}}}});
    // The list refers to the shader by the index AddShader returned, so the shader has to be added
    // first.
    const std::size_t list =
        w.AddObject("ShaderList", "shaderlist", {{"shaders", {tools::BundleWriter::Ref(lit)}}});
    w.AddAsset("assets/shaders/shaderlist.asset", list);
    engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Bytes());
    ASSERT_NE(b, nullptr);
    ZRender::ShaderManager::basisShaders = b;
    ZRender::ShaderManager::shaderList = b->LoadAsset<ShaderList>("shaderlist.asset");
    ASSERT_TRUE(ZRender::ShaderManager::shaderList);
  }

  void AddMeshes(const Framework::ShortGuid& g) {
    tools::BundleWriter w;
    w.AddMesh("rock", kTriangle);
    w.AddMesh("tree", kTriangle);
    Place("mesh/" + HexOf(g), std::move(w));
  }
};

TEST_F(WorldMaterials, WorldMaterialsEndToEnd) {
  // No bundle is placed for g0. It only fills index 0 of the mesh table, which puts g1 at index 1.
  const auto t1 = Guid(11), t2 = Guid(12), t3 = Guid(13), g0 = Guid(20), g1 = Guid(21);
  LoadBasisShaders();
  AddTexture(t1, 1);
  AddTexture(t2, 2);
  AddTexture(t3, 3);
  AddMeshes(g1);
  // t3 only on the server: it arrives later than the others.
  std::filesystem::remove(std::filesystem::path(LocalSetting::AssetsPath) / BundleName("texs/" + HexOf(t3)));
  PutServer("texs/" + HexOf(t3));
  StartDownloads();

  engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
  engine::Player::Frame();
  ASSERT_TRUE(PackManager::sceneMesh);

  Answers answers;
  // With t1 already cached, the material request later meets three situations at once: a finished
  // slot, a local bundle still to load, and a texture that must first be downloaded.
  TexPack::LoadTexAsyncM(t1, Into(answers), 0);  // cached beforehand
  ASSERT_TRUE(StepFramesUntil([&] { return !answers.empty(); }));
  answers.clear();

  tools::MaterialTable table;
  table.shaders = {"game/lit", "game/missing"};
  table.kws = {"_EMISSION"};
  table.floats = {"_Glossiness"};
  table.vectors = {"_Color"};
  table.textures = {"_MainTex", "_BumpMap", "_MaskTex"};
  tools::MaterialRecord lit;
  // Records refer to the table by index: tks 0, 1, 2 pick the three texture names for t1, t2, t3,
  // and key 0 with value 0.5 ends up as _Glossiness.
  lit.tks = {0, 1, 2};
  lit.texs = {t1, t2, t3};
  lit.kws = {0};
  lit.key = {0};
  lit.values = {0.5f};
  // One byte carries two settings: 0x06 is 4 + 2, and the checks below expect _Cull 2 and
  // double-sided GI from it.
  lit.cull = 0x06;
  lit.renderQueue = 2450;
  tools::MaterialRecord missing;
  missing.shaderName = 1;
  table.materials = {lit, missing};

  MatPack mats;
  ASSERT_GT(mats.Load(table.Build()), 0);
  engine::Log::Clear();
  mats.Initial();
  EXPECT_TRUE(engine::Log::Contains("未能加载到着色器:game/missing"));

  mats.LoadMatAsync(0, Into(answers), 7);
  EXPECT_TRUE(answers.empty());
  // The answer comes at the first poll after the third texture arrived (the download module
  // and the poll run in the same frame, so that can be the very frame it arrived in).
  auto thirdArrived = [&] { return TexPack::caches()[static_cast<std::size_t>(TexPack::pairs().at(t3))].IsDone(); };
  int framesSinceArrival = 0;
  ASSERT_TRUE(StepFramesUntil([&] {
    if (!thirdArrived()) {
      EXPECT_TRUE(answers.empty());
      return false;
    }
    if (answers.empty()) {
      // Lets one frame pass with the texture in and no answer yet: the first such frame compares 0
      // < 1, a second would compare 1 < 1 and fail.
      EXPECT_LT(framesSinceArrival++, 1);
    }
    return !answers.empty();
  }));
  ASSERT_EQ(answers, (Answers{{7, 0}}));
  engine::Material* m0 = mats.GetMat(0);
  ASSERT_NE(m0, nullptr);
  EXPECT_EQ(m0->shader()->name(), "game/lit");
  EXPECT_EQ(m0->GetFloat("_Cull"), 2.0f);
  EXPECT_TRUE(m0->doubleSidedGI());
  EXPECT_EQ(m0->renderQueue(), 2450);
  EXPECT_TRUE(m0->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m0->GetFloat("_Glossiness"), 0.5f);
  const char* props[] = {"_MainTex", "_BumpMap", "_MaskTex"};
  for (int i = 0; i < 3; ++i) {
    const auto* tex = m0->GetTexture(props[i]);
    ASSERT_NE(tex, nullptr) << props[i];
    EXPECT_EQ(tex, TexPack::GetTex(TexPack::pairs().at(table.materials[0].texs[i])));
  }
  mats.LoadMatAsync(0, Into(answers), 7);
  EXPECT_EQ(answers.size(), 2u);  // inside the call

  mats.LoadMatAsync(1, Into(answers), 8);
  mats.LoadMatAsync(1, Into(answers), 8);
  // A material whose shader wasn't found answers -1 inside the call, and does so again when asked
  // a second time.
  EXPECT_EQ(answers, (Answers{{7, 0}, {7, 0}, {8, -1}, {8, -1}}));

  SceneMeshPack meshes;
  meshes.Initial(tools::SceneMeshBlob{{g0, g1}, {"rock", "tree"}}.Build());
  answers.clear();
  meshes.LoadMeshAsync(1, 1, Into(answers), 9);
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(StepFramesUntil([&] { return !answers.empty(); }));
  // The result packs both indices into one int: 1 * 65536 + 1 = 65537. As both are 1, this doesn't
  // show which of them is the high half.
  EXPECT_EQ(answers, (Answers{{9, 65537}}));
  engine::Handle<engine::Mesh> tree = meshes.MatchMesh(1, 1);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->name(), "tree");

  auto* described = engine::Object::New<ZRender::MaterialEx>();
  described->mat = engine::Object::New<engine::Material>(*m0);
  described->NoCombine = true;
  described->Initial();
  EXPECT_TRUE(described->prez);
  EXPECT_TRUE(described->mat->enableInstancing());
  ASSERT_NE(described->fmat(), nullptr);
  EXPECT_EQ(described->fmat()->GetFloat("_Cull"), 1.0f);
  EXPECT_EQ(described->LightmapOnF()->GetFloat("_Cull"), 1.0f);
  EXPECT_TRUE(described->LightmapOnF()->IsKeywordEnabled("LIGHTMAP_ON"));

  // An engine scene change keeps what the last two generations used.
  engine::Handle<engine::Texture2D> third = TexPack::GetTex(TexPack::pairs().at(t3));
  engine::SceneManager::LoadScene("next");
  engine::Player::Frame();
  engine::Player::Frame();
  EXPECT_EQ(PackManager::CacheID, 2);
  EXPECT_TRUE(third);
  EXPECT_TRUE(tree);

  // A framework switch keeps only the current generation.
  ZFRuntime::OnFrameworkSceneChanged();
  EXPECT_EQ(PackManager::CacheID, 3);
  // The generation changes inside the call above, but the purged objects are only checked after a
  // frame, which gives pending destroys time to run.
  engine::Player::Frame();
  EXPECT_FALSE(third);
  EXPECT_FALSE(tree);
  // The purge empties the entries but keeps the two-element array, so the next request has to
  // notice the empty entry and load the bundle again.
  ASSERT_TRUE(meshes.meshs[1]);
  ASSERT_EQ(meshes.meshs[1]->size(), 2u);
  EXPECT_FALSE((*meshes.meshs[1])[0]);
  EXPECT_FALSE((*meshes.meshs[1])[1]);

  const std::string meshBundle = BundleName("mesh/" + HexOf(g1));
  // Earlier requests have already unloaded this bundle, so the count is taken first; one more
  // unload afterwards stands for exactly one reload.
  const int loadsBefore = unloads[meshBundle];
  answers.clear();
  meshes.LoadMeshAsync(1, 1, Into(answers), 10);
  EXPECT_TRUE(answers.empty());  // waits for the reload
  ASSERT_TRUE(StepFramesUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, (Answers{{10, 65537}}));
  EXPECT_EQ(unloads[meshBundle], loadsBefore + 1);
  engine::Mesh* again = meshes.MatchMesh(1, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "tree");

  described->Dispose();
  mats.Dispose();
}

}  // namespace
}  // namespace morvane::test
