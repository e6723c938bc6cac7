/*
 * Builds static objects, effects and particle systems from blobs written in memory and follows
 * them until their materials and meshes have arrived. A factory makes the object tree at once and
 * leaves a renderer disabled while its material is pending; later frames deliver the answers, so
 * the tests step frames until a condition holds. Textures removed from the local folder and
 * offered by the server supply the delay. Further checks cover request slots that grow or are
 * reused, and malformed blobs that must leave no objects behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/shaders/ShaderList.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/LODGroup.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/math/Matrix4x4.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "framework/settings/LocalSetting.h"
#include "resources/factories/InsFactory.h"
#include "resources/factories/MeshRenderFactory.h"
#include "resources/factories/ParticleFactory.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/ShaderManager.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/SceneMeshPack.h"
#include "resources/packs/TexPack.h"
#include "resources/particles/ParticlePack.h"
#include "startup/ZFRuntime.h"
#include "tests/resources/PackFixture.h"
#include "tests/support/StepFrames.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/FactoryBlobWriters.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/ParticleBlobWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"

using ZFramework::Data::InsFactory;
using ZFramework::Data::MatPack;
using ZFramework::Data::MeshRenderFactory;
using ZFramework::Data::PackManager;
using ZFramework::Data::ParticleFactory;
using ZFramework::Data::ParticlePack;
using ZFramework::Data::SceneMeshPack;

namespace morvane::test {
namespace {

// Three vertices of three floats each. Both test meshes use the same shape, since the tests tell
// them apart by name.
constexpr float kTriangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
constexpr float kHalf = 0.70710678f;

// Static template 0: root, two children, the first with a child; node 1 scaled x 2 and turned
// 90 degrees; renderers on node 2 (material 1) and node 3 (material 0); a group on node 0.
tools::StaticTemplate StaticFixture() {
  tools::StaticTemplate t;
  t.layer = 9;
  tools::PackedNode first;
  first.sx = 2.0f;
  first.rotation = std::array<float, 4>{0, kHalf, 0, kHalf};
  tools::PackedNode leaf;
  leaf.px = 1.0f;
  first.children.push_back(leaf);
  t.root.children.push_back(first);
  tools::PackedNode second;
  second.pz = 4.0f;
  t.root.children.push_back(second);
  // The first value is the node, the second the material and the last the mesh: node 2 gets
  // material 1 and mesh 0, node 3 gets material 0 and mesh 1. The records are not in material
  // order, so a mix-up of record and material index would show.
  t.renderers = {{2, 1, 0, 0}, {3, 0, 0, 1}};
  t.groupNode = 0;
  // A level lists nodes, not renderer indices: {2, 3} resolves to the renderers on those nodes.
  // The second level has none and must still come out as a level.
  t.levels = {{128, 0, {2, 3}}, {0, 0, {}}};
  return t;
}

class Factories : public PackTest {
 protected:
  // The runtime and the shader manager keep static state, so it is reset on both sides of a test;
  // TearDown undoes the steps in reverse order.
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

  // Sets the shader manager's static fields straight from a bundle in memory, so materials find
  // their shader without a download. The shader is added before the list because the list refers
  // to it by the index AddShader returned.
  void LoadBasisShaders() {
    tools::BundleWriter w("basis/shaders.ab");
    const std::size_t lit = w.AddShader("assets/shaders/lit.shader", "game/lit",
                                        {{"Forward", {{"LightMode", "UniversalForward"}}}});
    const std::size_t list =
        w.AddObject("ShaderList", "shaderlist", {{"shaders", {tools::BundleWriter::Ref(lit)}}});
    w.AddAsset("assets/shaders/shaderlist.asset", list);
    engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Bytes());
    ASSERT_NE(b, nullptr);
    ZRender::ShaderManager::basisShaders = b;
    ZRender::ShaderManager::shaderList = b->LoadAsset<ShaderList>("shaderlist.asset");
  }
  // Places both meshes in one bundle named after the guid. The mesh pack's table has to list the
  // same guid as its group for them to be found.
  void AddMeshes(const Framework::ShortGuid& g) {
    tools::BundleWriter w;
    w.AddMesh("rock", kTriangle);
    w.AddMesh("tree", kTriangle);
    Place("mesh/" + HexOf(g), std::move(w));
  }
};

TEST_F(Factories, FactoriesEndToEnd) {
  const auto tex = Guid(31), group = Guid(40);
  LoadBasisShaders();
  AddTexture(tex, 7);
  AddMeshes(group);
  // The texture of material 0 is only on the server: it arrives on a later frame.
  std::filesystem::remove(std::filesystem::path(LocalSetting::AssetsPath) / BundleName("texs/" + HexOf(tex)));
  PutServer("texs/" + HexOf(tex));
  StartDownloads();
  // The runtime component gets a frame to start up before the packs are used; the assertion stops
  // the test here if that did not work.
  engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
  engine::Player::Frame();
  ASSERT_TRUE(PackManager::sceneMesh);

  tools::MaterialTable table;
  table.shaders = {"game/lit"};
  table.textures = {"_MainTex"};
  tools::MaterialRecord textured;
  // tks holds indices into table.textures and texs the guids, entry by entry: index 0, _MainTex,
  // takes this texture. The second material names no texture and so has no download to wait for.
  textured.tks = {0};
  textured.texs = {tex};
  table.materials = {textured, tools::MaterialRecord{}};
  MatPack mats;
  ASSERT_GT(mats.Load(table.Build()), 0);
  mats.Initial();
  Answers built;
  mats.LoadMatAsync(1, Into(built), 0);  // material 1 is built before the factories ask
  ASSERT_TRUE(StepFramesUntil([&] { return !built.empty(); }));
  SceneMeshPack meshes;
  meshes.Initial(tools::SceneMeshBlob{{group}, {"rock", "tree"}}.Build());

  tools::StaticObjectBlobWriter statics;
  statics.Add(StaticFixture());
  const auto staticBlob = statics.Build();
  MeshRenderFactory rf;
  rf.matPack = &mats;
  rf.meshPack = &meshes;
  rf.Initial(staticBlob);
  // Works from the same blob and packs as rf, and is there to be disposed while one of its
  // renderers still waits.
  MeshRenderFactory disposed;
  disposed.matPack = &mats;
  disposed.meshPack = &meshes;
  disposed.Initial(staticBlob);

  // The particle blob: one system with emission (bursts of entry 0) and a renderer that asks for
  // material 0, mesh 0 of group 0 and sorting order 7.
  tools::ParticleBlobWriter particles;
  particles.AddBursts({{0.0f, 0, tools::PackedCurve::Constant(5), 1, 0, 1}});
  tools::ModuleRecordWriter records;
  // Main, emission and renderer records follow one another in a single run of bytes, so their
  // order and field widths have to match what the reader takes.
  records.I32(0).U24(0).U8(0);                                // main
  records.U8(1 << 6);                                         // emission: F 6 without F 7
  records.I32(1 << 15 | 1 << 17 | 1 << 24).I16(0).I16(7);     // renderer
  particles.AddSystem(1u << 0 | 1u << 22, records.bytes());
  ParticlePack pp;
  pp.matPack = &mats;
  pp.meshBuf = &meshes;
  pp.Initial(particles.Build());
  tools::EffectTemplate effect;
  effect.root.children.push_back(tools::PackedNode{});
  // The second value is the sorting order, the fifth the mesh and the last the level. The first
  // record, level 3, yields a renderer with order 5 and mesh 1, "tree"; the second, level 4, is
  // skipped.
  effect.meshRenderers = {{1, 5, 1, 0, 1, 3}, {0, 6, 1, 0, 0, 4}};
  // The first value is the node, here the child added above.
  effect.particles = {{1, 0, 0}};
  tools::EffectBlobWriter effects;
  effects.Add(effect);
  ParticleFactory pf;
  pf.matPack = &mats;
  pf.meshBuffer = &meshes;
  pf.Initial(effects.Build());
  pf.particlePack = &pp;

  engine::GameObject* root = rf.Create(0);
  ASSERT_NE(root, nullptr);
  // tmp and mrs are refilled by a Create: tmp by node number, depth first, and mrs in record
  // order. Node 2 is therefore the grandchild, and mrs[0] the renderer with material 1.
  ASSERT_EQ(rf.tmp.size(), 4u);
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_EQ(rf.tmp[1]->transform()->parent(), root->transform());
  EXPECT_EQ(rf.tmp[2]->transform()->parent(), rf.tmp[1]->transform());
  EXPECT_EQ(rf.tmp[3]->transform()->parent(), root->transform());
  EXPECT_FLOAT_EQ(rf.tmp[1]->transform()->localScale().x, 2.0f);
  EXPECT_NEAR(rf.tmp[1]->transform()->localRotation().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(rf.tmp[2]->transform()->localPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(rf.tmp[3]->transform()->localPosition().z, 4.0f);
  for (auto* node : rf.tmp) EXPECT_EQ(node->layer(), 9);
  ASSERT_EQ(rf.mrs.size(), 2u);
  engine::MeshRenderer* builtOne = rf.mrs[0];
  engine::MeshRenderer* waiting = rf.mrs[1];
  EXPECT_EQ(builtOne->gameObject(), rf.tmp[2]);
  EXPECT_TRUE(builtOne->enabled());  // its material was there: answered inside Create
  EXPECT_EQ(builtOne->sharedMaterial(), mats.GetMat(1));
  EXPECT_FALSE(waiting->enabled());
  auto* lod = root->GetComponent<engine::LODGroup>();
  ASSERT_NE(lod, nullptr);
  const auto levels = lod->GetLODs();
  ASSERT_EQ(levels.size(), 2u);
  // A level's height is stored as a byte over 255, so 128 becomes about 0.502.
  EXPECT_FLOAT_EQ(levels[0].screenRelativeTransitionHeight, 128.0f / 255.0f);
  EXPECT_EQ(levels[0].renderers, (std::vector<engine::Renderer*>{builtOne, waiting}));
  EXPECT_TRUE(levels[1].renderers.empty());

  engine::GameObject* other = disposed.Create(0);
  ASSERT_NE(other, nullptr);
  // Taken before Dispose, as the renderer lives on in the scene and is checked again further down:
  // the pending answer for material 0 must not switch it on.
  engine::MeshRenderer* orphan = disposed.mrs[1];
  disposed.Dispose();

  engine::GameObject* e1 = pf.Create(0);
  // Two effects from one template show what is shared: the bursts compared below are one object,
  // not a copy per system.
  engine::GameObject* e2 = pf.Create(0);
  ASSERT_NE(e1, nullptr);
  ASSERT_NE(e2, nullptr);
  // The argument true includes inactive objects, so a renderer that was built but left inactive
  // would be counted too.
  const auto mrs1 = e1->GetComponentsInChildren<engine::MeshRenderer>(true);
  ASSERT_EQ(mrs1.size(), 1u);  // the level-4 record is not built
  EXPECT_EQ(mrs1[0]->sortingOrder(), 5);
  auto* ps1 = e1->GetComponentInChildren<engine::ParticleSystem>();
  auto* ps2 = e2->GetComponentInChildren<engine::ParticleSystem>();
  ASSERT_NE(ps1, nullptr);
  ASSERT_NE(ps2, nullptr);
  EXPECT_TRUE(ps1->isPlaying());
  ASSERT_TRUE(ps1->modules().emission.bursts);
  EXPECT_EQ(ps1->modules().emission.bursts.get(), ps2->modules().emission.bursts.get());
  auto* psr = ps1->GetRenderer();
  // The system already plays while its renderer stays off, because material 0 is still on its way.
  EXPECT_FALSE(psr->enabled());
  EXPECT_EQ(psr->sortingOrder(), 7);

  const bool arrived = StepFramesUntil([&] { return waiting->enabled() && psr->enabled(); });
  // On a timeout the logged errors and warnings become part of the failure, as the condition alone
  // does not tell which load went wrong.
  if (!arrived) {
    for (const auto& m : engine::Log::Messages(engine::LogType::Error)) ADD_FAILURE() << m;
    for (const auto& m : engine::Log::Messages(engine::LogType::Warning)) ADD_FAILURE() << m;
  }
  ASSERT_TRUE(arrived) << waiting->enabled() << psr->enabled() << (mats.GetMat(0) != nullptr);
  engine::Material* m0 = mats.GetMat(0);
  ASSERT_NE(m0, nullptr);
  EXPECT_EQ(waiting->sharedMaterial(), m0);
  // Meshes arrive apart from materials, so an enabled renderer may still lack its mesh; this waits
  // for all three.
  ASSERT_TRUE(StepFramesUntil([&] {
    auto* f2 = rf.tmp[2]->GetComponent<engine::MeshFilter>();
    auto* f3 = rf.tmp[3]->GetComponent<engine::MeshFilter>();
    return f2->sharedMesh() && f3->sharedMesh() && psr->mesh();
  }));
  EXPECT_EQ(rf.tmp[2]->GetComponent<engine::MeshFilter>()->sharedMesh()->name(), "rock");
  EXPECT_EQ(rf.tmp[3]->GetComponent<engine::MeshFilter>()->sharedMesh()->name(), "tree");
  EXPECT_EQ(psr->sharedMaterial(), m0);
  EXPECT_EQ(psr->mesh()->name(), "rock");
  EXPECT_EQ(mrs1[0]->GetComponent<engine::MeshFilter>()->sharedMesh()->name(), "tree");
  EXPECT_FALSE(orphan->enabled());  // its factory was disposed while the answer was pending
  // The answers have come in, so no entry of the cache may still be marked.
  for (int32_t s : pp.cache.state) EXPECT_EQ(s, 0);

  // The instance factory over three frames: created once under "Eff", off, then on again.
  InsFactory ins;
  // Three slots, 0 to 2, so slot 2 is the last valid one.
  ins.Initial(3);
  ins.factory = &pf;
  // A frame's calls run in the order Clear, Enable for what is wanted, Update; Update then
  // creates, shows or hides the objects.
  ins.Clear();
  ins.Enable(engine::Matrix4x4::TRS({1, 2, 3}, engine::Quaternion::identity, {1, 1, 1}), 0, 2);
  // The second request for slot 2 replaces the first: the object is made at x 5 with scale 2, not
  // at (1, 2, 3).
  ins.Enable(engine::Matrix4x4::TRS({5, 0, 0}, engine::Quaternion::identity, {2, 2, 2}), 0, 2);
  ins.Enable(engine::Matrix4x4::identity, 0, 99);  // outside the slots: ignored
  ins.Update();
  engine::GameObject* made = ins.allGames[2].get();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->transform()->parent(), ins.root.get());
  EXPECT_EQ(ins.root->gameObject()->name(), "Eff");
  EXPECT_FLOAT_EQ(made->transform()->localPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(made->transform()->localScale().y, 2.0f);
  engine::Player::Frame();
  // Nothing is enabled after this Clear, so Update switches the object off but keeps it in its
  // slot for later.
  ins.Clear();
  ins.Update();
  EXPECT_FALSE(made->activeSelf());
  engine::Player::Frame();
  ins.Clear();
  ins.Enable(engine::Matrix4x4::identity, 0, 2);
  ins.Update();
  EXPECT_EQ(ins.allGames[2].get(), made);
  EXPECT_TRUE(made->activeSelf());
  // Enabled with the identity matrix this time, yet still at x 5: the matrix places the object at
  // creation and is not applied again on reuse.
  EXPECT_FLOAT_EQ(made->transform()->localPosition().x, 5.0f);
}

TEST_F(Factories, FullRingsGrowAndEveryAnswerFindsItsRenderer) {
  const auto tex = Guid(60);
  LoadBasisShaders();
  AddTexture(tex, 3);
  // The material waits for a download, so every renderer holds its slot during the Creates.
  std::filesystem::remove(std::filesystem::path(LocalSetting::AssetsPath) / BundleName("texs/" + HexOf(tex)));
  PutServer("texs/" + HexOf(tex));
  StartDownloads();
  engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
  engine::Player::Frame();
  tools::MaterialTable table;
  table.shaders = {"game/lit"};
  table.textures = {"_MainTex"};
  tools::MaterialRecord textured;
  textured.tks = {0};
  textured.texs = {tex};
  table.materials = {textured};
  MatPack mats;
  ASSERT_GT(mats.Load(table.Build()), 0);
  mats.Initial();
  SceneMeshPack meshes;
  // No bundle is placed for this mesh group; whether the renderers are enabled hangs on the
  // material alone.
  meshes.Initial(tools::SceneMeshBlob{{Guid(50)}, {"rock"}}.Build());
  tools::StaticTemplate wide;
  // With the root this makes 256 nodes, numbered 0 to 255, the most a uint8_t node number can
  // address.
  wide.root.children.resize(255);
  for (int n = 1; n <= 255; ++n) wide.renderers.push_back({static_cast<uint8_t>(n), 0, 0, 0});
  tools::StaticObjectBlobWriter statics;
  statics.Add(wide);
  MeshRenderFactory rf;
  rf.matPack = &mats;
  rf.meshPack = &meshes;
  rf.Initial(statics.Build());
  std::vector<engine::MeshRenderer*> all;
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(rf.Create(0), nullptr);
    // Copied out at once, since the next Create refills mrs.
    all.insert(all.end(), rf.mrs.begin(), rf.mrs.end());
  }
  ASSERT_EQ(all.size(), 510u);
  // Two Creates leave 2 x 255 = 510 renderers waiting, and the ring ends up with 512 slots to hold
  // them.
  EXPECT_EQ(rf.renders.max, 512);
  // The first and the last renderer are both still pending, so the ring grew with live entries in
  // it, and these have to keep their match to the answers.
  EXPECT_FALSE(all.front()->enabled());
  EXPECT_FALSE(all.back()->enabled());
  ASSERT_TRUE(StepFramesUntil([&] {
    for (auto* r : all)
      if (!r->enabled()) return false;
    return true;
  }));
  for (auto* r : all) EXPECT_EQ(r->sharedMaterial(), mats.GetMat(0));
}

TEST_F(Factories, AnAnswerForADestroyedRendererIsNotHandedToItsSlotsNextRenderer) {
  const auto near = Guid(71), far = Guid(72);
  LoadBasisShaders();
  AddTexture(near, 1);
  AddTexture(far, 2);
  // Material 0's texture is here, material 1's comes later from the server.
  std::filesystem::remove(std::filesystem::path(LocalSetting::AssetsPath) / BundleName("texs/" + HexOf(far)));
  PutServer("texs/" + HexOf(far));
  StartDownloads();
  engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
  engine::Player::Frame();
  tools::MaterialTable table;
  table.shaders = {"game/lit"};
  table.textures = {"_MainTex"};
  tools::MaterialRecord m0, m1;
  m0.tks = m1.tks = {0};
  m0.texs = {near};
  m1.texs = {far};
  table.materials = {m0, m1};
  MatPack mats;
  ASSERT_GT(mats.Load(table.Build()), 0);
  mats.Initial();
  SceneMeshPack meshes;
  meshes.Initial(tools::SceneMeshBlob{{Guid(73)}, {"rock"}}.Build());
  tools::StaticObjectBlobWriter statics;
  // Template 0 uses material 0 and template 1 material 1, with the renderer on the root.
  for (uint16_t material : {0, 1}) {
    tools::StaticTemplate t;
    t.renderers = {{0, material, 0, 0}};
    statics.Add(t);
  }
  MeshRenderFactory rf;
  rf.matPack = &mats;
  rf.meshPack = &meshes;
  rf.Initial(statics.Build());
  // One slot each, so the second renderer fits without growth only if it takes over the slot of
  // the first.
  rf.renders.Initial(1);
  rf.filters.Initial(1);

  // Destroyed at once and not at the end of the frame, so the slot's renderer is already gone when
  // the next Create looks for room.
  engine::Object::DestroyImmediate(rf.Create(0));  // its answer is still to come
  ASSERT_NE(rf.Create(1), nullptr);
  engine::MeshRenderer* second = rf.mrs[0];
  EXPECT_EQ(rf.renders.max, 1);  // the destroyed renderer's slot was taken again
  // Waiting for material 0 as well matters: until it is built, the answer meant for the destroyed
  // renderer cannot have come, and the check below would prove nothing.
  ASSERT_TRUE(StepFramesUntil([&] { return mats.GetMat(0) && second->enabled(); }));
  EXPECT_EQ(second->sharedMaterial(), mats.GetMat(1));
}

TEST_F(Factories, MalformedPacks) {
  // A renderer on node 9 of a four-node template: null, and nothing left after the frame.
  tools::StaticTemplate bad = StaticFixture();
  bad.renderers.push_back({9, 0, 0, 0});
  tools::StaticObjectBlobWriter statics;
  statics.Add(bad);
  MeshRenderFactory rf;
  rf.Initial(statics.Build());
  // A frame runs before this count and before the later ones, so objects due for destruction are
  // gone from all of them.
  engine::Player::Frame();
  const auto roots = engine::GameObject::AllRoots().size();
  engine::Log::Clear();
  EXPECT_EQ(rf.Create(0), nullptr);
  EXPECT_EQ(rf.Create(1), nullptr);  // no such template
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 2u);
  engine::Player::Frame();
  EXPECT_EQ(engine::GameObject::AllRoots().size(), roots);

  // Effect records past their tables, and a particle system on a node outside the tree.
  tools::EffectTemplate e;
  e.root.children.push_back(tools::PackedNode{});
  // Node 5 does not exist, as the tree has nodes 0 and 1.
  e.particles = {{5, 0, 0}};
  tools::EffectBlobWriter effects;
  effects.Add(e);
  auto blob = effects.Build();
  ParticlePack pp;
  pp.Initial(std::vector<uint8_t>(36, 0));
  ParticleFactory pf;
  pf.Initial(blob);
  pf.particlePack = &pp;
  EXPECT_EQ(pf.Create(0), nullptr);
  blob[6 + 13] = 9;  // PSCount 9 of a table of one
  pf.Initial(blob);
  EXPECT_EQ(pf.Create(0), nullptr);
  engine::Player::Frame();
  EXPECT_EQ(engine::GameObject::AllRoots().size(), roots);

  // A blob shorter than its tables: one log line, and nothing is built.
  engine::Log::Clear();
  pf.Initial(std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 1, 2});
  EXPECT_EQ(pf.Create(0), nullptr);
  EXPECT_EQ(pf.Create(0), nullptr);
  // One line for Initial and both Creates together: asking a factory again after a refused blob
  // does not log again.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

}  // namespace
}  // namespace morvane::test
