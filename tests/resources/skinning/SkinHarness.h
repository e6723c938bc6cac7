#pragma once
// Stands in for the scene renderer's render module in skinning tests: a framework module whose
// update resets the bone buffer's rows, driven each frame (before every other behaviour) the way
// the framework runtime drives its modules, and a render hook that applies the buffer before the
// frame's draws.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderThread.h"
#include "framework/core/ZFBase.h"
#include "resources/skinning/BoneBuffer.h"
#include "resources/skinning/TextureUpdater.h"

namespace morvane::test {

class BoneResetModule : public Framework::ZFBase {
 protected:
  void Update(float) override { Animation::BoneBuffer::Instance()->Reset(); }
};

class ModuleDriver : public engine::Behaviour {
 public:
  int ExecutionOrder() const override { return -100000; }
  void Update() override { Framework::ZFBase::UpdateAll(engine::Time::unscaledDeltaTime()); }
  void LateUpdate() override { Framework::ZFBase::LateUpdateAll(); }
};

struct SkinHarness {
  int hook = 0;
  void Install() {
    Framework::ZFBase::AddModule<BoneResetModule>();
    auto* driver = engine::GameObject::Create("runtime");
    engine::GameObject::DontDestroyOnLoad(driver);
    driver->AddComponent<ModuleDriver>();
    hook = engine::Player::AddRenderHook([] { Animation::BoneBuffer::Instance()->Apply(); });
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->setTag(engine::Camera::MainCameraTag);
    cam->AddComponent<engine::Camera>();
  }
  static void Uninstall() {
    engine::RenderThread::SetEventHookForTests(nullptr);
    engine::Player::Reset();
    Framework::ZFBase::ResetForTests();
    engine::Camera::ResetForTests();
    Animation::BoneBuffer::ResetForTests();
    Animation::TextureUpdater::ResetForTests();
  }
};

}  // namespace morvane::test
