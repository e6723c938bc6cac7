// Reflection, mirror, wind and light maps on the feature hub's scene: a main and a stage camera
// (both game cameras), the UI pass, the framework's replay passes with a world recording into
// the shared draw buffers at every begin-camera event.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/AdditionalCameraData.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"
#include "engine/ui/Root.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/UIBlitObject.h"
#include "pipeline/scene/LightmapHandle.h"
#include "pipeline/scene/MirrorRender.h"
#include "pipeline/scene/PlanarReflection.h"
#include "pipeline/scene/SceneSetting.h"
#include "world/DrawBuffer.h"
#include "world/ZRenderFeature.h"
#include "world/ZSceneMgr.h"
#include "tests/pipeline/PipelineTestState.h"

using engine::Camera;
using engine::CameraFrameRecord;
using engine::DrawRecord;
using engine::FrameRecord;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;
using Mirror::MirrorRender;
using Mirror::PlanarReflection;

namespace {

constexpr float kPi = 3.14159265f;

// A world that records one draw into the shared after-opaque buffer at every camera's begin event.
class BufferWorld final : public ZRender::IWorld {
 public:
  BufferWorld(engine::Mesh* m, engine::Material* mat) : mesh(m), material(mat) {}
  void Launch(engine::GameObject*) override {}
  void Update() override {}
  void Draw() override { ZRender::DrawBuffer::AftOpaque().DrawMesh(mesh, Matrix4x4::identity, material); }
  void Dispose() override {}
  engine::Mesh* mesh;
  engine::Material* material;
};

// Throws while the reflection camera asks for its passes.
class FailForReflection final : public engine::ScriptableRendererFeature {
 public:
  bool on = false;
  void Create() override {}
  void AddRenderPasses(engine::ScriptableRenderer&, engine::RenderingData& data) override {
    if (on && data.cameraData.camera && data.cameraData.camera->gameObject()->name() == "ReflectionCamera")
      throw std::runtime_error("reflection passes failed");
  }
};

void ExpectNear(const Vector4& got, const Vector4& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
  EXPECT_NEAR(got.w, want.w, tolerance);
}

class SceneEffects : public ::testing::Test {
 public:
  void SetUp() override {
    ResetAll();
    engine::Application::State().isPlaying = true;
    engine::Screen::SetResolution(1920, 1080);
    engine::ui::Stage::SetScreenSize(1920, 1080);
    auto* shader = engine::Object::New<engine::Shader>("Scene");
    shader->AddPass({"Main", {}});
    material = engine::Object::New<engine::Material>(shader);
    worldMesh = MakeMesh("world");
    mirrorMesh = MakeMesh("mirror");
    litMesh = MakeMesh("lit");

    auto* mainObject = engine::GameObject::Create("main");
    mainObject->setTag(Camera::MainCameraTag);
    mainObject->transform()->setPosition({0, 5, -20});
    main = mainObject->AddComponent<Camera>();
    main->setCullingMask(~(1 << engine::ui::StageCamera::UILayer));

    failing = engine::Object::New<FailForReflection>();
    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {engine::Object::New<ZRender::ZRenderFeature>(),
                              engine::Object::New<Lumeth::Rendering::GlobalAdditionFeature>(),
                              engine::Object::New<UIBlitObject>(), failing};
    asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);
    auto* profile = engine::Object::New<engine::VolumeProfile>();
    profile->Add<Lumeth::Rendering::GlobalParamsVolume>()->globalParamsEnabled.Override(true);
    engine::GameObject::Create("volume")->AddComponent<engine::Volume>()->profile = profile;
    stage = engine::ui::StageCamera::CheckMainCamera();
    stage->transform()->setPosition({0, 2, -10});

    // The world draws through the framework's passes from the scene manager's begin-camera handler.
    ZRender::ZSceneMgr::Reg();
    auto scene = std::make_shared<ZRender::ZScene>("fixture");
    scene->world = std::make_unique<BufferWorld>(worldMesh, material);
    ZRender::ZSceneMgr::Current = scene;

    // Engine-wide state the reflection changes and must give back.
    engine::RenderSettings::fog = true;
    engine::QualitySettings::lodBias = 2.0f;

