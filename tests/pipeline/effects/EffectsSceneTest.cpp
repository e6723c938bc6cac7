// The hub's screen effects in one scene on the render-pipeline stand-in: sky, tilt map, clouds,
// capture, radial blur, ripple and point lights, frame by frame, and what each switch leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/ProfilingSampler.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/RenderingUtils.h"
#include "engine/srp/Volume.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/effects/CameraCastPointProxy.h"
#include "pipeline/effects/CaptureScreenPass.h"
#include "pipeline/effects/CloudVolume.h"
#include "pipeline/effects/EffectTypes.h"
#include "pipeline/effects/PointLightPlus.h"
#include "pipeline/effects/PostEffectPass.h"
#include "pipeline/effects/RadialBlurVolume.h"
#include "pipeline/effects/Ripple.h"
#include "pipeline/effects/SkyboxVolume.h"
#include "pipeline/effects/TiltMapPass.h"
#include "pipeline/effects/VolumetricCloudPass.h"
#include "tests/pipeline/PipelineTestState.h"

using engine::Color;
using engine::DrawRecord;
using engine::Vector3;
using engine::Vector4;
using namespace Lumeth::Rendering;

namespace {

// Sets up one scene in which sky, tilt map, clouds, capture, blur, ripple and point lights are all
// switched on, so that a test only has to change what it is about. Each test runs player frames
// and then reads the frame record, the materials or the passes' own state. Two cameras render in
// each frame unless the test disables the second, which matters wherever work is done once per
// frame or once per camera. Effects find their scene objects through static slots, so the reset
// has to clear those as well as the scene.
class EffectsScene : public ::testing::Test {
 public:  // the table's rows reach the scene through the fixture
  void SetUp() override {
    ResetAll();
    engine::Screen::SetResolution(1920, 1080);
    // With 0.02 s a frame, 50 frames make one second, which the fade and wind tests count on.
    engine::Time::SetFixedFrameStep(0.02);

    auto* scene = engine::Object::New<engine::Shader>("Scene");
    for (const char* tag : {"AlphaClipPreZ", "TransparentBack", "TransparentFront"})
      scene->AddPass({tag, {{"LightMode", tag}}});
    auto* tilted = engine::Object::New<engine::Shader>("Tilted");
    tilted->AddPass({"Forward", {{"LightMode", "MorvaneForward"}}});
    // Added second, so it has pass index 1; the tilt test expects that index and not the forward
    // pass.
    tilted->AddPass({"TiltMap", {{"LightMode", "TiltMap"}}});
    auto* mesh = engine::Object::New<engine::Mesh>("cube");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    tiltMaterial = engine::Object::New<engine::Material>(tilted);
    auto* box = engine::GameObject::Create("tilted box");
    // The camera's centre ray meets the ground near z 28.9, so a box at z 30 stands close to the
    // point that the tilt map looks down on.
    box->transform()->setPosition({0, 1, 30});
    box->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
    tiltRenderer = box->AddComponent<engine::MeshRenderer>();
    tiltRenderer->setSharedMaterial(tiltMaterial);

    // The ground: a plane at y 0.
    auto* ground = engine::GameObject::Create("ground");
    // Layer 8 matches the proxy's mask 1 << 8 below. With any other layer the proxy's ray would
    // not count the plane as ground.
    ground->setLayer(8);
    ground->AddComponent<engine::PlaneCollider>();

    auto* camObject = engine::GameObject::Create("main");
    camObject->setTag(engine::Camera::MainCameraTag);
    camObject->transform()->setPosition({0, 50, 0});
    camObject->transform()->setRotation(engine::Quaternion::Euler(60, 0, 0));
    camera = camObject->AddComponent<engine::Camera>();
    camera->setFieldOfView(30);
    // The sky pass is left out for a camera that clears to the skybox, so this has to be another
    // clear mode.
    camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    // The lower depth makes this camera render before the stage camera, which is at 1. It is
    // therefore the one that serves the capture.
    camera->setDepth(-1);
    stage = engine::GameObject::Create("stage")->AddComponent<engine::Camera>();
    stage->setClearFlags(engine::CameraClearFlags::Depth);
    stage->setDepth(1);

    proxy = engine::GameObject::Create("proxy")->AddComponent<CameraCastPointProxy>();
    proxy->layerMask = 1 << 8;

    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    feature = engine::Object::New<GlobalAdditionFeature>();
    data->rendererFeatures = {feature};
    asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    // A power of 1 halves each side, so clouds are marched at 960 by 540 for a 1920 by 1080
    // screen.
    asset->cloudDownsamplePower = 1;
    engine::RenderPipeline::Install(asset);

    profile = engine::Object::New<engine::VolumeProfile>();
    skyMaterial = NewMaterial("Sky");
    // Deliberately at odds with the three layers set below, to prove that the pass removes a stale
    // layer keyword and does not merely add the right one.
    skyMaterial->EnableKeyword("_ONE_LAYER");
    sky = profile->Add<SkyboxVolume>();
    sky->globalParamsEnabled.Override(true);
    sky->skyboxQuadMat.Override(skyMaterial);
    sky->layerNum.Override(LayerNum::_3);
    sky->followFOV.Override(true);
    cloudMaterial = NewMaterial("Clouds");
    clouds = profile->Add<engine::CloudVolume>();
    clouds->globalParamsEnabled.Override(true);
    clouds->cloudMat.Override(cloudMaterial);
    blurMaterial = NewMaterial("Blur");
    blur = profile->Add<RadialBlurVolume>();
    blur->globalParamsEnabled.Override(true);
    blur->material.Override(blurMaterial);
    blur->amount.Override(0.5f);
    engine::GameObject::Create("volume")->AddComponent<engine::Volume>()->profile = profile;

    rippleMaterial = NewMaterial("Ripple");
    ripple = MakeRipple("ripple", rippleMaterial, true);

    lights = engine::GameObject::Create("lights")->AddComponent<PointLightPlus>();
    // The three arrays hold one entry per light, and the tests expect exactly these two entries to
    // be published.
    lights->pointLightPosition = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    lights->pointLightColor = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    lights->pointLightOcclusionProbeChannel = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    lightTexture = engine::Object::New<engine::Texture2D>(4, 4);
    lights->pointLightRT = lightTexture;
  }
  void TearDown() override { ResetAll(); }
  // Ripples, proxies and capture units register in static slots, which would still point at the
  // last test's objects if only the scene were reset.
  static void ResetAll() {
    engine::Player::Reset();
    morvane::test::ResetPipelineState();
    engine::RenderSettings::ResetForTests();
    engine::Time::SetFixedFrameStep(0);
    ResetEffectSlotsForTests();
    engine::Log::Reset();
  }

