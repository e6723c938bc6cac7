#pragma once
// An effect that does not simulate on its own: its particle systems stay paused and the scene's
// ParticleSimulationBudgetManager advances them after each frame's updates, by priority and
// within a time budget. An effect that is skipped loses nothing: its next advance covers all
// the time it missed.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Renderer.h"
#include "engine/particles/ParticleSystem.h"
#include "resources/particles/ParticlePriorityPreset.h"

class ParticleSystemController : public engine::Behaviour {
 public:
  ParticlePriorityPreset _priorityPreset = ParticlePriorityPreset::Normal;
  float _basePriority = 1.0f;
  float _distanceFactor = 1.0f;
  std::vector<engine::Handle<engine::ParticleSystem>> _ps;
  engine::Handle<engine::Renderer> _renderer;
  float _lastSimulatedTime = 0.0f;
  bool _isVisible = false;
  float TimeScale = 1.0f;
  float CalculatedPriority = 0.0f;

  // Advances every system by TimeScale x deltaTime (nothing for deltaTime <= 0).
  void Simulate(float deltaTime);
  float RequiredSimulationTime() const;
  ParticlePriorityPreset PriorityPreset() const { return _priorityPreset; }
  ParticlePriorityPreset CurrentPreset() const { return _priorityPreset; }
  // 0 forced, 1 high, anything else normal.
  void SetPriority(int lv);
  void UpdateVisibility();
  void CalculatePriority();

  // The fields a scene's author sets, in the type registry and as a bundle component type.
  static void RegisterType();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void RegisterAndPause();
};