    auto* mirrorObject = engine::GameObject::Create("mirror");
    mirrorObject->setLayer(4);
    mirrorObject->transform()->setPosition({1, 0, 3});
    mirror = mirrorObject->AddComponent<MirrorRender>();
    mirror->mirrorMesh = mirrorMesh;
    mirror->mirrorMaterial = material;
    planar = engine::GameObject::Create("reflection")->AddComponent<PlanarReflection>();
    planar->m_settings.m_ReflectLayers = 0x7FF;

    auto* windObject = engine::GameObject::Create("wind");
    windObject->transform()->setRotation(engine::Quaternion::LookRotation({0, 0, 1}));
    windObject->SetActive(false);
    windObject->AddComponent<SceneSetting>()->wind = std::make_shared<SceneSetting::WindSetting>();
    windObject->SetActive(true);

    kept = MakeRenderer("kept");
    auto* gone = MakeRenderer("gone");
    auto* handle = engine::GameObject::Create("lightmaps")->AddComponent<LightmapHandle>();
    handle->lights = {{gone, 3, {0.5f, 0.5f, 0.25f, 0}}, {kept, 2, {0.25f, 0.5f, 0.5f, 0.75f}}};
    engine::Object::DestroyImmediate(gone);
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    ZRender::ZSceneMgr::ResetForTests();
    ZRender::DrawBuffer::ResetForTests();
    morvane::test::ResetPipelineState();
    PlanarReflection::BeginPlanarReflections().Clear();
    Camera::ResetForTests();
    engine::RenderSettings::ResetForTests();
    engine::SystemInfo::Reset();
    engine::Application::Reset();
    engine::Log::Reset();
  }
  static engine::Mesh* MakeMesh(const char* name) {
    auto* m = engine::Object::New<engine::Mesh>(name);
    m->setVertices({{-1, -1, -1}, {1, 1, 1}});
    return m;
  }
  engine::MeshRenderer* MakeRenderer(const char* name) const {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<engine::MeshFilter>()->setSharedMesh(litMesh);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->setSharedMaterial(material);
    return r;
  }

  static const FrameRecord& Last() { return FrameRecord::Last(); }
  // The index of the camera's own frame of the last frame (-1 when it did not render).
  static int FrameOf(const Camera* c) {
    const auto& frames = Last().cameraFrames;
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (frames[i].camera.get() == c && frames[i].enclosing < 0) return static_cast<int>(i);
    return -1;
  }
  static std::vector<const CameraFrameRecord*> NestedIn(int frame) {
    std::vector<const CameraFrameRecord*> out;
    for (const auto& f : Last().cameraFrames)
      if (frame >= 0 && f.enclosing == frame) out.push_back(&f);
    return out;
  }
  // Draws of the mesh made while the frame rendered and for its camera (not its nested ones).
  static std::vector<const DrawRecord*> DrawsIn(const CameraFrameRecord& f, const char* mesh) {
    std::vector<const DrawRecord*> out;
    for (const DrawRecord* d : Last().DrawsOfMesh(mesh))
      if (f.Holds(d->order) && d->camera.get() == f.camera.get()) out.push_back(d);
    return out;
  }
  static const engine::ShaderValue* Seen(const DrawRecord& d, const char* name, const Camera** writer = nullptr) {
    const engine::GlobalWrite* w = Last().GlobalBefore(name, d.order);
    if (!w) return nullptr;
    if (writer) *writer = w->camera.get();
    return &w->value;
  }
  // The mirror draw of the frame sees its own camera's roll and view-projection (as the frame
  // rendered with them).
  static void ExpectOwnMirrorGlobals(const DrawRecord& d, const CameraFrameRecord& f) {
    const Camera* c = f.camera.get();
    const Camera* writer = nullptr;
    const auto* roll = Seen(d, "_CameraRoll", &writer);
    ASSERT_TRUE(roll);
    EXPECT_EQ(writer, c);
    EXPECT_NEAR(std::get<float>(*roll), c->transform()->localEulerAngles().z, 1e-4f);
    const auto* inv = Seen(d, "_InvViewProjection", &writer);
    ASSERT_TRUE(inv);
    EXPECT_EQ(writer, c);
    const Matrix4x4 gv = engine::GetGPUProjectionMatrix(f.projection, false) * f.worldToCamera;
    const Matrix4x4 product = std::get<Matrix4x4>(*inv) * gv;
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(product[static_cast<std::size_t>(i)], Matrix4x4::identity[static_cast<std::size_t>(i)], 1e-3f);
  }

