#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/ImageConversion.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderValues.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/io/ImageDecoder.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/behaviours/BehavioursFixture.h"
#include "toolkit/behaviours/PresentationBehaviours.h"
#include "world/FrustumCut.h"

namespace behaviourtest {
namespace {

using engine::GameObject;
using engine::Vector3;

class PresentationBehaviours : public BehavioursTest {
 protected:
  static engine::SkinnedMeshRenderer* Character(const char* name, float x, engine::Material* material) {
    auto* go = GameObject::Create(name);
    go->transform()->setPosition({x, 0, 10});
    auto* body = GameObject::Create(std::string(name) + "_body");
    body->transform()->SetParent(go->transform(), false);
    auto* mesh = engine::Object::New<engine::Mesh>(std::string(name) + "_mesh");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    auto* r = body->AddComponent<engine::SkinnedMeshRenderer>();
    r->setSharedMesh(mesh);
    r->setSharedMaterial(material);
    return r;
  }
  static const engine::DrawRecord* DrawOf(const engine::Renderer* r) {
    for (const auto& d : engine::FrameRecord::Last().draws)
      if (d.renderer.get() == r) return &d;
    return nullptr;
  }
  static bool HasRim(const engine::DrawRecord* d) {
    return d && std::find(d->keywords.begin(), d->keywords.end(), "_RIM") != d->keywords.end();
  }
};

TEST_F(PresentationBehaviours, RimOnOneCharacterLightsEveryDrawOfItsSharedMaterialUntilDisabled) {
  GameObject::Create("camera")->AddComponent<engine::Camera>();
  auto* shared = engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("qmtx/pbr/Role"));
  auto* hero = Character("hero", -1, shared);
  auto* other = Character("other", 1, shared);
  state.SetGlobal("hero", hero->transform()->parent()->gameObject());
  Run(R"(
    rim = hero:AddComponent("RimBehaviour")
    rim.RimRangeMax = 0.8
  )");
  // The field is written after the enable took the values: a re-enable applies it.
  Run("rim.enabled = false\n rim.enabled = true");
  engine::Player::Frame();
  const engine::DrawRecord* heroDraw = DrawOf(hero);
  const engine::DrawRecord* otherDraw = DrawOf(other);
  ASSERT_NE(heroDraw, nullptr);
  ASSERT_NE(otherDraw, nullptr);
  EXPECT_TRUE(HasRim(heroDraw));
  EXPECT_TRUE(HasRim(otherDraw));
  const auto* range = engine::FindValue(heroDraw->properties, "_RimRangeMax");
  ASSERT_NE(range, nullptr);
  EXPECT_FLOAT_EQ(std::get<float>(*range), 0.8f);
  for (const char* name : {"_RimFrontColor", "_RimBackColor", "_RimFrontBackMax", "_RimFrontBackMin", "_RimRangeMin"})
    EXPECT_NE(engine::FindValue(heroDraw->properties, name), nullptr) << name;
  EXPECT_EQ(engine::FindValue(otherDraw->properties, "_RimRangeMax"), nullptr);

  Run("rim.enabled = false");
  engine::Player::Frame();
  EXPECT_FALSE(HasRim(DrawOf(hero)));
  EXPECT_FALSE(HasRim(DrawOf(other)));
  EXPECT_EQ(engine::FindValue(DrawOf(hero)->properties, "_RimRangeMax"), nullptr);
}

TEST_F(PresentationBehaviours, RimLeavesOtherShadersAloneAndWarnsAboutARendererWithoutMaterial) {
  auto* plain = engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("Game/Unlit"));
  auto* r = Character("npc", 0, plain);
  auto* bare = Character("bare", 0, nullptr);
  bare->transform()->SetParent(r->transform()->parent(), false);
  auto* rim = r->transform()->parent()->gameObject()->AddComponent<Game::RimBehaviour>();
  EXPECT_FALSE(plain->IsKeywordEnabled("_RIM"));
  EXPECT_FALSE(r->HasPropertyBlock());
  bool warned = false;
  for (const auto& e : engine::Log::Entries())
    if (e.type == engine::LogType::Warning && e.message == "Renderer with no material, GameObject: npc")
      warned = e.contextId == rim->gameObject()->GetInstanceID();
  EXPECT_TRUE(warned);
}