  static engine::Material* NewMaterial(const std::string& name) {
    auto* shader = engine::Object::New<engine::Shader>(name);
    // The cloud material needs both passes, 0 for the march and 1 for the composite; the other
    // effects are expected to use pass 0.
    shader->AddPass({"P0", {}});
    shader->AddPass({"P1", {}});
    auto* m = engine::Object::New<engine::Material>(shader);
    m->setName(name);
    return m;
  }
  // A ripple whose own volume (inactive) carries a ripple volume component with `material`.
  Ripple* MakeRipple(const std::string& name, engine::Material* material, bool volumeOn) {
    auto* p = engine::Object::New<engine::VolumeProfile>();
    auto* component = p->Add<RippleVolume>();
    component->globalParamsEnabled.Override(volumeOn);
    component->material.Override(material);
    auto* volumeObject = engine::GameObject::Create(name + " volume");
    auto* volume = volumeObject->AddComponent<engine::Volume>();
    volume->profile = p;
    // The volume starts inactive so that the ripple stays out of the volume stack until a capture
    // switches it on.
    volumeObject->SetActive(false);
    auto* r = engine::GameObject::Create(name)->AddComponent<Ripple>();
    // Set only after the component exists, so the ripple cannot read its volume while it is being
    // added; it has to be in place before the first frame.
    r->m_RippleVolume = volume;
    return r;
  }

  std::vector<std::string> Passes(const engine::Camera* c) const {
    std::vector<std::string> out;
    for (const auto* p : engine::FrameRecord::Last().PassesFor(c)) out.push_back(std::to_string(p->event) + " " + p->name);
    return out;
  }
  // An event number alone is not enough, so draws that did not come from a pass event are dropped
  // as well.
  static std::vector<const DrawRecord*> DrawsAt(const engine::Camera* c, int event) {
    std::vector<const DrawRecord*> out;
    for (const auto* d : engine::FrameRecord::Last().DrawsFor(c))
      if (d->source == engine::DrawSource::PassEvent && d->passEvent == event) out.push_back(d);
    return out;
  }
  // Matches part of the entry, because each one starts with its event number, as in "350
  // SkyBoxPass".
  static bool HasPass(const std::vector<std::string>& passes, const std::string& name) {
    for (const auto& p : passes)
      if (p.find(name) != std::string::npos) return true;
    return false;
  }
  // A missing value, or one of another type, comes back as -12345 in x, so the comparison fails
  // with a visible number and nothing throws. Colours are accepted and turned into vectors.
  static Vector4 VectorOf(const DrawRecord& d, const char* name) {
    const engine::ShaderValue* v = engine::FindValue(d.properties, name);
    if (!v) return Vector4{-12345, 0, 0, 0};
    if (std::holds_alternative<Vector4>(*v)) return std::get<Vector4>(*v);
    if (std::holds_alternative<Color>(*v)) {
      const Color c = std::get<Color>(*v);
      return Vector4{c.r, c.g, c.b, c.a};
    }
    return Vector4{-12345, 0, 0, 0};
  }
  // Only a stored float counts; an integer value gives the same -12345 as a missing one.
  static float FloatOf(const DrawRecord& d, const char* name) {
    const engine::ShaderValue* v = engine::FindValue(d.properties, name);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -12345.0f;
  }
  static engine::Texture* TextureOf(const DrawRecord& d, const char* name) {
    const engine::ShaderValue* v = engine::FindValue(d.properties, name);
    return v && std::holds_alternative<engine::TextureValue>(*v) ? std::get<engine::TextureValue>(*v).texture.get()
                                                                 : nullptr;
  }
  static void ExpectNear(const Vector4& got, const Vector4& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
    EXPECT_NEAR(got.w, want.w, eps);
  }
  // The matrix global writes of the name for the camera, in order.
  static std::vector<const engine::GlobalWrite*> Writes(const std::string& name, const engine::Camera* c = nullptr) {
    std::vector<const engine::GlobalWrite*> out;
    for (const auto& g : engine::FrameRecord::Last().globals)
      if (g.name == name && (!c || g.camera.get() == c)) out.push_back(&g);
    return out;
  }

