// An effect template as content ships it: written by the content tools, loaded by key through
// the template loader, instantiated, and driven by a script that waits for the effect's end.
#include "assets/loaders/PrefabLoader.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/lua/LuaState.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "toolkit/behaviours/Behaviours_lua.h"
#include "toolkit/behaviours/EffectBehaviours.h"

namespace {

using morvane::tools::BundleWriter;

BundleWriter EffectBundle() {
  BundleWriter w;
  const float xyz[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
  const std::size_t mesh = w.AddMesh("assets/fx/spark.mesh", xyz);
  const std::size_t shader = w.AddShader("assets/fx/spark.shader", "Game/Additive");
  const std::size_t mat = w.AddMaterial("assets/fx/spark.mat", BundleWriter::Ref(shader));
  const std::size_t root = w.AddGameObject("Effect");
  const std::size_t spark = w.AddGameObject("Spark");
  const std::size_t glow = w.AddGameObject("Glow");
  const std::size_t flash = w.AddGameObject("Flash", false);
  w.AddChild(root, spark);
  w.AddChild(root, glow);
  w.AddChild(glow, flash);
  w.AddComponent(root, "Delay", {{"delayTime", 1}, {"speed", 2}});
  w.AddComponent(root, "DelayShowAndHide", {{"target", BundleWriter::Ref(flash)}});
  w.AddComponent(spark, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(mesh)}});
  w.AddComponent(spark, "MeshRenderer", {{"sharedMaterials", {BundleWriter::Ref(mat)}}});
  w.AddComponent(spark, "ParticleMeshOrder", {{"OrderInLayer", 7}, {"QueueOffset", 5}});
  w.AddAsset("assets/fx/effect.prefab", root);
  return w;
}

class EffectTemplateScenario : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    PrefabLoader::Reset();
    engine::FrameRecord::ResetForTests();
    content.AddBundle("fx/effect", EffectBundle());
    PutLocal("fx/effect");
    Publish();
    Game::OpenBehaviours(state);
  }
  void TearDown() override {
    PrefabLoader::Reset();
    BundleTest::TearDown();
    engine::Time::SetFixedFrameStep(0);
  }
  engine::lua::LuaState state;
};

TEST_F(EffectTemplateScenario, DelayedEffectShowsItsPartsOrdersItsRendererAndReportsItsEnd) {
  engine::GameObject* templ = nullptr;
  PrefabLoader::LoadWithKey("fx/effect", [&](engine::GameObject* go, const std::string&) { templ = go; });
  ASSERT_TRUE(FramesUntil([&] { return templ != nullptr; }));
  engine::Time::SetFixedFrameStep(0.1);
  engine::GameObject* cam = engine::GameObject::Create("camera");
  cam->AddComponent<engine::Camera>();
  Frame();

  engine::GameObject* fx = engine::Instantiate(templ);
  ASSERT_NE(fx, nullptr);
  fx->transform()->setPosition({0, 0, 10});
  const float enabledAt = engine::Time::time();
  state.SetGlobal("fx", fx);
  state.Run(R"(
    ended = 0
    fx:AddComponent("ParticleRecycleBehaviour").callback = function() ended = ended + 1 end
  )");
  engine::Transform* spark = fx->transform()->Find("Spark");
  engine::Transform* glow = fx->transform()->Find("Glow");
  engine::Transform* flash = fx->transform()->Find("Glow/Flash");
  ASSERT_TRUE(spark && glow && flash);
  auto* timer = fx->GetComponent<Game::DelayShowAndHide>();
  ASSERT_NE(timer, nullptr);

  bool revealed = false;
  int lastEnded = 0;
  for (int i = 0; i < 25; ++i) {
    Frame();
    const float since = engine::Time::time() - enabledAt;
    const bool shown = spark->gameObject()->activeSelf() && glow->gameObject()->activeSelf();
    // Half a second of game time (delay 1 at speed 2), give or take the clock's rounding.
    if (since < 0.5f - 1e-3f) {
      EXPECT_FALSE(spark->gameObject()->activeSelf()) << since;
      EXPECT_FALSE(glow->gameObject()->activeSelf()) << since;
      EXPECT_EQ(state.Globals().Get<int>(std::string("ended")), 0) << since;
    } else {
      if (!revealed) {
        EXPECT_LT(since, 0.65f);
      }
      revealed = revealed || shown;
    }
    // From the reveal on, the function runs in every frame.
    const int ended = state.Globals().Get<int>(std::string("ended"));
    if (lastEnded > 0) {
      EXPECT_EQ(ended, lastEnded + 1);
    }
    if (ended > 0) {
      EXPECT_TRUE(revealed);
    }
    lastEnded = ended;
    // The target shows past 1 s of the timer's own time and hides past 1.5 s.
    EXPECT_EQ(flash->gameObject()->activeSelf(), timer->currTime > 1.0f && timer->currTime <= 1.5f) << timer->currTime;
  }
  ASSERT_TRUE(revealed);
  EXPECT_GE(lastEnded, 18);

  auto* renderer = spark->gameObject()->GetComponent<engine::MeshRenderer>();
  const engine::DrawRecord* draw = nullptr;
  for (const auto& d : engine::FrameRecord::Last().draws)
    if (d.renderer.get() == renderer) draw = &d;
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->sortingOrder, 7);
  EXPECT_EQ(draw->material->renderQueue(), 3005);
  EXPECT_EQ(draw->material.get(), renderer->material());
}

}  // namespace