TEST_F(PresentationBehaviours, RenderSettingsTakeTheFourValuesAtCreation) {
  auto* go = GameObject::Create("settings");
  go->SetActive(false);
  auto* b = go->AddComponent<Game::RenderSettingBehaviour>();
  b->ambientSkyColor = {0.1f, 0.2f, 0.3f, 1};
  b->fogColor = {0.4f, 0.5f, 0.6f, 1};
  b->fogStartDistance = 5;
  b->fogEndDistance = 50;
  go->SetActive(true);
  EXPECT_EQ(engine::RenderSettings::ambientSkyColor, engine::Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(engine::RenderSettings::fogColor, engine::Color(0.4f, 0.5f, 0.6f, 1));
  EXPECT_EQ(engine::RenderSettings::fogStartDistance, 5);
  EXPECT_EQ(engine::RenderSettings::fogEndDistance, 50);
}

TEST_F(PresentationBehaviours, BackgroundFollowsTheCameraOrStaysWithoutItsAnchor) {
  auto* lost = GameObject::Create("lost");
  lost->transform()->setPosition({1, 2, 3});
  lost->AddComponent<Game::BackgroundBehaviour>();
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error), std::vector<std::string>{"场景缺少Cameraposs"});

  auto* cam = GameObject::Create("Main Camera");
  cam->setTag(engine::Camera::MainCameraTag);
  cam->AddComponent<engine::Camera>();
  GameObject::Create("Cameraposs")->transform()->setPosition({0, 1, 0});
  auto* bg = GameObject::Create("bg");
  bg->transform()->setPosition({0, 1, 50});
  bg->AddComponent<Game::BackgroundBehaviour>();
  cam->transform()->setPosition({10, 0, 0});
  engine::Player::RunFrames(2);
  EXPECT_EQ(bg->transform()->position(), Vector3(10, 0, 50));
  EXPECT_EQ(lost->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

TEST_F(PresentationBehaviours, BillboardIdlesWhileNoCameraIsPublishedAndFacesOneThatIs) {
  auto* go = GameObject::Create("sign");
  go->AddComponent<Game::Billboard>();
  engine::Player::RunFrames(2);
  EXPECT_EQ(go->transform()->rotation(), engine::Quaternion::identity);
  ZRender::FrustumCut::MainCamera = GameObject::Create("cam")->AddComponent<engine::Camera>();
  ZRender::FrustumCut::cameraPos = {10, 0, 0};
  engine::Player::Frame();
  EXPECT_NEAR(Vector3::Distance(go->transform()->forward(), {1, 0, 0}), 0, 1e-4f);
  ZRender::FrustumCut::Reset();
}

TEST_F(PresentationBehaviours, AutoRotationKeepsStillForItsTimeOutThenTurnsAndBobs) {
  auto* go = GameObject::Create("deco");
  go->transform()->setPosition({0, 3, 0});
  auto* b = go->AddComponent<Game::AutoRotation>();
  b->ySpeed = 90;
  engine::Player::RunFrames(9);  // within its first second of game time: still
  EXPECT_EQ(go->transform()->rotation(), engine::Quaternion::identity);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 3, 0));
  engine::Player::RunFrames(4);
  // Three or four frames past the second (the clock's rounding decides), 9 degrees each.
  const float turned = go->transform()->eulerAngles().y;
  EXPECT_TRUE(std::fabs(turned - 27) < 1e-2f || std::fabs(turned - 36) < 1e-2f) << turned;
  EXPECT_NEAR(go->transform()->position().y, 3 + 2 * std::sin(b->total * b->cycleSpeed), 1e-4f);
}

