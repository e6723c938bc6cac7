#pragma once
// Advances the registered effects after each frame's updates: the forced ones first, then the
// others by priority until the frame's budget is used up. The stopwatch starts before the forced
// ones, so they eat into the same budget; the first of the others is always advanced once the
// forced ones left any budget, and the budget is tested after each advance.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Camera.h"

class ParticleSystemController;

class ParticleSimulationBudgetManager : public engine::Behaviour {
 public:
  float MaxFrameBudgetMS = 2.5f;
  std::vector<engine::Handle<ParticleSystemController>> _managedSystems;
  engine::Handle<engine::Camera> _mainCamera;
  int UpdatedNormalParticles = 0;

  static ParticleSimulationBudgetManager* Instance();
  engine::Camera* MainCamera() const { return _mainCamera.get(); }
  void RegisterSystem(ParticleSystemController* controller);
  void UnregisterSystem(ParticleSystemController* controller);
  // The manager, made on a new object "ParticleSimulationBudgetManager" when there is none.
  static ParticleSimulationBudgetManager* CreateInstanceIfNeeded();

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Tests: forget the instance.
  static void ResetForTests();
};