  engine::Material* material = nullptr;
  engine::Mesh* worldMesh = nullptr;
  engine::Mesh* mirrorMesh = nullptr;
  engine::Mesh* litMesh = nullptr;
  Camera* main = nullptr;
  engine::ui::StageCamera* stage = nullptr;
  engine::RenderPipelineAsset* asset = nullptr;
  FailForReflection* failing = nullptr;
  MirrorRender* mirror = nullptr;
  PlanarReflection* planar = nullptr;
  engine::MeshRenderer* kept = nullptr;
};

TEST_F(SceneEffects, EachGameCameraGetsItsOwnReflectionMirrorAndWorldDraws) {
  // A level orthographic camera mirrored across a level plane has its oblique near plane along
  // the view: no depth range, no inverse. The stage camera looks slightly down instead.
  stage->transform()->setRotation(engine::Quaternion::Euler(15, 0, 0));
  engine::Player::Frame();
  Camera* ui = stage->camera();
  engine::RenderTexture* texture = planar->reflectionTexture();
  ASSERT_TRUE(texture);
  Camera* reflection = planar->reflectionCamera();
  ASSERT_TRUE(reflection);

  for (Camera* c : {main, ui}) {
    SCOPED_TRACE(c->gameObject()->name());
    const int own = FrameOf(c);
    ASSERT_GE(own, 0);
    const CameraFrameRecord& frame = Last().cameraFrames[static_cast<std::size_t>(own)];
    EXPECT_TRUE(frame.fog);  // rendered under the scene's own settings
    EXPECT_FALSE(frame.invertCulling);
    const auto nested = NestedIn(own);
    ASSERT_EQ(nested.size(), 1u);
    const CameraFrameRecord& r = *nested[0];
    EXPECT_EQ(r.cameraName, "ReflectionCamera");
    EXPECT_EQ(r.camera.get(), reflection);
    EXPECT_EQ(r.target.get(), texture);
    EXPECT_EQ(r.pixelWidth, 480);
    EXPECT_EQ(r.pixelHeight, 270);
    EXPECT_EQ(r.cullingMask, 0x7FF);
    const Vector3 p = c->transform()->position();
    EXPECT_NEAR(r.position.x, p.x, 1e-4f);
    EXPECT_NEAR(r.position.y, -p.y, 1e-4f);
    EXPECT_NEAR(r.position.z, p.z, 1e-4f);
    EXPECT_FALSE(r.occlusionCulling);
    EXPECT_FALSE(r.renderShadows);
    EXPECT_TRUE(r.requiresDepthTexture);
    EXPECT_FALSE(r.requiresOpaqueTexture);
    EXPECT_TRUE(r.invertCulling);
    EXPECT_FALSE(r.fog);
    EXPECT_EQ(r.maximumLODLevel, 1);
    EXPECT_FLOAT_EQ(r.lodBias, 1.0f);
    // Before the camera's own passes; after it the texture is published.
    for (const auto* pass : Last().PassesFor(c)) EXPECT_GT(pass->order, r.endOrder);
    const auto* published = Last().GlobalBefore("_PlanarReflectionTexture", Last().PassesFor(c).front()->order);
    ASSERT_TRUE(published);
    EXPECT_GT(published->order, r.endOrder);
    EXPECT_EQ(std::get<engine::TextureValue>(published->value).texture.get(), texture);

    // The reflection replays the world's buffer recorded at its own begin event, and the camera
    // still replays the one recorded for it after the reflection.
    EXPECT_EQ(DrawsIn(r, "world").size(), 1u);
    const auto world = DrawsIn(frame, "world");
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0]->passEvent, 300);
    // One mirror draw each, with its own camera's globals.
    const auto reflected = DrawsIn(r, "mirror");
    ASSERT_EQ(reflected.size(), 1u);
    ExpectOwnMirrorGlobals(*reflected[0], r);
    const auto direct = DrawsIn(frame, "mirror");
    ASSERT_EQ(direct.size(), 1u);
    ExpectOwnMirrorGlobals(*direct[0], frame);
    EXPECT_FALSE(direct[0]->castShadows);
    EXPECT_TRUE(direct[0]->receiveShadows);
    EXPECT_EQ(direct[0]->lightProbeUsage, engine::LightProbeUsage::Off);
    EXPECT_EQ(direct[0]->layer, 4);
    EXPECT_TRUE(direct[0]->matrix() == Matrix4x4::TRS({1, 0, 3}, engine::Quaternion::identity, Vector3::one));
  }
  // The engine state is back.
  EXPECT_FALSE(engine::GL::invertCulling);
  EXPECT_TRUE(engine::RenderSettings::fog);
  EXPECT_EQ(engine::QualitySettings::maximumLODLevel, 0);
  EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias, 2.0f);
  EXPECT_EQ(engine::Shader::GetGlobalTexture("_PlanarReflectionTexture"), texture);

  // Every draw sees the wind of the object facing the world forward axis.
  ASSERT_FALSE(Last().draws.empty());
  for (const DrawRecord& d : Last().draws) {
    const auto* dir = Seen(d, "_GlobalWindDirection");
    const auto* axis = Seen(d, "_WindAxisAndAngle");
    const auto* foliage = Seen(d, "_WindFoliageParams");
    const auto* grass = Seen(d, "_WindGrassParams");
    const auto* trunk = Seen(d, "_TrunkIntensity");
    ASSERT_TRUE(dir && axis && foliage && grass && trunk);
    ExpectNear(std::get<Vector4>(*dir), {-1, -1, 0, 0});
    ExpectNear(std::get<Vector4>(*axis), {1, 0, 0, kPi / 2});
    ExpectNear(std::get<Vector4>(*foliage), {0, 1, 1, 0});
    ExpectNear(std::get<Vector4>(*grass), {-1, -2, -0.95f, -0.95f});
    EXPECT_FLOAT_EQ(std::get<float>(*trunk), 1.0f);
  }
  // The live listed renderer took its light-map placement; the destroyed one was passed over quietly.
  EXPECT_EQ(kept->lightmapIndex(), 2);
  EXPECT_TRUE(kept->lightmapScaleOffset() == (Vector4{0.25f, 0.5f, 0.5f, 0.75f}));
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Error).empty());
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Exception).empty());
}

