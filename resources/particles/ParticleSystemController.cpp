/*
 * Ties an effect's particle systems to the shared budget manager. Awake collects the systems and
 * the renderer, and OnEnable and Start register the effect and pause the systems. Update then
 * refreshes visibility before the priority that depends on it, and the manager's LateUpdate reads
 * that priority and calls Simulate. _lastSimulatedTime links the two sides: the wait since it
 * raises the priority and also sets the length of the next step for effects that are not forced.
 */
#include "resources/particles/ParticleSystemController.h"

#include <cmath>
#include <limits>

#include "engine/content/ContentTypes.h"
#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "resources/particles/ParticleSimulationBudgetManager.h"

namespace {
// Runs the registration during static initialization, before anything has to call RegisterType
// itself.
const bool registered = (ParticleSystemController::RegisterType(), true);
}  // namespace

void ParticleSystemController::RegisterType() {
  (void)registered;
  // The two registries are checked separately, so a repeated call adds only the entry that is not
  // there yet.
  if (!engine::TypeRegistry::Find("ParticleSystemController")) {
    engine::TypeBuilder<ParticleSystemController, engine::Behaviour>("ParticleSystemController", "Behaviour")
        .Property("_priorityPreset", "ParticlePriorityPreset",
                  [](const ParticleSystemController& c) { return nlohmann::json(static_cast<int>(c._priorityPreset)); },
                  [](ParticleSystemController& c, const nlohmann::json& j) {
                    c._priorityPreset = static_cast<ParticlePriorityPreset>(engine::JsonToInteger(j, 0, 2));
                  })
        .Field("_basePriority", &ParticleSystemController::_basePriority)
        .Field("_distanceFactor", &ParticleSystemController::_distanceFactor)
        .Field("TimeScale", &ParticleSystemController::TimeScale);
  }
  if (!engine::content::ContentTypes::Find("ParticleSystemController"))
    engine::content::RegisterRegistryComponent<ParticleSystemController>("ParticleSystemController");
}

void ParticleSystemController::Awake() {
  _ps.clear();
  for (auto* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) _ps.emplace_back(ps);
  _renderer = gameObject()->GetComponent<engine::Renderer>();
}

// Called from both OnEnable and Start; the manager ignores an effect it already holds, so the
// second call only pauses the systems again.
void ParticleSystemController::RegisterAndPause() {
  // Scenes are expected to carry a manager; one is made when they do not, so the effect is
  // still advanced.
  ParticleSimulationBudgetManager* manager = ParticleSimulationBudgetManager::CreateInstanceIfNeeded();
  if (manager) manager->RegisterSystem(this);
  for (auto& h : _ps)
    if (auto* ps = h.get()) ps->Pause(true);
}

void ParticleSystemController::OnEnable() {
  // Starts the clock afresh, so time spent disabled is not made up in one large step.
  _lastSimulatedTime = engine::Time::time();
  RegisterAndPause();
}

void ParticleSystemController::Start() { RegisterAndPause(); }

void ParticleSystemController::OnDisable() {
  // Uses Instance rather than CreateInstanceIfNeeded, so switching an effect off never makes a new
  // manager.
  if (auto* manager = ParticleSimulationBudgetManager::Instance()) manager->UnregisterSystem(this);
}

void ParticleSystemController::OnDestroy() {
  if (auto* manager = ParticleSimulationBudgetManager::Instance()) manager->UnregisterSystem(this);
}

void ParticleSystemController::Update() {
  UpdateVisibility();
  CalculatePriority();
}

void ParticleSystemController::UpdateVisibility() {
  // With no live renderer and IsGone false, _isVisible keeps its last value, which starts as
  // false.
  if (auto* r = _renderer.get()) _isVisible = r->isVisible();
  else if (_renderer.IsGone()) _isVisible = false;
}

float ParticleSystemController::RequiredSimulationTime() const { return engine::Time::time() - _lastSimulatedTime; }

void ParticleSystemController::SetPriority(int lv) {
  _priorityPreset = lv == 0 ? ParticlePriorityPreset::ForceUpdate
                            : lv == 1 ? ParticlePriorityPreset::High : ParticlePriorityPreset::Normal;
}

void ParticleSystemController::CalculatePriority() {
  if (_priorityPreset == ParticlePriorityPreset::ForceUpdate) {
    CalculatedPriority = std::numeric_limits<float>::max();
    return;
  }
  // The added 1 makes the weight start at 0 for an effect advanced at this very moment.
  const float w = std::log(engine::Time::time() - _lastSimulatedTime + 1.0f);
  const float p = _priorityPreset == ParticlePriorityPreset::High ? 2.0f : 1.0f;
  // Without a main camera the distance does not reduce the bonus.
  float d = 1.0f;
  if (engine::Camera* cam = engine::Camera::main()) {
    const engine::Vector3 delta = transform()->position() - cam->transform()->position();
    const float s = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
    d = 1.0f / (0.1f * s + 1.0f);
  }
  float priority = _basePriority + (w * p) * (d * _distanceFactor);
  if (!_isVisible) priority *= 0.3f;
  CalculatedPriority = priority;
}

void ParticleSystemController::Simulate(float deltaTime) {
  // Written as a negation so that NaN is refused too; _lastSimulatedTime stays put, so the pending
  // time is kept.
  if (!(deltaTime > 0.0f)) return;
  for (auto& h : _ps)
    if (auto* ps = h.get()) ps->Simulate(TimeScale * deltaTime, false, false, false);
  _lastSimulatedTime = engine::Time::time();
}
