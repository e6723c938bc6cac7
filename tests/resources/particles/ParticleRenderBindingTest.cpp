/*
 * Checks how a particle system restored from a pack gets its renderer materials when they are
 * already built, still on the way, lacking a shader or overtaken by the end of the pack. SetUp
 * builds a small material pack, Make writes a one-system particle pack on top of it, and Load
 * restores that system into a new GameObject. Answers can arrive frames later, so the tests step
 * frames and watch the pack's wait states next to the renderer's enabled flag. Make has to run
 * before Load and Pending, since both dereference pack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/shaders/ShaderList.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/ShaderManager.h"
#include "resources/particles/ParticlePack.h"
#include "tests/resources/PackFixture.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/ParticleBlobWriter.h"

using ZFramework::Data::MatPack;
using ZFramework::Data::ParticlePack;

namespace morvane::test {
namespace {

class ParticleRenderBinding : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    ZRender::ShaderManager::ResetForTests();
    auto* list = engine::Object::New<ShaderList>();
    list->shaders = {engine::Object::New<engine::Shader>("game/lit")};
    ZRender::ShaderManager::shaderList = list;
    tools::MaterialTable table;
    // Shader index 1, game/gone, is absent from the ShaderList above, so material 2 loads as a
    // record but has no shader to resolve.
    table.shaders = {"game/lit", "game/gone"};
    tools::MaterialRecord gone;
    gone.shaderName = 1;
    table.materials = {tools::MaterialRecord{}, tools::MaterialRecord{}, gone};
    ASSERT_GT(mats.Load(table.Build()), 0);
    mats.Initial();
  }
  void TearDown() override {
    ZRender::ShaderManager::ResetForTests();
    PackTest::TearDown();
  }

  // A pack of one system whose renderer record asks for `material` (F 15, F 16) and, when
  // `trail` >= 0, a trail material (F 20, F 21).
  void Make(int material, int trail) {
    tools::ModuleRecordWriter r;
    int32_t f = 1 << 15 | 1 << 16;
    if (trail >= 0) f |= 1 << 20 | 1 << 21;
    r.I32(0).U24(0).U8(0).I32(f).I16(0).U16(static_cast<uint16_t>(material));
    // The flags and the bytes have to agree: Make(0, -1) ends the record after the main index,
    // Make(0, 1) sets bits 20 and 21 and appends one more U16.
    if (trail >= 0) r.U16(static_cast<uint16_t>(trail));
    tools::ParticleBlobWriter w;
    w.AddSystem(1u << 22, r.bytes());
    pack = std::make_unique<ParticlePack>();
    pack->matPack = &mats;
    pack->Initial(w.Build());
  }
  engine::ParticleSystemRenderer* Load() {
    auto* ps = engine::GameObject::Create("fx")->AddComponent<engine::ParticleSystem>();
    EXPECT_TRUE(pack->Load(0, ps));
    return ps->GetRenderer();
  }
  int Pending() const {
    int n = 0;
    // Counts entries with any bit set, not the bits, so one system waiting for two materials gives
    // 1.
    for (int32_t s : pack->cache.state) n += s != 0;
    return n;
  }

  // Declared before pack, which holds a raw pointer to it, so that pack is destroyed first.
  MatPack mats;
  std::unique_ptr<ParticlePack> pack;
};

TEST_F(ParticleRenderBinding, ABuiltMaterialAnswersInsideTheRestore) {
  Answers built;
  mats.LoadMatAsync(0, Into(built), 0);
  ASSERT_TRUE(PackFramesUntil([&] { return !built.empty(); }));
  Make(0, -1);
  auto* r = Load();
  EXPECT_TRUE(r->enabled());
  EXPECT_EQ(r->sharedMaterial(), mats.GetMat(0));
  EXPECT_EQ(Pending(), 0);
}

TEST_F(ParticleRenderBinding, BothMaterialsWaitAndTheFirstAnswerEnables) {
  Make(0, 1);
  auto* r = Load();
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(Pending(), 1);
  ASSERT_TRUE(PackFramesUntil([&] { return Pending() == 0; }));
  EXPECT_TRUE(r->enabled());
  EXPECT_EQ(r->sharedMaterial(), mats.GetMat(0));
  EXPECT_EQ(r->trailMaterial(), mats.GetMat(1));
}

TEST_F(ParticleRenderBinding, AMissingShaderEnablesWithoutAMaterial) {
  Make(2, -1);
  auto* r = Load();
  PackFramesUntil([&] { return Pending() == 0; });
  EXPECT_EQ(Pending(), 0);
  EXPECT_TRUE(r->enabled());
  EXPECT_EQ(r->sharedMaterial(), nullptr);
}

TEST_F(ParticleRenderBinding, LateAnswersChangeNothingForADisposedOrGonePack) {
  Make(0, -1);
  auto* r = Load();
  pack->_dispose = true;
  for (int i = 0; i < 5; ++i) PackFrame();
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(Pending(), 1);  // the bit stays set

  // Uses material 1 because material 0 may be built by now and would answer inside Load, leaving
  // nothing outstanding when the pack is destroyed.
  Make(1, -1);
  auto* r2 = Load();
  pack.reset();  // the world went away with its pack
  for (int i = 0; i < 5; ++i) PackFrame();
  EXPECT_FALSE(r2->enabled());
}

}  // namespace
}  // namespace morvane::test