  // SetUp fills these pointers again for every table row, so a check has to go through the fixture
  // to reach the current scene.
  engine::Camera* camera = nullptr;
  engine::Camera* stage = nullptr;
  CameraCastPointProxy* proxy = nullptr;
  engine::MeshRenderer* tiltRenderer = nullptr;
  engine::Material* tiltMaterial = nullptr;
  GlobalAdditionFeature* feature = nullptr;
  engine::RenderPipelineAsset* asset = nullptr;
  engine::VolumeProfile* profile = nullptr;
  engine::Material* skyMaterial = nullptr;
  SkyboxVolume* sky = nullptr;
  engine::Material* cloudMaterial = nullptr;
  engine::CloudVolume* clouds = nullptr;
  engine::Material* blurMaterial = nullptr;
  RadialBlurVolume* blur = nullptr;
  engine::Material* rippleMaterial = nullptr;
  Ripple* ripple = nullptr;
  PointLightPlus* lights = nullptr;
  engine::Texture2D* lightTexture = nullptr;
};

// Two frames are needed to see everything: the first takes the capture and switches the ripple's
// volume on, and the second draws the ripple from that image.
TEST_F(EffectsScene, TwoFramesRunEveryEffectInItsPlace) {
  engine::Player::Frame();
  EXPECT_EQ(Passes(camera),
            (std::vector<std::string>{"50 MainLightShadowCasterPass", "250 AlphaClipPreZPass", "350 SkyBoxPass",
                                      "400 TiltMapPass", "440 VolumetricCloudPass", "450 TransparentBackPass",
                                      "450 TransparentFrontPass", "550 CaptureScreenPass", "550 PostEffectPass",
                                      "1000 FinalPostProcessPass"}));

  // Sky: one full-screen draw with the volume's values; the old layer keyword is gone.
  const auto skyDraws = DrawsAt(camera, 350);
  ASSERT_EQ(skyDraws.size(), 1u);
  const DrawRecord& skyDraw = *skyDraws[0];
  EXPECT_EQ(skyDraw.mesh.get(), engine::RenderingUtils::fullscreenMesh());
  EXPECT_EQ(skyDraw.material.get(), skyMaterial);
  EXPECT_EQ(skyDraw.shaderPass, 0);
  EXPECT_TRUE(skyDraw.matrix().isIdentity());
  // The sky follows the field of view here, which gives 0.5; with followFOV off, a later test
  // expects 1.
  EXPECT_FLOAT_EQ(FloatOf(skyDraw, "_BaseScale"), 0.5f);
  ExpectNear(VectorOf(skyDraw, "_FogParam"), {-5, 3, 0, 0});
  EXPECT_EQ(skyMaterial->shaderKeywords(), (std::vector<std::string>{"_THREE_LAYER", "_FOLLOW_FOV"}));

  // Tilt map: the "TiltMap" pass drawn under a top-down view of the ground point, then the
  // camera's own matrices back.
  const auto tiltDraws = DrawsAt(camera, 400);
  ASSERT_EQ(tiltDraws.size(), 1u);
  EXPECT_EQ(tiltDraws[0]->shaderPass, 1);
  EXPECT_EQ(tiltDraws[0]->renderer.get(), tiltRenderer);
  const std::string viewName = std::string(engine::BuiltinShaderGlobals::ViewMatrix);
  const std::string vpName = std::string(engine::BuiltinShaderGlobals::ViewAndProjectionMatrix);
  const auto views = Writes(viewName, camera);
  const auto vps = Writes(vpName, camera);
  ASSERT_EQ(views.size(), 2u);
  // Exactly two writes: the top-down matrix and the camera's own one afterwards. A missing second
  // write would leave later passes looking straight down.
  ASSERT_EQ(vps.size(), 2u);
  EXPECT_LT(views[0]->order, tiltDraws[0]->order);
  EXPECT_GT(views[1]->order, tiltDraws[0]->order);
  // From a height of 50 and a pitch of 60 degrees, the ray reaches the ground 50 / 1.732 = 28.87
  // units ahead.
  const float hitZ = 50.0f / std::tan(60.0f * 3.14159265f / 180.0f);
  // A point three units to the right of the hit maps to (3, 0, -50): it stays three to the right,
  // level with the centre, and lies 50 units below the eye.
  const Vector3 mapped = std::get<engine::Matrix4x4>(views[0]->value).MultiplyPoint({3, 0, hitZ});
  EXPECT_NEAR(mapped.x, 3, 1e-3f);
  EXPECT_NEAR(mapped.y, 0, 1e-3f);
  EXPECT_NEAR(mapped.z, -50, 1e-3f);
  // The cast point takes the hit's place on the ground plane but keeps the height of 50, because
  // it serves as the eye of the top-down view.
  EXPECT_NEAR(proxy->castPoint.y, 50, 1e-4f);
  const engine::Matrix4x4 cameraView = camera->worldToCameraMatrix();
  const engine::Matrix4x4 gpu = engine::GetGPUProjectionMatrix(camera->projectionMatrix(), false);
  EXPECT_EQ(std::get<engine::Matrix4x4>(views[1]->value), cameraView);
  // Only the view is swapped for the tilt map; the camera's projection is used in both products.
  EXPECT_EQ(std::get<engine::Matrix4x4>(vps[0]->value), gpu * std::get<engine::Matrix4x4>(views[0]->value));
  EXPECT_EQ(std::get<engine::Matrix4x4>(vps[1]->value), gpu * cameraView);

  // Clouds: marched into the half-size lighting target, then composited onto the camera colour.
  EXPECT_EQ(feature->m_VolumetricCloudPass->input(), engine::ScriptableRenderPassInput::Depth);
  const auto cloudDraws = DrawsAt(camera, 440);
  ASSERT_EQ(cloudDraws.size(), 2u);
  const DrawRecord& march = *cloudDraws[0];
  EXPECT_TRUE(march.blit);
  // The march makes its image from the volume's values alone, so the blit has no source texture.
  EXPECT_TRUE(march.blitSource.none);
  EXPECT_EQ(march.target, "_CloudLightingTexture");
  ASSERT_TRUE(march.targetTexture);
  EXPECT_EQ(march.targetTexture->width(), 960);
  EXPECT_EQ(march.targetTexture->height(), 540);
  EXPECT_EQ(march.material.get(), cloudMaterial);
  EXPECT_EQ(march.shaderPass, 0);
  // The last two numbers are reciprocals of the first two, so they have to follow the reduced size
  // and not the screen's.
  ExpectNear(VectorOf(march, "_SourceSize"), {960, 540, 1.0f / 960, 1.0f / 540});
  ExpectNear(VectorOf(march, "_ScatteringTint"), {1, 1, 1, 0.25f});
  EXPECT_NEAR(FloatOf(march, "_DensityMultiplier"), 0.32f, 1e-6f);
  ExpectNear(VectorOf(march, "_MaxAABB"), {100, 25, 100, 0});
  ExpectNear(VectorOf(march, "_MinAABB"), {-100, -25, -100, 0});
  const DrawRecord& composite = *cloudDraws[1];
  EXPECT_TRUE(composite.blit);
  // Comparing the texture objects proves that the composite reads what was just marched, and not
  // another target of the same size.
  EXPECT_EQ(composite.blitSource.texture.get(), march.targetTexture.get());
  EXPECT_EQ(composite.target, "_CameraColorAttachmentA");
  EXPECT_EQ(composite.shaderPass, 1);

  // Capture, then the blur alone: the ripple's volume joined the stack only with the capture.
  const auto post = DrawsAt(camera, 550);
  ASSERT_EQ(post.size(), 2u);
  const DrawRecord& capture = *post[0];
  EXPECT_TRUE(capture.blit);
  // A blit without a material is a plain copy, which is what tells the capture apart from the
  // effects at the same event.
  EXPECT_FALSE(capture.material);
  EXPECT_EQ(capture.blitSource.Name(), "_CameraColorAttachmentA");
  ASSERT_TRUE(capture.targetTexture);
  EXPECT_EQ(capture.targetTexture.get(), ripple->captureRT.get());
  EXPECT_EQ(capture.targetTexture->width(), 1920);
  EXPECT_EQ(capture.targetTexture->height(), 1080);
  // Height over width, 1080 / 1920 = 0.5625.
  EXPECT_FLOAT_EQ(rippleMaterial->GetFloat("_Aspect"), 0.5625f);
  const DrawRecord& blurDraw = *post[1];
  EXPECT_EQ(blurDraw.material.get(), blurMaterial);
  EXPECT_EQ(blurDraw.shaderPass, 0);
  EXPECT_EQ(blurDraw.blitSource.Name(), "_CameraColorAttachmentA");
  // The blur reads attachment A and writes B, since a target cannot be read while it is written.
  // From here on B holds the current image, and the ripple below draws onto it.
  EXPECT_EQ(blurDraw.target, "_CameraColorAttachmentB");
  // The volume's amount of 0.5 reaches the shader divided by 50.
  EXPECT_FLOAT_EQ(FloatOf(blurDraw, "_Amount"), 0.01f);
  // The capture is served by the first camera only.
  EXPECT_FALSE(HasPass(Passes(stage), "CaptureScreenPass"));

  // Point lights: published before the first draw, two entries in each array, keyword on.
  EXPECT_TRUE(engine::Shader::IsKeywordEnabled("_POINT_LIGHT_PLUS"));
  const int firstDraw = engine::FrameRecord::Last().draws.front().order;
  for (const char* name : {"qmtx_PointLightPosition", "qmtx_PointLightColor", "qmtx_PointLightOcclusionProbeChannel"}) {
    const auto writes = Writes(name);
    ASSERT_EQ(writes.size(), 1u) << name;
    // The lights have to be global before the first draw of the frame, or the first camera would
    // be shaded with the previous frame's values.
    EXPECT_LT(writes[0]->order, firstDraw);
    EXPECT_EQ(std::get<std::vector<Vector4>>(writes[0]->value).size(), 2u);
  }
  EXPECT_EQ(engine::Shader::GetGlobalTexture("qmtx_PointLightRT"), lightTexture);

  // A unit leaves the registry once it has been served, so this frame has no capture pass and the
  // ripple goes on using the first image.
  engine::Player::Frame();
  EXPECT_FALSE(HasPass(Passes(camera), "CaptureScreenPass"));
  const auto post2 = DrawsAt(camera, 550);
  ASSERT_EQ(post2.size(), 2u);
  EXPECT_EQ(post2[0]->material.get(), blurMaterial);
  const DrawRecord& rippleDraw = *post2[1];
  // The ripple is drawn as a full-screen mesh over the blurred image, so it blends onto B and
  // needs no further swap.
  EXPECT_FALSE(rippleDraw.blit);
  EXPECT_EQ(rippleDraw.mesh.get(), engine::RenderingUtils::fullscreenMesh());
  EXPECT_EQ(rippleDraw.material.get(), rippleMaterial);
  EXPECT_EQ(rippleDraw.shaderPass, 0);
  EXPECT_TRUE(rippleDraw.matrix().isIdentity());
  EXPECT_EQ(rippleDraw.target, "_CameraColorAttachmentB");
  EXPECT_EQ(TextureOf(rippleDraw, "_FrontTex"), ripple->captureRT.get());
  EXPECT_FLOAT_EQ(FloatOf(rippleDraw, "_Speed"), 15);
  EXPECT_TRUE(engine::Shader::IsKeywordEnabled("_POINT_LIGHT_PLUS"));
  EXPECT_EQ(engine::Shader::GetGlobalVectorArray(PointLightPlus::qmtx_PointLightColor()).size(), 2u);
  // A pass that throws is logged and the frame goes on, so the draws alone would not reveal every
  // failure.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Exception), 0u);
}

// Each row rebuilds the scene, changes it, runs one frame and then checks; several checks run
// further frames of their own.
TEST_F(EffectsScene, SwitchesLeaveTheirEffectOut) {
  struct Row {
    const char* name;
    std::function<void(EffectsScene&)> arrange;
    std::function<void(EffectsScene&)> check;
  };
  const std::vector<Row> rows = {
      {"sky without material",
       [](EffectsScene& t) { t.sky->skyboxQuadMat.Override(nullptr); },
       [](EffectsScene& t) { EXPECT_FALSE(HasPass(t.Passes(t.camera), "SkyBoxPass")); }},
      {"camera clearing to the skybox",
       [](EffectsScene& t) {
         t.camera->setClearFlags(engine::CameraClearFlags::Skybox);
         // Both cameras share the sky material. The stage camera clears depth only and would still
         // run the sky pass, changing the material that this row expects to find untouched.
         t.stage->setEnabled(false);
       },
       [](EffectsScene& t) {
         EXPECT_FALSE(HasPass(t.Passes(t.camera), "SkyBoxPass"));
         EXPECT_EQ(t.skyMaterial->shaderKeywords(), (std::vector<std::string>{"_ONE_LAYER"}));
         EXPECT_FALSE(t.skyMaterial->properties().Has("_BaseScale"));
       }},
      {"scene view without preview",
       [](EffectsScene& t) { t.camera->setCameraType(engine::CameraType::SceneView); },
       [](EffectsScene& t) {
         EXPECT_FALSE(HasPass(t.Passes(t.camera), "VolumetricCloudPass"));
         // The tilt pass runs for it, with the camera's own matrices.
         EXPECT_TRUE(HasPass(t.Passes(t.camera), "TiltMapPass"));
         // No view matrix is written at all, so there is nothing to restore either.
         EXPECT_EQ(t.Writes(std::string(engine::BuiltinShaderGlobals::ViewMatrix), t.camera).size(), 0u);
       }},
      {"scene view with preview",
       [](EffectsScene& t) {
         t.camera->setCameraType(engine::CameraType::SceneView);
         t.clouds->scenePreview.Override(true);
       },
       [](EffectsScene& t) { EXPECT_TRUE(HasPass(t.Passes(t.camera), "VolumetricCloudPass")); }},
      {"remove-all switch",
       [](EffectsScene&) { engine::ScriptableRenderer::removeAllPasses = true; },
       [](EffectsScene& t) {
         EXPECT_EQ(t.Passes(t.camera), (std::vector<std::string>{"1000 FinalPostProcessPass"}));
         // The switch is static and would otherwise stay on after this row.
         engine::ScriptableRenderer::removeAllPasses = false;
       }},
      {"one curve missing",
       [](EffectsScene& t) { t.clouds->erosionCurve.Override(nullptr); },
       [](EffectsScene& t) {
         engine::Texture2D* lut = t.feature->m_VolumetricCloudPass->customLutPresetMap.get();
         ASSERT_TRUE(lut);
         EXPECT_EQ(lut->name(), "Custom LUT Curve");
         // With a curve missing the lookup is still created, but filled with white, so the
         // material always has a texture to sample.
         for (const auto& p : lut->GetPixels32()) EXPECT_EQ(p, (engine::Color32Bytes{255, 255, 255, 255}));
         EXPECT_EQ(t.cloudMaterial->GetTexture("_CloudCurveTexture"), lut);
       }},
      {"blur without material",
       [](EffectsScene& t) {
         t.blur->material.Override(nullptr);
         // Switching the volume on by hand puts the ripple into the stack from the first frame,
         // without waiting for the capture.
         t.ripple->m_RippleVolume->gameObject()->SetActive(true);
       },
       [](EffectsScene& t) {
         const auto post = DrawsAt(t.camera, 550);
         ASSERT_EQ(post.size(), 2u);  // the capture and the ripple
         EXPECT_FALSE(post[0]->material);
         EXPECT_EQ(post[1]->material.get(), t.rippleMaterial);
       }},
      {"ripple volume without material",
       [](EffectsScene& t) {
         t.ripple->m_RippleVolume->profile->TryGet<RippleVolume>()->material.Override(nullptr);
         // With the blur off too, neither effect is left for the post pass, so the pass itself has
         // to be absent.
         t.blur->globalParamsEnabled.Override(false);
       },
       [](EffectsScene& t) {
         EXPECT_TRUE(HasPass(t.Passes(t.camera), "CaptureScreenPass"));
         EXPECT_TRUE(t.ripple->captureRT);
         // The image is captured as usual, but without a material the volume is not switched on
         // and the ripple holds no material.
         EXPECT_FALSE(t.ripple->m_RippleVolume->gameObject()->activeSelf());
         EXPECT_FALSE(t.ripple->mat);
         engine::Player::Frame();
         EXPECT_FALSE(HasPass(t.Passes(t.camera), "PostEffectPass"));
       }},
      {"proxies A then B, A disabled",
       [](EffectsScene& t) {
         auto* b = engine::GameObject::Create("proxy B")->AddComponent<CameraCastPointProxy>();
         // There is one slot and the newest proxy takes it over from the older one.
         EXPECT_EQ(TiltMapPass::m_Unit, b);
         t.proxy->setEnabled(false);
       },
       [](EffectsScene& t) {
         // Disabling a proxy empties the slot even when another proxy holds it, so the tilt pass
         // drops out although B is still enabled.
         EXPECT_EQ(TiltMapPass::m_Unit, nullptr);
         EXPECT_FALSE(HasPass(t.Passes(t.camera), "TiltMapPass"));
       }},
      {"two ripples, the older disabled",
       [](EffectsScene& t) {
         Ripple* newer = t.MakeRipple("newer", NewMaterial("Ripple2"), true);
         engine::Player::Frame();  // both captured
         EXPECT_TRUE(newer->m_RippleVolume->gameObject()->activeSelf());
         t.ripple->setEnabled(false);
       },
       [](EffectsScene& t) {
         // The same single-slot rule applies to ripples: disabling the older one clears the slot
         // that the newer one had taken.
         EXPECT_EQ(PostEffectPass::m_Unit, nullptr);
         EXPECT_FALSE(t.ripple->gameObject()->activeSelf());
         EXPECT_FALSE(t.ripple->m_RippleVolume->gameObject()->activeSelf());
         // The newer ripple's volume is on, but without a unit nothing of a ripple is drawn.
         for (const auto* d : DrawsAt(t.camera, 550)) EXPECT_EQ(d->material.get(), t.blurMaterial);
       }},
      {"ripple disabled before any render",
       [](EffectsScene& t) { t.ripple->setEnabled(false); },
       [](EffectsScene& t) {
         EXPECT_FALSE(HasPass(t.Passes(t.camera), "CaptureScreenPass"));
         EXPECT_FALSE(t.ripple->captureRT);
         // Disabling takes the ripple back out of the capture registry, so no frame can call a
         // unit that is switched off.
         EXPECT_TRUE(CaptureScreenPass::m_Units.empty());
       }},
      {"point lights disabled",
       [](EffectsScene& t) {
         // The lights have to be published once, or there would be nothing for the disabling to
         // clear.
         engine::Player::Frame();
         t.lights->setEnabled(false);
       },
       [](EffectsScene& t) {
         EXPECT_FALSE(engine::Shader::IsKeywordEnabled("_POINT_LIGHT_PLUS"));
         for (int id : {PointLightPlus::qmtx_PointLightPosition(), PointLightPlus::qmtx_PointLightColor(),
                        PointLightPlus::qmtx_PointLightOcclusionProbeChannel()})
           EXPECT_EQ(engine::Shader::GetGlobalVectorArray(id), std::vector<Vector4>(16, Vector4{0, 0, 0, 0}));
         ExpectNear(engine::Shader::GetGlobalVector(PointLightPlus::qmtx_PointLightUV()), {0, 0, 0, 0});
         // The keyword, the arrays and the UV vector are cleared, while the texture keeps its last
         // value.
         EXPECT_EQ(engine::Shader::GetGlobalTexture(PointLightPlus::qmtx_PointLightRT()), t.lightTexture);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    row.arrange(*this);
    engine::Player::Frame();
    row.check(*this);
  }
}

TEST_F(EffectsScene, CurveKeysEditedInPlaceKeepTheLookupTexture) {
  // A private copy of the default curve, which the test can edit without touching the object that
  // other volumes may hold.
  auto shape = std::make_shared<engine::AnimationCurve>(*engine::CloudVolume::DefaultShapeCurve());
  clouds->shapeCurve.Override(shape);
  engine::Player::Frame();  // two cameras: both take the same curve objects
  engine::Texture2D* lut = feature->m_VolumetricCloudPass->customLutPresetMap.get();
  ASSERT_TRUE(lut);
  // Two cameras set the pass up in this frame, but the texture is uploaded once, because the
  // second one finds the same curve objects.
  EXPECT_EQ(lut->applyCount(), 1);
  const auto pixels = lut->GetPixels32();
  EXPECT_EQ(pixels.front().r, 0);
  EXPECT_EQ(pixels.back().r, 0);
  // The lookup has 64 texels, so texel 32 samples the curve at 32/63. Red holds the shape curve,
  // scaled to 255 and rounded.
  EXPECT_EQ(pixels[32].r, static_cast<uint8_t>(std::lround(shape->Evaluate(32.0f / 63) * 255)));
  // Blue carries 1 − AO: the default AO curve falls from 1 to 0.
  EXPECT_EQ(pixels.front().b, 0);
  EXPECT_EQ(pixels.back().b, 255);

  // Keys edited in place rebuild nothing; a replaced curve object does.
  shape->AddKey(engine::Keyframe{0.25f, 1.0f});
  engine::Player::Frame();
  // The cache compares curve objects and not their keys. Code that edits a curve has to hand over
  // a new object to see the change, as the next step does.
  EXPECT_EQ(lut->applyCount(), 1);
  clouds->shapeCurve.Override(std::make_shared<engine::AnimationCurve>(*shape));
  engine::Player::Frame();
  EXPECT_EQ(lut->applyCount(), 2);
  // A rebuild refills the same texture, so a material that already refers to it stays valid.
  EXPECT_EQ(feature->m_VolumetricCloudPass->customLutPresetMap.get(), lut);
}

TEST_F(EffectsScene, LightingTargetFollowsTheDownsamplePowerAndStaysWhileItsSizeMatches) {
  engine::Player::Frame();
  // A handle turns false once its object is destroyed, which lets the last check see that the old
  // target is really gone.
  const engine::Handle<engine::RenderTexture> first = feature->m_VolumetricCloudPass->m_CloudLightingTexture;
  ASSERT_TRUE(first);
  engine::Player::Frame();
  EXPECT_EQ(feature->m_VolumetricCloudPass->m_CloudLightingTexture, first);
  EXPECT_EQ(first->releaseCount(), 0);

  // Powers that would shrink a side to nothing keep it at one texel (and a finite size).
  struct Case {
    int power;
    int width;
    int height;
  };
  // The side is shifted right by the power: 1920 >> 2 is 480. At 11 the result is 0 and is raised
  // to 1. Only the low five bits of the power count, so 33 acts like 1 and gives 960, and -1 acts
  // like 31 and gives 1.
  for (const Case& c : {Case{0, 1920, 1080}, Case{2, 480, 270}, Case{11, 1, 1}, Case{33, 960, 540}, Case{-1, 1, 1}}) {
    SCOPED_TRACE(c.power);
    asset->cloudDownsamplePower = c.power;
    engine::Player::Frame();
    engine::RenderTexture* rt = feature->m_VolumetricCloudPass->m_CloudLightingTexture.get();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->width(), c.width);
    EXPECT_EQ(rt->height(), c.height);
    const auto march = DrawsAt(camera, 440);
    ASSERT_FALSE(march.empty());
    const Vector4 size = VectorOf(*march[0], "_SourceSize");
    // These are 1/width and 1/height, which would be infinite if a side could reach zero.
    EXPECT_TRUE(std::isfinite(size.z) && std::isfinite(size.w));
  }
  EXPECT_FALSE(first);  // released and destroyed when the size changed
}

TEST_F(EffectsScene, WindMovesWithGameTimeFromTheSecondSetUp) {
  clouds->globalSpeed.Override(10);
  clouds->verticalShapeWindSpeed.Override(1);
  // With one camera the pass is set up once a frame, so game time and the wind can be compared
  // directly.
  stage->setEnabled(false);
  engine::Player::Frame();
  const CloudWind& wind = feature->m_VolumetricCloudPass->wind;
  // The first set-up has no earlier time to measure from, so it only records one and the wind
  // stays at zero.
  EXPECT_EQ(wind.windVector.x, 0);
  const float t0 = engine::Time::time();
  for (int i = 0; i < 180; ++i) engine::Player::Frame();  // 3.6 s on the fixed step
  const float elapsed = engine::Time::time() - t0;
  EXPECT_NEAR(elapsed, 3.6f, 1e-3f);
  // -0.277778 is -1/3.6, so 3.6 s at speed 10 gives about -10.
  EXPECT_NEAR(wind.windVector.x, elapsed * -0.277778f * 10, 1e-3f);
  // The vertical wind speed goes into offsets of its own and leaves the vector's y at zero. At
  // speed 1 the shape offset reaches about -1, and the erosion offset a quarter of that.
  EXPECT_NEAR(wind.windVector.y, 0, 1e-4f);
  EXPECT_NEAR(wind.verticalShapeOffset, elapsed * -0.277778f, 1e-4f);
  // The erosion offset runs on the erosion speed multiplier.
  EXPECT_NEAR(wind.verticalErosionOffset, elapsed * -0.277778f * 0.25f, 1e-4f);
  ExpectNear(cloudMaterial->GetVector("_WindVector"), {wind.windVector.x, 0, 0, 0});
}

TEST_F(EffectsScene, SkyFogBandAndLayerCountFromDataStaySafe) {
  sky->skyFogTop.Override(0.5f);
  sky->skyFogBottom.Override(0.5f);
  // Seven is no declared layer count. The highest keyword, _FOUR_LAYER, is expected in its place.
  sky->layerNum.Override(static_cast<LayerNum>(7));
  sky->followFOV.Override(false);
  sky->maxFOV.Override(30);
  stage->setEnabled(false);
  engine::Player::Frame();
  const Vector4 fog = skyMaterial->GetVector("_FogParam");
  // Top and bottom are equal, so dividing by the band's height would divide by zero. The results
  // are what a height of 0.001 gives: -1 / 0.001 = -1000 and 0.5 / 0.001 = 500.
  EXPECT_FLOAT_EQ(fog.x, -1000);
  EXPECT_FLOAT_EQ(fog.y, 500);
  EXPECT_EQ(skyMaterial->shaderKeywords(), (std::vector<std::string>{"_FOUR_LAYER"}));
  EXPECT_FLOAT_EQ(skyMaterial->GetFloat("_BaseScale"), 1);
}

TEST_F(EffectsScene, FadesRunOnTheFrameStep) {
  auto* component = ripple->m_RippleVolume->profile->TryGet<RippleVolume>();
  engine::Player::Frame();  // the capture
  const float dt = 0.02f;
  // Starting the routine runs its first step at once, so the flag and the material values can be
  // checked without another frame.
  ripple->StartRoutine(ripple->FadeInEffect(component, 0.5f));
  EXPECT_TRUE(ripple->isFadingIn);
  // The fade's argument replaces the 0.5625 that the capture had written.
  EXPECT_FLOAT_EQ(rippleMaterial->GetFloat("_Aspect"), 0.5f);
  EXPECT_FLOAT_EQ(rippleMaterial->GetFloat("_Alpha"), 1);
  const float first = rippleMaterial->GetFloat("_Radius");
  // The radius runs from -0.05 to 2, a span of 2.05 over one second. One step of 0.02 s gives
  // 0.041 - 0.05 = -0.009.
  EXPECT_NEAR(first, 2.05f * engine::Time::deltaTime() - 0.05f, 1e-5f);
  EXPECT_GT(first, -0.05f);
  // Started while the fade-in is still running; it holds back until that one has finished, so the
  // two do not write to the material together.
  ripple->StartRoutine(ripple->FadeOutEffect());
  // The routines write after the frame's updates, so a frame's last radius is the fade's.
  float last = first;
  int frames = 0;
  // The limit of 100 frames is twice the expected length, so a fade that never ends fails the test
  // and does not hang it.
  while (ripple->isFadingIn && frames < 100) {
    engine::Player::Frame();
    ++frames;
    if (!ripple->isFadingIn) break;
    const float r = rippleMaterial->GetFloat("_Radius");
    EXPECT_GE(r, last);
    last = r;
  }
  EXPECT_FALSE(ripple->isFadingIn);
  EXPECT_NEAR(last, 2, 1e-3f);
  // One second at 0.02 s a step is 50 frames, with a little room for where the first and last
  // steps fall.
  EXPECT_NEAR(frames, 1.0f / dt, 1.5f);
  // The fade-out then lowers alpha and waves to their ends and releases the ripple.
  float alpha = 1;
  float wave = ripple->_WaveHeight;
  for (int i = 0; i < 100 && ripple->gameObject()->activeSelf(); ++i) {
    engine::Player::Frame();
    // The final frame releases the ripple, so the loop leaves before reading and keeps the values
    // of the last visible step.
    if (!ripple->gameObject()->activeSelf()) break;
    EXPECT_LE(rippleMaterial->GetFloat("_Alpha"), alpha);
    alpha = rippleMaterial->GetFloat("_Alpha");
    wave = rippleMaterial->GetFloat("_WaveHeight");
  }
  EXPECT_FALSE(ripple->gameObject()->activeSelf());
  // Alpha stops at 0.05 and not at 0, while the wave height goes all the way down.
  EXPECT_NEAR(alpha, 0.05f, 1e-5f);
  EXPECT_NEAR(wave, 0, 1e-6f);
  EXPECT_FALSE(ripple->captureRT);
  EXPECT_FALSE(ripple->m_RippleVolume->gameObject()->activeSelf());
}

// A capture unit whose capture fails.
class FailingUnit final : public CaptureScreenUnit {
 public:
  void OnCapture(engine::CommandBuffer&, const engine::RenderTargetIdentifier&,
                 const engine::RenderTextureDescriptor&) override {
    // Thrown from inside the pass, while its command buffer and profiling scope are still open.
    throw std::runtime_error("capture failed");
  }
};

TEST_F(EffectsScene, AFailingPassGivesBackItsBufferAndClosesItsScope) {
  FailingUnit unit;
  // The registry keeps a bare pointer to this local object, so the test has to unregister it
  // before it goes out of scope.
  CaptureScreenPass::RegisterUnit(&unit);
  stage->setEnabled(false);
  engine::Player::Frame();
  // The buffer has to return to the pool even when the pass is left by an exception, or each
  // failing frame would use up another one.
  EXPECT_EQ(engine::CommandBufferPool::InUse(), 0u);
  EXPECT_EQ(engine::ProfilingScope::openScopes(), 0);
  EXPECT_TRUE(engine::Log::Contains("capture failed"));
  // Not served: the registry keeps the units and the recorded capture never ran.
  EXPECT_EQ(CaptureScreenPass::m_Units.size(), 2u);
  // The ripple's copy had been recorded in the same buffer, which was never executed, so its draw
  // is missing too.
  EXPECT_TRUE(DrawsAt(camera, 550).size() == 1u);  // the blur only
  CaptureScreenPass::UnregisterUnit(&unit);
}

TEST_F(EffectsScene, ARepeatedCaptureGivesBackTheEarlierImage) {
  stage->setEnabled(false);
  engine::Player::Frame();
  const engine::Handle<engine::RenderTexture> first = ripple->captureRT;
  ASSERT_TRUE(first);
  // The first frame served the ripple and dropped it from the registry, so a second capture has to
  // be asked for by hand.
  CaptureScreenPass::RegisterUnit(ripple);
  engine::Player::Frame();
  ASSERT_TRUE(ripple->captureRT);
  EXPECT_NE(ripple->captureRT, first);
  // The ripple owns its captured image and destroys the old one when a new one arrives; without
  // that, each repeat would leave a full-screen texture behind.
  EXPECT_FALSE(first);
}

}  // namespace
