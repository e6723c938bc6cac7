#pragma once
// The pipeline's fixture scene: a bundle written with the content tools, loaded by key through
// the bundle manager (PrefabLoader::LoadWithKey) and instantiated, rendered on a 1920 × 1080
// screen through the framework feature, the hub and the UI compositing feature.
//
// The scene: shaders "Hub/Scene" (passes 0 to 4 tagged with the forward tag, "AlphaClipPreZ",
// "PlanarShadow", "TransparentBack", "TransparentFront") and "Hub/UI" (0 "DepthOnlyUI", 1 the
// forward tag); a "MainCamera" at (0, 1, −10) turned (10°, 20°, 0) that does not see the UI
// layer; scene renderers "ground" and "crate"; UI renderers "panel" (rendering layer 0) and
// "badge" (rendering layer 1) on the UI layer; a global volume whose profile holds a
// GlobalParamsVolume (on, defaults) and a PlanarShadowVolume (on, usePlanarShadow); a
// FogManager with a band of its own. The stage camera is made once the scene is in, at
// (0, 0, −10) looking along +z.
//
// Extend it before Load: add objects under `root` with `writer`, and profile entries with
// AddVolumeComponent (VolumeTypes.h gives their form).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/loaders/PrefabLoader.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Shader.h"
#include "engine/math/Quaternion.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/ScriptableRendererData.h"
#include "engine/srp/Volume.h"
#include "engine/ui/Root.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/PipelineTypes.h"
#include "pipeline/UIBlitObject.h"
#include "pipeline/UIBlitPass.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tests/support/StepFrames.h"
#include "tools/content/BundleWriter.h"
#include "world/ZRenderFeature.h"
#include "tests/pipeline/PipelineTestState.h"

namespace morvane::test {

using tools::BundleWriter;
using tools::Json;

// A volume parameter entry with its override on.
inline Json On(Json value) { return Json{{"overrideState", true}, {"value", std::move(value)}}; }

struct HubScene {
  BundleWriter writer{"scene/hub"};
  std::size_t root = 0, sceneShader = 0, uiShader = 0, sceneMaterial = 0, uiMaterial = 0, cube = 0;
  std::size_t mainCamera = 0, volume = 0, fog = 0;
  Json components = Json::array();  // the global volume's profile

  HubScene() {
    const char* forward = engine::RenderPipelineAsset::ForwardLitTag;
    sceneShader = writer.AddShader("assets/hub/scene.shader", "Hub/Scene",
                                   {{"Forward", {{"LightMode", forward}}},
                                    {"AlphaClipPreZ", {{"LightMode", "AlphaClipPreZ"}}},
                                    {"PlanarShadow", {{"LightMode", "PlanarShadow"}}},
                                    {"TransparentBack", {{"LightMode", "TransparentBack"}}},
                                    {"TransparentFront", {{"LightMode", "TransparentFront"}}}});
    uiShader = writer.AddShader("assets/hub/ui.shader", "Hub/UI",
                                {{"Depth", {{"LightMode", "DepthOnlyUI"}}}, {"Main", {{"LightMode", forward}}}});
    sceneMaterial = writer.AddMaterial("assets/hub/scene.mat", BundleWriter::Ref(sceneShader), {{"renderQueue", 2000}});
    uiMaterial = writer.AddMaterial("assets/hub/ui.mat", BundleWriter::Ref(uiShader), {{"renderQueue", 3000}});
    const float xyz[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    cube = writer.AddMesh("assets/hub/cube.mesh", xyz);

    root = writer.AddGameObject("HubScene");
    mainCamera = writer.AddGameObject("Main Camera", true, 0, engine::Camera::MainCameraTag);
    const engine::Quaternion turn = engine::Quaternion::Euler(10, 20, 0);
    writer.SetLocalPose(mainCamera, {0, 1, -10}, {turn.x, turn.y, turn.z, turn.w});
    writer.AddComponent(mainCamera, "Camera", {{"cullingMask", ~(1 << engine::ui::StageCamera::UILayer)}});
    writer.AddChild(root, mainCamera);
    AddRenderer("ground", {0, 0, 0}, sceneMaterial, 0, 1);
    AddRenderer("crate", {1, 0, 2}, sceneMaterial, 0, 1);
    AddRenderer("panel", {0, 0, 0}, uiMaterial, engine::ui::StageCamera::UILayer, 1);
    AddRenderer("badge", {1, 0, 0}, uiMaterial, engine::ui::StageCamera::UILayer, 2);
    volume = writer.AddGameObject("Global Volume");
    writer.AddChild(root, volume);
    fog = writer.AddGameObject("Fog");
    writer.AddComponent(fog, "FogManager", {{"heightFogTop", 20.0}, {"heightFogBottom", 0.0}, {"start", 5.0}, {"end", 50.0}});
    writer.AddChild(root, fog);
    AddVolumeComponent("GlobalParamsVolume", {{"globalParamsEnabled", On(true)}});
    AddVolumeComponent("PlanarShadowVolume", {{"globalParamsEnabled", On(true)}, {"usePlanarShadow", On(true)}});
  }

  std::size_t AddRenderer(const std::string& name, std::array<float, 3> position, std::size_t material, int layer,
                          uint32_t renderingLayers) {
    const std::size_t go = writer.AddGameObject(name, true, layer);
    writer.SetLocalPose(go, position);
    writer.AddComponent(go, "MeshFilter", {{"sharedMesh", BundleWriter::Ref(cube)}});
    writer.AddComponent(go, "MeshRenderer",
                        {{"sharedMaterials", {BundleWriter::Ref(material)}}, {"renderingLayerMask", renderingLayers}});
    writer.AddChild(root, go);
    return go;
  }

  // Appends a component to the global volume's profile; returns its entry for further fields.
  Json& AddVolumeComponent(const std::string& type, Json parameters = Json::object()) {
    parameters["$type"] = type;
    components.push_back(std::move(parameters));
    return components.back();
  }
  // The profile entry of that type (added empty when missing).
  Json& VolumeComponent(const std::string& type) {
    for (auto& c : components)
      if (c["$type"] == type) return c;
    return AddVolumeComponent(type);
  }

  // Writes the profile and the template asset; call once, last.
  BundleWriter Finish() {
    const std::size_t profile = writer.AddObject("VolumeProfile", "hub_profile", {{"components", components}});
    writer.AddComponent(volume, "Volume", {{"isGlobal", true}, {"profile", BundleWriter::Ref(profile)}});
    writer.AddAsset("assets/hub/hub.prefab", root);
    return writer;
  }
};

class HubSceneTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    ResetPipeline();
    Lumeth::Rendering::RegisterPipelineTypes();
    engine::Application::State().isPlaying = true;
    engine::Screen::SetResolution(1920, 1080);
    engine::ui::Stage::SetScreenSize(1920, 1080);
    auto* data = engine::Object::New<engine::ScriptableRendererData>();
    data->rendererFeatures = {engine::Object::New<ZRender::ZRenderFeature>(),
                              engine::Object::New<Lumeth::Rendering::GlobalAdditionFeature>(),
                              engine::Object::New<UIBlitObject>()};
    auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
    asset->rendererDataList = {data};
    engine::RenderPipeline::Install(asset);
  }
  void TearDown() override {
    ResetPipeline();
    BundleTest::TearDown();
  }
  static void ResetPipeline() {
    PrefabLoader::Reset();
    morvane::test::ResetPipelineState();
    engine::RenderSettings::ResetForTests();
    engine::Application::State().isPlaying = true;
  }