TEST_F(PresentationBehaviours, FollowersCopyTheirTargetsPoseAndSkipDestroyedOnes) {
  auto* a = GameObject::Create("a");
  auto* ta = GameObject::Create("ta");
  auto* b = GameObject::Create("b");
  auto* tb = GameObject::Create("tb");
  ta->transform()->setPosition({1, 2, 3});
  ta->transform()->setRotation(engine::Quaternion::Euler(0, 45, 0));
  ta->transform()->setLocalScale({2, 2, 2});
  auto* f = GameObject::Create("follow")->AddComponent<Game::targetFollower>();
  f->pairs = {{a->transform(), ta->transform()}, {b->transform(), tb->transform()}};
  engine::Object::Destroy(tb);
  engine::Player::RunFrames(2);
  EXPECT_EQ(a->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(a->transform()->localScale(), Vector3(2, 2, 2));
  EXPECT_NEAR(engine::Quaternion::Angle(a->transform()->rotation(), ta->transform()->rotation()), 0, 1e-3f);
  EXPECT_EQ(b->transform()->position(), Vector3());
}

TEST_F(PresentationBehaviours, FrameExportWritesPngsInsidePersistentStorageAndRefusesEscapes) {
  EXPECT_EQ(Game::RTFrameExport::FramePath("shots", 7), "shots/0007 shot.png");
  EXPECT_EQ(Game::RTFrameExport::FramePath("shots", 12345), "shots/12345 shot.png");
  morvane::test::TempDir dir;
  const std::string saved = engine::Application::State().persistentDataPath;
  engine::Application::State().persistentDataPath = dir.path().string();

  // A target holding CPU pixels, as the device's would after a frame.
  auto* rt = engine::Object::New<engine::Texture2D>(2, 2);
  rt->SetPixels32(std::vector<engine::Color32Bytes>(4, {10, 20, 30, 255}));
  rt->SetPixel32(0, 1, {200, 0, 0, 255});  // top left
  auto* camGo = GameObject::Create("capture");
  camGo->SetActive(false);
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->targetTexture = rt;
  camGo->AddComponent<Game::RTFrameExport>()->folder = "shots";
  auto* escape = GameObject::Create("escape");
  escape->SetActive(false);
  escape->AddComponent<engine::Camera>()->targetTexture = rt;
  escape->AddComponent<Game::RTFrameExport>()->folder = "../outside";
  camGo->SetActive(true);
  escape->SetActive(true);
  engine::Player::RunFrames(2);

  const auto shots = dir.path() / "shots";
  const auto path = shots / Game::RTFrameExport::FramePath("", engine::Time::frameCount()).substr(1);
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto decoded = engine::ImageDecoder::Decode(bytes);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->width, 2);
  ASSERT_EQ(decoded->rgba.size(), 16u);
  // Bottom row first: pixel (0, 1) is the third.
  EXPECT_EQ(std::vector<uint8_t>(decoded->rgba.begin() + 8, decoded->rgba.begin() + 12), (std::vector<uint8_t>{200, 0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(decoded->rgba.begin() + 4, decoded->rgba.begin() + 8), (std::vector<uint8_t>{10, 20, 30, 255}));
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside"));
  std::size_t refused = 0;
  for (const auto& m : engine::Log::Messages(engine::LogType::Error))
    if (m.find("RTFrameExport: folder refused") != std::string::npos) ++refused;
  EXPECT_EQ(refused, 1u);
  EXPECT_EQ(engine::GetActiveRenderTexture(), nullptr);
  engine::Application::State().persistentDataPath = saved;
}

TEST_F(PresentationBehaviours, MeshToDoubleAppendsReversedTrianglesEachCall) {
  auto* go = GameObject::Create("quad");
  auto* mesh = engine::Object::New<engine::Mesh>("m");
  mesh->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  mesh->SetTriangles({0, 1, 2, 1, 3, 2, 0, 2, 3}, 0);
  go->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
  auto* b = go->AddComponent<Game::MeshToDouble>();
  b->Create();
  EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 1, 3, 2, 0, 2, 3, 0, 2, 1, 1, 2, 3, 0, 3, 2}));
  b->Create();
  EXPECT_EQ(mesh->GetTriangles(0).size(), 36u);
  GameObject::Create("none")->AddComponent<Game::MeshToDouble>()->Create();
}

}  // namespace
}  // namespace behaviourtest
