// Crowds: members playing baked clips drawn by their renderer as one instanced draw per camera
// at the begin-frame event, per-member shader values in slot order, and member tweens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "engine/lua/LuaState.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/tween/Tween.h"
#include "framework/core/ZFBase.h"
#include "resources/skinning/BoneBuffer.h"
#include "world/BoneMeshEntity.h"
#include "world/BoneMeshRender.h"
#include "world/CustomRender.h"
#include "world/DrawBuffer.h"
#include "world/FrameworkPipeline.h"
#include "world/FrustumCut.h"
#include "world/World_lua.h"
#include "world/ZRenderModule.h"
#include "world/ZSceneMgr.h"
#include "tests/support/RenderLoopState.h"

using engine::DrawRecord;
using engine::DrawSource;
using ZRender::BoneMeshEntity;
using ZRender::BoneMeshRender;

namespace {

// 1/64 s frames keep playTime x 60 exact, so each frame number is known beforehand.
constexpr double kStep = 1.0 / 64.0;

class BoneMeshRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(kStep);
    shader = engine::Object::New<engine::Shader>("Crowd");
    shader->AddPass({"Forward", {{"LightMode", engine::RenderPipelineAsset::ForwardLitTag}}});
    shader->AddProperty({"_Tint", engine::ShaderPropertyType::Color});
    shader->AddProperty({"_Fade", engine::ShaderPropertyType::Float});
    material = engine::Object::New<engine::Material>(shader);
    material->SetColor("_Tint", engine::Color(0.5f, 0.5f, 0.5f, 1));
    mesh = engine::Object::New<engine::Mesh>("body");
    mesh->setVertices({{-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}});
    auto* main = engine::GameObject::Create("main");
    main->setTag("MainCamera");
    cameraA = main->AddComponent<engine::Camera>();
    cameraB = engine::GameObject::Create("second")->AddComponent<engine::Camera>();
    cameraB->setDepth(1);
    ZRender::InstallFrameworkPipeline();
    module = morvane::Framework::ZFBase::AddModule<ZRender::ZRenderModule>();
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    engine::Time::SetFixedFrameStep(0);
    engine::tween::Tween::Reset();
    morvane::test::ResetRenderLoopState();
    morvane::Framework::ZFBase::ResetForTests();
    ZRender::ZSceneMgr::ResetForTests();
    ZRender::CustomRender::ResetForTests();
    ZRender::DrawBuffer::ResetForTests();
    ZRender::FrustumCut::Reset();
    morvane::Animation::BoneBuffer::ResetForTests();
    engine::Log::Reset();
  }

  // A crowd renderer with the test's mesh and material, set before its creation step runs.
  BoneMeshRender* Crowd(const std::string& name, bool withAssets = true) {
    auto* go = engine::GameObject::Create(name);
    go->SetActive(false);
    auto* r = go->AddComponent<BoneMeshRender>();
    if (withAssets) {
      r->mesh = mesh;
      r->material = material;
    }
    r->clips = {{"idle", 10, 19, true}, {"die", 10, 19, false}};
    go->SetActive(true);
    return r;
  }
  // One frame: the main camera's frustum first, as a loaded scene's world refreshes it.
  static void Frame() {
    ZRender::FrustumCut::UpdatePlane(engine::Camera::main());
    engine::Player::Frame();
    morvane::Framework::ZFBase::UpdateAll(static_cast<float>(kStep));
    morvane::Framework::ZFBase::LateUpdateAll();
  }
  std::vector<const DrawRecord*> CrowdDraws(const engine::Camera* c) const {
    std::vector<const DrawRecord*> out;
    for (const DrawRecord* d : engine::FrameRecord::Last().DrawsFor(c))
      if (d->source == DrawSource::Immediate && d->mesh.get() == mesh) out.push_back(d);
    return out;
  }
  template <class T>
  static std::vector<T> ArrayIn(const DrawRecord& d, const char* name) {
    const engine::ShaderValue* v = engine::FindValue(d.properties, name);
    return v && std::holds_alternative<std::vector<T>>(*v) ? std::get<std::vector<T>>(*v) : std::vector<T>{};
  }

  engine::Shader* shader = nullptr;
  engine::Material* material = nullptr;
  engine::Mesh* mesh = nullptr;
  engine::Camera* cameraA = nullptr;
  engine::Camera* cameraB = nullptr;
  std::shared_ptr<ZRender::ZRenderModule> module;
};

