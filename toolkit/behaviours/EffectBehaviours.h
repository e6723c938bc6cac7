#pragma once
// Behaviours on effect objects (particle systems, animators, trails) that decide when an effect
// shows, how fast it plays and when it has finished. Collections are taken once, as handles: a
// member destroyed since counts as absent. An unset editor reference skips its step only.
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/graphics/LineRenderer.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/lua/LuaState.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"

namespace Game {

class Delay;

class ParticleRecycleBehaviour : public engine::Behaviour {
 public:
  std::vector<engine::Handle<engine::ParticleSystem>> _particleSystems;
  std::vector<engine::Handle<engine::Animator>> _animators;
  std::vector<engine::Handle<Delay>> _delays;
  // Called with no arguments in every frame in which the effect counts as finished.
  engine::lua::LuaFunction callback;

  // Whether the effect counts as finished now.
  bool IsFinished() const;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

class ParticleSpeedBehaviour : public engine::Behaviour {
 public:
  std::vector<engine::Handle<engine::ParticleSystem>> _particles;
  std::vector<float> _particlesSpeeds;
  std::vector<engine::Handle<engine::Animator>> _animators;
  float speed = 1;

  // Plays the effect at `value` times its own speed (the speeds the systems had the first time).
  void SetSpeed(float value);
  void OnEnable() override;

 private:
  bool particlesTaken_ = false;
  bool animatorsTaken_ = false;
};

class ParticleUnScaleTimeBehaviour : public engine::Behaviour {
 public:
  std::vector<engine::Handle<engine::ParticleSystem>> particles;
  std::vector<engine::Handle<engine::Animator>> animators;
  std::vector<engine::Handle<engine::TrailRenderer>> trailRenderers;
  std::vector<float> trailRendererTimes;
  bool isPlay = false;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Take(bool includeInactive);
  bool taken_ = false;
  bool trailsTaken_ = false;
};

class ParticleLineRenderBehaviour : public engine::Behaviour {
 public:
  float drawTime = 0.03f;
  int posNum = 20;
  std::vector<engine::Vector3> pos;
  std::vector<engine::Vector3> path;
  engine::Handle<engine::LineRenderer> line;
  float time = 0;

  void Awake() override;
  void Update() override;
  void OnDisable() override;
};

class ParticleMeshOrder : public engine::Behaviour {
 public:
  int OrderInLayer = 0;
  int BaseQueue = 3000;
  int QueueOffset = 0;
  engine::Handle<engine::Renderer> meshRenderer;

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Renderer* TakeRenderer();
};

class ParticleSystemDelay : public engine::Behaviour {
 public:
  float delay = 0;
  void Start() override;
};

class Delay : public engine::Behaviour {
 public:
  float delayTime = 1;
  float speed = 1;
  std::vector<engine::Handle<engine::GameObject>> Children;
  engine::Handle<engine::Animator> animator;
  float lastTime = 0;
  bool wait = false;
  bool isPlay = false;  // set at the first reveal, never cleared

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

class DelayShowAndHide : public engine::Behaviour {
 public:
  float delayTime = 1;
  float destroyTime = 1.5f;
  engine::Handle<engine::GameObject> target;
  bool isPlay = false;
  bool wait = true;
  float currTime = 0;

  void Update() override;
};

void RegisterEffectBehaviourTypes();

}  // namespace Game
