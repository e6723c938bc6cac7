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

// The runtime's calls into the parts that this build does not hold yet: the pack caches, the
// framework scene manager, the render module and the debug console. Each entry is installed by
// its owner; an empty entry is skipped. The parts that exist (the download module, the per-scene
// asset caches, the script client, the settings) are called directly.
struct ZFRuntimeHooks {
  // Pack caches.
  std::function<void()> packManagerInitial;                 // PackManager.Initial()
  std::function<void(int32_t slots)> sceneMeshInitial;      // a new MeshPack as PackManager.sceneMesh, Initial(slots)
  std::function<void(int32_t slots)> texPackInitial;        // TexPack.Initial(slots)
  std::function<void()> raiseCacheId;                       // PackManager.CacheID += 1
  std::function<void(int32_t generations)> packManagerClear;  // PackManager.Clear(generations)
  // Framework scene manager.
  std::function<void()> sceneManagerReg;         // ZSceneMgr.Reg()
  std::function<void()> sceneManagerUpdate;      // ZSceneMgr.Update()
  std::function<void()> sceneManagerLateUpdate;  // ZSceneMgr.LateUpdate()
  // Stores the handler as ZSceneMgr.activeSceneChanged (old and new scene are not used).
  std::function<void(std::function<void()> handler)> setFrameworkSceneChanged;
  // Framework modules.
  std::function<void()> addRenderModule;  // ZFBase::AddModule<ZRenderModule>()
  // Adds a DebugRuntime behaviour to the object and gives it the setting.
  std::function<void(engine::GameObject* host, const DebugSetting& setting)> addDebugRuntime;
};

class ZFRuntime : public engine::Behaviour {
 public:
  static constexpr int32_t SceneMeshSlots = 4096;
  static constexpr int32_t TextureSlots = 8192;

  // The live runtime, or null.
  static ZFRuntime* Instance();
  static ZFRuntimeHooks& Hooks();
  // Tests: forgets the instance and every hook.
  static void ResetForTests();

  DebugSetting setting;

  // Starts the remote debug console when the setting allows it and this is not a channel
  // build. Each call adds another console behaviour.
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