// The frame a member shows after `n` frames of a clip of frames 10 to 19 (n = 1 is the first
// frame drawn): 60 frames per second over 1/64 s frames; a looping clip restarts at 10 with its
// time back at 0, a clip that does not loop stays on 19.
int ClipFrame(int n, bool loop) {
  double t = 0;
  int frame = 10;
  for (int i = 0; i < n; ++i) {
    t += kStep;
    frame = 10 + static_cast<int>(t * 60);
    if (frame > 19) {
      if (!loop) return 19;
      frame = 10;
      t = 0;
    }
  }
  return frame;
}

TEST_F(BoneMeshRenderTest, SixtyThreeMembersAreOneDrawPerCameraWithTheirFramesAndTints) {
  BoneMeshRender* crowd = Crowd("crowd");
  EXPECT_TRUE(material->enableInstancing());
  std::vector<BoneMeshEntity*> members;
  for (int i = 0; i < BoneMeshRender::MAX_COUNT; ++i) {
    BoneMeshEntity* m = crowd->CreateNew("m" + std::to_string(i));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ID, i);
    m->transform()->setPosition({static_cast<float>(i % 9) - 4.0f, 0, 20.0f + static_cast<float>(i / 9)});
    m->SetColor("_Tint", engine::Color(static_cast<float>(i) / 64.0f, 0, 1, 1));
    members.push_back(m);
  }
  EXPECT_EQ(crowd->CreateNew("extra"), nullptr);  // 64 cannot exist in one renderer
  EXPECT_EQ(crowd->ChildCount(), 63);
  int completions = 0;
  BoneMeshEntity* dying = members[5];
  dying->animationName = "die";
  dying->PlayCompelete = [&](BoneMeshEntity* who) {
    EXPECT_EQ(who, dying);
    ++completions;
  };

  for (int n = 1; n <= 120; ++n) {
    Frame();
    for (const engine::Camera* c : {cameraA, cameraB}) {
      const auto draws = CrowdDraws(c);
      ASSERT_EQ(draws.size(), 1u) << "frame " << n;
      const DrawRecord& d = *draws[0];
      ASSERT_EQ(d.instanceCount, 63);
      const auto frames = ArrayIn<float>(d, "_Frame");
      ASSERT_EQ(frames.size(), 63u);
      for (int i = 0; i < 63; ++i) ASSERT_EQ(frames[static_cast<std::size_t>(i)], ClipFrame(n, i != 5)) << "frame " << n << " member " << i;
      if (n == 1) {
        const auto tints = ArrayIn<engine::Vector4>(d, "_Tint");
        ASSERT_EQ(tints.size(), 63u);
        for (int i = 0; i < 63; ++i) EXPECT_FLOAT_EQ(tints[static_cast<std::size_t>(i)].x, static_cast<float>(i) / 64.0f);
        EXPECT_EQ(d.matrices[7], members[7]->transform()->localToWorldMatrix());
        EXPECT_TRUE(d.castShadows);
      }
    }
  }
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(dying->playing);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(BoneMeshRenderTest, MembersBehindTheCameraAreLeftOut) {
  BoneMeshRender* crowd = Crowd("crowd");
  for (int i = 0; i < 20; ++i) {
    BoneMeshEntity* m = crowd->CreateNew("m" + std::to_string(i));
    m->transform()->setPosition({static_cast<float>(i % 5), 0, i % 2 == 0 ? 15.0f : -15.0f});
    m->SetFloat("_Fade", static_cast<float>(i));
  }
  Frame();
  const auto draws = CrowdDraws(cameraA);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->instanceCount, 10);
  // Only the even members are in front, still in slot order.
  const auto fades = ArrayIn<float>(*draws[0], "_Fade");
  EXPECT_EQ(fades, (std::vector<float>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
}

TEST_F(BoneMeshRenderTest, DisablingAMemberEndsOnlyItsOwnTweens) {
  BoneMeshRender* a = Crowd("a");
  BoneMeshRender* b = Crowd("b");
  BoneMeshEntity* ma = a->CreateNew("ma");
  BoneMeshEntity* mb = b->CreateNew("mb");
  ASSERT_EQ(ma->ID, mb->ID);  // the same slot number in two crowds
  const int fade = a->GetPropertyIndex("_Fade");
  ASSERT_GE(fade, 0);
  ma->DOFloat(1.0f, fade, 0.5f);
  mb->DOFloat(1.0f, fade, 0.5f);
  for (int i = 0; i < 4; ++i) Frame();
  const float midway = mb->GetFloat("_Fade");
  EXPECT_GT(midway, 0.0f);
  EXPECT_LT(midway, 1.0f);
  ma->gameObject()->SetActive(false);
  EXPECT_EQ(ma->ID, -1);
  EXPECT_FALSE(engine::tween::Tween::IsTweening(ma));
  EXPECT_TRUE(engine::tween::Tween::IsTweening(mb));
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_FLOAT_EQ(mb->GetFloat("_Fade"), 1.0f);
  // Enabled again, the member takes a slot anew with the property's default (0) in it.
  ma->gameObject()->SetActive(true);
  EXPECT_EQ(ma->ID, 0);
  EXPECT_FLOAT_EQ(ma->GetFloat("_Fade"), 0.0f);
}

TEST_F(BoneMeshRenderTest, CallsOutsideWhatTheCrowdHasDoNothing) {
  BoneMeshRender* bare = Crowd("bare", false);
  BoneMeshEntity* m = bare->CreateNew("m");
  EXPECT_EQ(bare->GetPropertyIndex("_Tint"), -1);  // no material
  // A new vector property without material starts from white, as reading it gave.
  EXPECT_EQ(m->GetColor("_Glow"), engine::Color::white);
  m->SetColor("_Glow", engine::Color(1, 0, 0, 1));
  ASSERT_EQ(bare->vectorProperties.size(), 1u);
  EXPECT_EQ(bare->vectorProperties[0].value, engine::Vector4(1, 1, 1, 1));
  // Play by an index outside the clips changes nothing.
  m->Play(0);
  const int frame = m->curFrame;
  m->Play(7);
  m->Play(-1);
  EXPECT_EQ(m->animationName, "idle");
  EXPECT_EQ(m->curFrame, frame);
  // A crowd without mesh and material draws nothing and logs nothing.
  Frame();
  EXPECT_TRUE(CrowdDraws(cameraA).empty());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
  // Removing a member that holds no slot frees nothing.
  BoneMeshRender* crowd = Crowd("crowd");
  BoneMeshEntity* first = crowd->CreateNew("first");
  auto* loose = engine::GameObject::Create("loose")->AddComponent<BoneMeshEntity>();
  crowd->Remove(loose);
  EXPECT_EQ(crowd->ChildCount(), 1);
  EXPECT_EQ(first->ID, 0);
  // Members found below the renderer get slots; one destroyed later frees its slot at a draw.
  loose->transform()->SetParent(crowd->transform());
  crowd->ReCollection();
  EXPECT_EQ(loose->ID, 1);
  EXPECT_EQ(crowd->ChildCount(), 2);
  engine::Object::Destroy(loose->gameObject());
  Frame();
  Frame();
  EXPECT_EQ(crowd->ChildCount(), 1);
  // Scripts reach the crowd.
  engine::lua::LuaState state;
  ZRender::OpenWorld(state);
  state.Globals().Set("crowd", crowd);
  ASSERT_TRUE(state.DoString(R"(
    local m = crowd:CreateNew("scripted")
    m:SetFloat("_Fade", 0.25)
    fade = m:GetFloat("_Fade")
    clip = crowd:FindClip("die").length
    count = crowd.ChildCount
  )"));
  EXPECT_FLOAT_EQ(state.Globals().Get<float>("fade"), 0.25f);
  EXPECT_FLOAT_EQ(state.Globals().Get<float>("clip"), 9.0f);
  EXPECT_EQ(state.Globals().Get<int>("count"), 2);
}

}  // namespace