TEST_F(SceneEffects, CamerasSettingsAndFailuresThatChangeTheReflection) {
  struct Row {
    const char* name;
    void (*arrange)(SceneEffects&);
    int mainReflections;  // reflection frames inside the main camera's frame
    int width;
    int height;
    bool failureLogged = false;
  };
  const std::vector<Row> rows = {
      {"scene view", [](SceneEffects& t) { t.main->setCameraType(engine::CameraType::SceneView); }, 0, 480, 270},
      {"preview", [](SceneEffects& t) { t.main->setCameraType(engine::CameraType::Preview); }, 0, 480, 270},
      {"overlay",
       [](SceneEffects& t) {
         t.main->gameObject()->AddComponent<engine::AdditionalCameraData>()->renderType = engine::CameraRenderType::Overlay;
       },
       0, 480, 270},
      {"render scale", [](SceneEffects& t) { t.asset->renderScale = 0.75f; }, 1, 360, 202},
      {"multiplier ignored",
       [](SceneEffects& t) { t.planar->m_settings.m_ResolutionMultiplier = PlanarReflection::ResolutionMulltiplier::Full; },
       1, 480, 270},
      {"nested render fails", [](SceneEffects& t) { t.failing->on = true; }, 1, 480, 270, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    row.arrange(*this);
    engine::Player::Frame();
    const int own = FrameOf(main);
    ASSERT_GE(own, 0);
    EXPECT_EQ(static_cast<int>(NestedIn(own).size()), row.mainReflections);
    // The stage camera reflects in every row; the texture has the size of the first camera.
    ASSERT_TRUE(planar->reflectionTexture());
    EXPECT_EQ(planar->reflectionTexture()->width(), row.width);
    EXPECT_EQ(planar->reflectionTexture()->height(), row.height);
    EXPECT_FALSE(engine::GL::invertCulling);
    EXPECT_TRUE(engine::RenderSettings::fog);
    EXPECT_EQ(engine::QualitySettings::maximumLODLevel, 0);
    EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias, 2.0f);
    // The main camera renders its own passes whatever the reflection did.
    EXPECT_FALSE(Last().PassesFor(main).empty());
    EXPECT_EQ(engine::Log::Contains("reflection passes failed"), row.failureLogged);
  }

  // A camera that is not enabled gets no reflection, even when handed over directly.
  TearDown();
  SetUp();
  main->setEnabled(false);
  engine::ScriptableRenderContext context;
  planar->ExecutePlanarReflections(context, main);
  EXPECT_FALSE(planar->reflectionCamera());
  EXPECT_TRUE(FrameRecord::Current().cameraFrames.empty());
}

