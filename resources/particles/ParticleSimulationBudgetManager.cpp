/*
 * Keeps the list of registered effects and advances them from LateUpdate. Each pass splits the
 * live entries into forced and other effects, orders the others by the CalculatedPriority they
 * worked out in their own Update, and calls Simulate on them one after another while a stopwatch
 * runs. The instance is a handle set in Awake and cleared in OnDestroy, so Instance returns null
 * before the first Awake and after the manager is gone.
 */
#include "resources/particles/ParticleSimulationBudgetManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Stopwatch.h"
#include "engine/core/Time.h"
#include "resources/particles/ParticleSystemController.h"

namespace {
engine::Handle<ParticleSimulationBudgetManager>& TheInstance() {
  static engine::Handle<ParticleSimulationBudgetManager> instance;
  return instance;
}
}  // namespace

ParticleSimulationBudgetManager* ParticleSimulationBudgetManager::Instance() { return TheInstance().get(); }

void ParticleSimulationBudgetManager::ResetForTests() { TheInstance() = nullptr; }

ParticleSimulationBudgetManager* ParticleSimulationBudgetManager::CreateInstanceIfNeeded() {
  if (auto* m = Instance()) return m;
  auto* go = engine::GameObject::Create("ParticleSimulationBudgetManager");
  go->AddComponent<ParticleSimulationBudgetManager>();
  // Returns what Awake stored rather than the component just added, so callers must allow for
  // null.
  return Instance();
}

void ParticleSimulationBudgetManager::Awake() {
  ParticleSimulationBudgetManager* current = Instance();
  // A second manager removes its whole object and leaves the first one, with its registered
  // effects, in place.
  if (current && current != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  TheInstance() = this;
  _mainCamera = engine::Camera::main();
}

void ParticleSimulationBudgetManager::OnDestroy() {
  // A duplicate being destroyed must not clear the handle of the manager that stays.
  if (Instance() == this) TheInstance() = nullptr;
}

void ParticleSimulationBudgetManager::RegisterSystem(ParticleSystemController* controller) {
  if (!controller) return;
  for (auto& h : _managedSystems)
    if (h.get() == controller) return;
  _managedSystems.emplace_back(controller);
}

void ParticleSimulationBudgetManager::UnregisterSystem(ParticleSystemController* controller) {
  // Handles whose effect is gone are swept out in the same pass.
  std::erase_if(_managedSystems, [controller](const engine::Handle<ParticleSystemController>& h) {
    return !h || h.get() == controller;
  });
}

void ParticleSimulationBudgetManager::LateUpdate() {
  // A manager made before the main camera existed takes it once there is one.
  if (!_mainCamera) _mainCamera = engine::Camera::main();
  if (!_mainCamera) return;
  std::vector<ParticleSystemController*> forced;
  std::vector<ParticleSystemController*> others;
  for (auto& h : _managedSystems) {
    ParticleSystemController* c = h.get();
    if (!c) continue;
    (c->_priorityPreset == ParticlePriorityPreset::ForceUpdate ? forced : others).push_back(c);
  }
  // Highest priority first; the stable sort keeps registration order between equal priorities.
  std::stable_sort(others.begin(), others.end(), [](const ParticleSystemController* a,
                                                    const ParticleSystemController* b) {
    return a->CalculatedPriority > b->CalculatedPriority;
  });
  engine::Stopwatch watch = engine::Stopwatch::StartNew();
  for (auto* c : forced) c->Simulate(engine::Time::unscaledDeltaTime());
  if (watch.ElapsedMilliseconds() >= MaxFrameBudgetMS) return;
  UpdatedNormalParticles = 0;
  for (auto* c : others) {
    // The step is the time since this effect's own last advance: last at 10.00 and now 10.05 gives
    // 0.05, however many frames lie between.
    c->Simulate(engine::Time::time() - c->_lastSimulatedTime);
    ++UpdatedNormalParticles;
    if (watch.ElapsedMilliseconds() >= MaxFrameBudgetMS) break;
  }
}