  // Loads the scene's bundle by key, instantiates its template and makes the stage camera.
  // The frames of the load have run; the next Player::Frame is the scene's first full frame.
  engine::GameObject* Load(HubScene& scene) {
    content.AddBundle("scene/hub", scene.Finish());
    PutLocal("scene/hub");
    Publish();
    engine::GameObject* templ = nullptr;
    bool answered = false;
    PrefabLoader::LoadWithKey("scene/hub", [&](engine::GameObject* go, const std::string&) {
      templ = go;
      answered = true;
    });
    if (!StepFramesUntil([&] { return answered; }) || !templ) return nullptr;
    instance = engine::Instantiate(templ);
    main = engine::Camera::main();
    stage = engine::ui::StageCamera::CheckMainCamera();
    stage->transform()->setPosition({0, 0, -10});
    return instance;
  }

  // The loaded volume's profile component of type T.
  template <class T>
  T* Profiled() const {
    for (engine::Volume* v : engine::Volume::All())
      if (engine::VolumeProfile* p = v->profile.get())
        if (T* c = p->TryGet<T>()) return c;
    return nullptr;
  }

  static std::vector<std::string> Passes(const engine::Camera* c) {
    std::vector<std::string> out;
    for (const auto* p : engine::FrameRecord::Last().PassesFor(c)) out.push_back(std::to_string(p->event) + " " + p->name);
    return out;
  }
  // A vector or colour value as a vector; nullopt for anything else or nothing.
  static std::optional<engine::Vector4> AsVector(const engine::ShaderValue* v) {
    if (!v) return std::nullopt;
    if (const auto* x = std::get_if<engine::Vector4>(v)) return *x;
    if (const auto* c = std::get_if<engine::Color>(v)) return engine::Vector4{c->r, c->g, c->b, c->a};
    return std::nullopt;
  }
  static void ExpectNear(const std::optional<engine::Vector4>& got, const engine::Vector4& want, const std::string& what) {
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(got->x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got->y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got->z, want.z, 1e-4f) << what;
    EXPECT_NEAR(got->w, want.w, 1e-4f) << what;
  }

  engine::GameObject* instance = nullptr;
  engine::Camera* main = nullptr;
  engine::ui::StageCamera* stage = nullptr;
};

}  // namespace morvane::test