TEST_F(SceneEffects, TheTextureStaysTheTargetAndReEnablingStartsAfresh) {
  engine::Player::Frame();
  engine::Player::Frame();
  engine::RenderTexture* texture = planar->reflectionTexture();
  Camera* first = planar->reflectionCamera();
  ASSERT_TRUE(texture && first);
  const engine::Handle<Camera> firstHandle(first);
  const int firstId = first->GetInstanceID();
  // The game camera's settings are copied every frame, target included: the texture is still it.
  for (const auto& f : Last().cameraFrames)
    if (f.enclosing >= 0) {
      EXPECT_EQ(f.target.get(), texture);
    }
  EXPECT_EQ(first->targetTexture.get(), texture);
  // With a 16-bit depth buffer, in the 11-11-10 float format the device renders into.
  EXPECT_EQ(texture->depth(), 16);
  EXPECT_EQ(texture->graphicsFormat(), engine::GraphicsFormat::B10G11R11_UFloatPack32);

  planar->setEnabled(false);
  EXPECT_FALSE(engine::RenderTexture::IsTemporaryInUse(texture));
  EXPECT_FALSE(first->targetTexture);
  EXPECT_FALSE(planar->reflectionCamera());  // forgotten: its object goes at the end of the frame
  EXPECT_EQ(engine::RenderPipelineManager::beginCameraRendering().Count(planar), 0);
  engine::Player::Frame();
  EXPECT_FALSE(firstHandle);  // destroyed at the end of the frame
  EXPECT_TRUE(NestedIn(FrameOf(main)).empty());

  // Enabled again on a device without the 11-11-10 format: a new camera, a texture taken anew.
  engine::SystemInfo::State().unsupportedRenderTextureFormats = {engine::RenderTextureFormat::RGB111110Float};
  planar->setEnabled(true);
  engine::Player::Frame();
  Camera* second = planar->reflectionCamera();
  ASSERT_TRUE(second);
  const engine::Handle<Camera> secondHandle(second);
  EXPECT_NE(second->GetInstanceID(), firstId);
  ASSERT_TRUE(planar->reflectionTexture());
  EXPECT_NE(planar->reflectionTexture(), texture);
  EXPECT_EQ(planar->reflectionTexture()->graphicsFormat(), engine::GraphicsFormat::R16G16B16A16_SFloat);
  EXPECT_TRUE(engine::RenderTexture::IsTemporaryInUse(planar->reflectionTexture()));
  EXPECT_EQ(NestedIn(FrameOf(main)).size(), 1u);

  // Destroyed with its object, the behaviour leaves no camera behind.
  engine::Object::Destroy(planar->gameObject());
  engine::Player::Frame();
  EXPECT_FALSE(secondHandle);
  EXPECT_EQ(engine::GameObject::Find("ReflectionCamera"), nullptr);
}

