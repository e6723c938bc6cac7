#pragma once
// The one long-lived engine behaviour that drives the framework. It sits on an object of the
// first scene, survives every later scene load and is the only place where the framework's
// per-frame services are ticked, in this order: the scene manager's update, the module host's
// update with the unscaled frame time, the update-step machine and the wait-until table; after
// the frame's updates the scene manager's and the module host's late updates. The first
// instance wins; a later one destroys its object at creation and does nothing.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/core/DebugSetting.h"

class ZFRuntime : public engine::Behaviour {
 public:
  static constexpr int32_t SceneMeshSlots = 4096;
  static constexpr int32_t TextureSlots = 8192;

  // The live runtime, or null.
  static ZFRuntime* Instance();
  // Tests: forgets the instance and every hook.
  static void ResetForTests();

  DebugSetting setting;

  // Starts the remote debug console when the setting allows it and this is not a channel
  // build: each call adds another console behaviour, pointed at this runtime's setting.
  void StartDebug();

  // Every change of the engine's active scene: a new cache generation, the pack caches purged
  // two generations back, and the oldest per-scene cache unloaded once three are in use.
  static void OnEngineSceneChanged();
  // Every scene switch of the framework's scene manager.
  static void OnFrameworkSceneChanged();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  bool IsInstance() const { return Instance() == this; }
};
