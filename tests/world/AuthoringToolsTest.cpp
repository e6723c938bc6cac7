/*
 * Checks the world's authoring helpers on small objects built in code. The splitter and bounds
 * tests create meshes, renderers and particle systems directly and compare computed geometry,
 * gizmos and log messages. The bundle tests write assets into memory, load them back and look at
 * the fields and references that arrive. Player, log and gizmo state is global, so the fixture
 * resets it around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/content/AssetBundle.h"
#include "tools/content/BundleWriter.h"
#include "world/AuthoringAssets.h"
#include "world/RenderBoundsHelper.h"
#include "world/ZSceneMgr.h"
#include "world/SkinnedMeshSubMeshSplitter.h"

using ZRender::SkinnedMeshSubMeshSplitter;

namespace {

// Log and gizmo checks look at everything recorded so far, so leftovers of an earlier test would
// change their results. Resetting on both sides also leaves nothing behind for tests outside this
// fixture.
class AuthoringTools : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    engine::Gizmos::Reset();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(AuthoringTools, SplitterMakesOneMeshPerNonEmptySubMesh) {
  auto* mesh = engine::Object::New<engine::Mesh>("body");
  mesh->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}});
  mesh->uv = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {1, 1}};
  mesh->boneWeights.resize(5);
  mesh->bindposes = {engine::Matrix4x4::identity};
  mesh->SetTriangles({0, 1, 2}, 0);
  mesh->SetTriangles({}, 1);
  // Vertex 2 must end up in both resulting meshes, and the repeated indices must not produce
  // repeated vertices.
  mesh->SetTriangles({2, 3, 4, 4, 3, 2}, 2);  // vertex 2 is shared with sub-mesh 0
  auto* target = engine::GameObject::Create("hero");
  target->transform()->setPosition({3, 0, 0});
  auto* r = target->AddComponent<engine::SkinnedMeshRenderer>();
  r->setSharedMesh(mesh);
  r->setSharedMaterial(engine::Object::New<engine::Material>());  // one material for three sub-meshes

  const auto entries = SkinnedMeshSubMeshSplitter::SplitSkinnedSubMeshes(r);
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_TRUE(entries[0].mesh);
  // An empty sub-mesh keeps its entry, without a mesh, so that a position in the result still
  // equals the sub-mesh number.
  EXPECT_FALSE(entries[1].mesh);
  ASSERT_TRUE(entries[2].mesh);
  EXPECT_EQ(entries[2].mesh->name(), "body_SubMesh_2");
  // Only the vertices in use are taken over, here 2, 3 and 4, which become 0, 1 and 2. The
  // triangles are rewritten to match: {2, 3, 4, 4, 3, 2} turns into {0, 1, 2, 2, 1, 0}.
  EXPECT_EQ(entries[2].mesh->vertices(), (std::vector<engine::Vector3>{{0, 1, 0}, {5, 5, 5}, {6, 5, 5}}));
  EXPECT_EQ(entries[2].mesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(entries[2].mesh->uv.size(), 3u);
  // Bind poses belong to bones, not vertices, so the list isn't cut down along with the vertices.
  EXPECT_EQ(entries[2].mesh->bindposes.size(), 1u);
  EXPECT_TRUE(entries[0].material);
  // Materials are matched by sub-mesh number. The renderer has one, so entry 2 gets none rather
  // than sharing the first.
  EXPECT_FALSE(entries[2].material);

  SkinnedMeshSubMeshSplitter::SplitAndCreateSkinnedGameObjects(target);
  auto* split = engine::GameObject::Find("hero_Split");
  ASSERT_NE(split, nullptr);
  // The empty sub-mesh gets no child object, which leaves 2, while the log message below still
  // counts all 3 entries.
  EXPECT_EQ(split->transform()->childCount(), 2);
  EXPECT_EQ(split->transform()->position(), (engine::Vector3{3, 0, 0}));
  EXPECT_NE(split->transform()->Find("hero_SubMesh_2"), nullptr);
  EXPECT_TRUE(engine::Log::Contains("共拆分为 3 个独立蒙皮网格"));

  // Starting from an empty log ties the two messages below to the two calls that follow: a null
  // renderer, and an object without a skinned renderer.
  engine::Log::Clear();
  EXPECT_TRUE(SkinnedMeshSubMeshSplitter::SplitSkinnedSubMeshes(nullptr).empty());
  SkinnedMeshSubMeshSplitter::SplitAndCreateSkinnedGameObjects(engine::GameObject::Create("plain"));
  EXPECT_TRUE(engine::Log::Contains("SkinnedMeshRenderer不能为空！"));
  EXPECT_TRUE(engine::Log::Contains("目标物体没有SkinnedMeshRenderer组件！"));
}

TEST_F(AuthoringTools, BoundsOfMeshesFarFromTheOriginStartAtTheirFirstVertex) {
  auto* mesh = engine::Object::New<engine::Mesh>("far");
  // All coordinates are positive and x is large, so a box grown from the origin would have its
  // minimum at 0 instead of 20000.
  mesh->setVertices({{20000, 1, 1}, {20002, 3, 5}});
  auto* go = engine::GameObject::Create("far");
  go->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
  go->AddComponent<engine::MeshRenderer>();
  auto* helper = go->AddComponent<ZRender::RenderBoundsHelper>();
  // The bounds are worked out during this call as well as drawn, so both fields are read only
  // after it.
  helper->OnDrawGizmos();
  EXPECT_EQ(helper->meshbounds.min(), (engine::Vector3{20000, 1, 1}));
  EXPECT_EQ(helper->meshbounds.max(), (engine::Vector3{20002, 3, 5}));
  // Red mesh-space box, yellow vertex box, green renderer box.
  ASSERT_EQ(engine::Gizmos::Drawn().size(), 3u);
  EXPECT_EQ(engine::Gizmos::Drawn()[1].color, (engine::Color{1, 0.92156863f, 0.015686275f, 1}));
  EXPECT_EQ(engine::Gizmos::Drawn()[2].center, helper->renderbounds.center);
}

}  // namespace

namespace {

TEST_F(AuthoringTools, ParticleLengthFollowsEmissionAndAZeroLengthSimulatesNothing) {
  auto* go = engine::GameObject::Create("fx");
  auto* p = go->AddComponent<engine::ParticleSystem>();
  p->edit().main.duration = 5;
  p->edit().main.startDelay = engine::MinMaxCurve::Constant(0.5f);
  p->edit().main.startLifetime = engine::MinMaxCurve::Constant(2);
  p->edit().emission.rateOverTime = engine::MinMaxCurve::Constant(10);
  // While particles are emitted over time, the length is delay plus duration, 0.5 + 5 = 5.5. The
  // lifetime of 2 isn't added.
  EXPECT_FLOAT_EQ(ZRender::RenderBoundsHelper::ParticleSystemLength(*p), 5.5f);
  p->edit().emission.rateOverTime = engine::MinMaxCurve::Constant(0);
  // Without emission over time the lifetime replaces the duration: 0.5 + 2 = 2.5.
  EXPECT_FLOAT_EQ(ZRender::RenderBoundsHelper::ParticleSystemLength(*p), 2.5f);
  p->edit().main.startDelay = engine::MinMaxCurve::Constant(-9);
  // -9 + 2 would be -7, and the length is held at 0.
  EXPECT_FLOAT_EQ(ZRender::RenderBoundsHelper::ParticleSystemLength(*p), 0.0f);

  auto* helper = go->AddComponent<ZRender::RenderBoundsHelper>();
  // A time other than 0 makes a restart or a simulation step visible. The length is still 0 from
  // the delay of -9 set above.
  p->setTime(1.25f);
  helper->CalculParticle();
  EXPECT_FLOAT_EQ(p->time(), 1.25f);  // nothing simulated
  EXPECT_EQ(helper->particlebounds.center, p->GetRenderer()->bounds().center);
}

}  // namespace

namespace {

TEST_F(AuthoringTools, SettingsAssetsLoadFromBundlesWithTheirDefaultsKept) {
  // The writer names types by string, so the matching classes are registered before the bundle is
  // loaded.
  ZRender::RegisterWorldTypes();
  morvane::tools::BundleWriter w;
  const float xyz[] = {0, 0, 0, 1, 1, 1};
  const auto mesh = w.AddMesh("assets/lod/ori.mesh", xyz);
  const auto aid = w.AddObject("MeshLODAid", "aid",
                               {{"setting", {{"shadowLevel", 2}, {"details", {{{"NrSteps", 4}, {"ori", morvane::tools::BundleWriter::Ref(mesh)}}}}}}});
  w.AddAsset("assets/lod/aid.asset", aid);
  w.AddAsset("assets/lod/paint.asset", w.AddObject("MeshShaderType", "paint", {{"brushIndex", 3}}));
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  // The short name is enough to find an asset stored as "assets/lod/aid.asset".
  auto* loaded = bundle->LoadAsset<ZRender::MeshLODAid>("aid");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->setting.shadowLevel, 2);
  // The bundle has no lodgroup value, so the one set by the class must survive the load. The same
  // holds for RemoveSamllParts inside a list element and for brushSize below.
  EXPECT_EQ(loaded->setting.lodgroup, (engine::Vector4{0.5f, 0.25f, 0.03f, 3}));
  ASSERT_EQ(loaded->setting.details.size(), 1u);
  EXPECT_EQ(loaded->setting.details[0].NrSteps, 4);
  EXPECT_EQ(loaded->setting.details[0].RemoveSamllParts, 3);
  ASSERT_TRUE(loaded->setting.details[0].ori);
  EXPECT_EQ(loaded->setting.details[0].ori->name(), "ori");  // meshes are named after their file
  auto* paint = bundle->LoadAsset<ZRender::MeshShaderType>("paint");
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->brushIndex, 3);
  EXPECT_FLOAT_EQ(paint->brushSize, 10.0f);
  // Unloading comes last because the loaded pointers are in use up to here.
  bundle->Unload(true);
}

TEST_F(AuthoringTools, ATextureSwapComponentKeepsItsSwapAssetFromTheBundle) {
  ZRender::RegisterWorldTypes();
  morvane::tools::BundleWriter w;
  const auto swap = w.AddObject("TexSwap", "swap");  // lists nothing: swaps nothing when enabled
  w.AddAsset("assets/fx/swap.asset", swap);
  const auto root = w.AddGameObject("banner");
  w.AddComponent(root, "TextureSwap", {{"swap", morvane::tools::BundleWriter::Ref(swap)}});
  w.AddAsset("assets/fx/banner.prefab", root);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto* banner = bundle->LoadAsset<engine::GameObject>("banner");
  ASSERT_NE(banner, nullptr);
  auto* component = banner->GetComponent<ZRender::TextureSwap>();
  ASSERT_NE(component, nullptr);
  // Comparing pointers shows that the reference leads to the very object the bundle returns by
  // name, not to a second copy.
  EXPECT_EQ(component->swap.get(), bundle->LoadAsset<ZFramework::Data::TexSwap>("swap"));
  EXPECT_TRUE(component->swap);
  bundle->Unload(true);
}

}  // namespace