TEST_F(SceneEffects, MirrorGlobalsFollowTheCameraAndAMeshlessMirrorDrawsNothing) {
  planar->setEnabled(false);
  struct Row {
    const char* name;
    float roll;
    bool mesh;
    bool preview;
    float seenRoll;
    int draws;
    engine::CameraType type = engine::CameraType::Game;
  };
  for (const Row& row : {Row{"roll 30", 30, true, false, 30, 1}, Row{"roll -30", -30, true, false, 330, 1},
                         Row{"no mesh", 0, false, false, 0, 0}, Row{"preview", 0, true, true, -1, 0},
                         Row{"scene view", 0, true, false, 0, 1, engine::CameraType::SceneView}}) {
    SCOPED_TRACE(row.name);
    main->transform()->setLocalEulerAngles({0, 0, row.roll});
    mirror->mirrorMesh = row.mesh ? mirrorMesh : nullptr;
    main->setCameraType(row.preview ? engine::CameraType::Preview : row.type);
    engine::Player::Frame();
    const CameraFrameRecord& f = Last().cameraFrames[static_cast<std::size_t>(FrameOf(main))];
    EXPECT_EQ(static_cast<int>(DrawsIn(f, "mirror").size()), row.draws);
    const engine::GlobalWrite* roll = nullptr;
    for (const auto& g : Last().globals)
      if (g.name == "_CameraRoll" && g.camera.get() == main) roll = &g;
    if (row.seenRoll < 0) {
      EXPECT_FALSE(roll);
    } else {
      ASSERT_TRUE(roll);
      EXPECT_NEAR(std::get<float>(roll->value), row.seenRoll, 1e-3f);
    }
  }
}

TEST_F(SceneEffects, TheMirrorPlaneFollowsTheTargetAndItsOffset) {
  auto* water = engine::GameObject::Create("water");
  water->transform()->setPosition({3, 1, 2});
  struct Row {
    const char* name;
    bool target;
    float offset;
    float planeY;  // the plane's height, before the clip offset
  };
  for (const Row& row : {Row{"no target", false, 5, 0}, Row{"target", true, 0, 1}, Row{"target and offset", true, 5, 6}}) {
    SCOPED_TRACE(row.name);
    planar->target = row.target ? water : nullptr;
    planar->m_planeOffset = row.offset;
    engine::Player::Frame();
    const auto nested = NestedIn(FrameOf(main));
    ASSERT_EQ(nested.size(), 1u);
    const CameraFrameRecord& r = *nested[0];
    // Placed across the plane's height from the game camera at (0, 5, -20).
    EXPECT_NEAR(r.position.y, 2 * row.planeY - 5, 1e-4f);
    // Its view sees the mirror image of what the game camera sees, across the plane raised by
    // the clip offset.
    const float mirrorY = row.planeY + planar->m_settings.m_ClipPlaneOffset;
    const Matrix4x4 gameView = main->worldToCameraMatrix();
    for (const Vector3& p : {Vector3{0, 3, 10}, Vector3{-4, 0.5f, 30}}) {
      const Vector3 seen = gameView.MultiplyPoint(p);
      const Vector3 mirrored = r.worldToCamera.MultiplyPoint({p.x, 2 * mirrorY - p.y, p.z});
      EXPECT_NEAR(mirrored.x, seen.x, 1e-3f);
      EXPECT_NEAR(mirrored.y, seen.y, 1e-3f);
      EXPECT_NEAR(mirrored.z, seen.z, 1e-3f);
    }
  }
}

TEST_F(SceneEffects, TheWaterDepthCaptureLooksDownFromFourAboveAndIsOwnedByTheMirror) {
  planar->setEnabled(false);  // the capture camera is a game camera: keep its render alone
  engine::SystemInfo::State().graphicsDeviceType = engine::GraphicsDeviceType::OpenGLES3;
  mirror->transform()->setPosition({7, 2, 9});
  mirror->CaptureDepthMap();
  Camera* cam = mirror->_depthCam.get();
  engine::RenderTexture* depth = mirror->_depthTex.get();
  ASSERT_TRUE(cam && depth);
  EXPECT_EQ(cam->gameObject()->name(), "depthCamera");
  EXPECT_TRUE(cam->transform()->position() == (Vector3{0, 6, 0}));
  EXPECT_TRUE(cam->transform()->forward() == Vector3::down);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 250);
  EXPECT_FLOAT_EQ(cam->nearClipPlane(), 0.01f);
  EXPECT_FLOAT_EQ(cam->farClipPlane(), 4);
  EXPECT_FALSE(cam->allowHDR());
  EXPECT_FALSE(cam->allowMSAA());
  EXPECT_FALSE(cam->enabled());
  EXPECT_FALSE(cam->targetTexture);
  EXPECT_EQ(depth->name(), "WaterDepthMap");
  EXPECT_EQ(depth->width(), 1024);
  EXPECT_EQ(depth->depth(), 24);
  EXPECT_TRUE(depth->isDepthOnly());
  EXPECT_EQ(depth->filterMode(), engine::FilterMode::Point);
  EXPECT_EQ(depth->wrapMode(), engine::TextureWrapMode::Clamp);
  ExpectNear(engine::Shader::GetGlobalVector("_RadaduVirev_DepthCamParams"), {6, 250, 0, 0});
  // Rendered once into the texture, layer 10 only.
  const auto& frames = FrameRecord::Current().cameraFrames;
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].camera.get(), cam);
  EXPECT_EQ(frames[0].target.get(), depth);
  EXPECT_EQ(frames[0].cullingMask, 1024);

  // A second capture reuses both; the behaviour's end takes both with it.
  mirror->CaptureDepthMap();
  EXPECT_EQ(mirror->_depthCam.get(), cam);
  EXPECT_EQ(mirror->_depthTex.get(), depth);
  const engine::Handle<Camera> camHandle(cam);
  const engine::Handle<engine::RenderTexture> depthHandle(depth);
  EXPECT_EQ(MirrorRender::Instance(), mirror);  // found in the scene, then kept
  engine::Object::Destroy(mirror->gameObject());
  engine::Player::Frame();
  EXPECT_FALSE(camHandle);
  EXPECT_FALSE(depthHandle);
  EXPECT_EQ(MirrorRender::Instance(), nullptr);

  // Safe destruction waits for the frame's end while playing, and is immediate otherwise.
  const engine::Handle<engine::GameObject> later(engine::GameObject::Create("later"));
  MirrorRender::SafeDestroy(later.get());
  EXPECT_TRUE(later);
  engine::Player::Frame();
  EXPECT_FALSE(later);
  engine::Application::State().isPlaying = false;
  const engine::Handle<engine::GameObject> now(engine::GameObject::Create("now"));
  MirrorRender::SafeDestroy(now.get());
  EXPECT_FALSE(now);
}

TEST(SceneWind, TheWindFollowsItsDirectionAndStaysFinite) {
  engine::Player::Reset();
  engine::Shader::ResetGlobalsForTests();
  struct Row {
    const char* name;
    Vector3 direction;
    engine::Vector2 grassScale;
    Vector4 globalDirection;
    Vector4 axisAndAngle;
    Vector4 grass;
  };
  const std::vector<Row> rows = {
      {"straight up", {0, 1, 0}, {20, 20}, {-1, 0, -1, 0}, {0, 0, 0, 0}, {-1, -1, -0.95f, -0.95f}},
      {"no direction", {0, 0, 0}, {20, 20}, {-1, -1, -1, 0}, {0, 0, 0, 0}, {-1, -1, -0.95f, -0.95f}},
      {"along x", {1, 0, 0}, {20, 20}, {0, -1, -1, 0}, {0, 0, -1, kPi / 2}, {-2, -1, -0.95f, -0.95f}},
      // A zero scale divides by the smallest band instead of giving an infinity.
      {"zero scale", {0, 0, 1}, {0, 4}, {-1, -1, 0, 0}, {1, 0, 0, kPi / 2}, {-1, -2, 999, -0.75f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SceneSetting::WindSetting wind;
    wind.windGrassScale = row.grassScale;
    wind.Apply(row.direction);
    ExpectNear(engine::Shader::GetGlobalVector("_GlobalWindDirection"), row.globalDirection);
    ExpectNear(engine::Shader::GetGlobalVector("_WindAxisAndAngle"), row.axisAndAngle);
    ExpectNear(engine::Shader::GetGlobalVector("_WindGrassParams"), row.grass, 1e-2f);
  }
  // Stronger wind and a changed intensity show in their components.
  SceneSetting::WindSetting strong;
  strong.windStrength = 3;
  strong._GrassIntensity = 2;
  strong.Apply({0, 0, 1});
  ExpectNear(engine::Shader::GetGlobalVector("_GlobalWindDirection"), {-1, -1, 0, 2});
  ExpectNear(engine::Shader::GetGlobalVector("_WindAxisAndAngle"), {1, 0, 0, kPi});
  engine::Player::Reset();
}

}  // namespace
