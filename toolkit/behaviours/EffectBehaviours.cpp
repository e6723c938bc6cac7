/*
 * Controls how effect objects play: delays their start, scales their speed, frees them from the
 * game's time scale, draws a line through past positions, sets their draw order and reports when
 * they have finished. Several behaviours collect components below their own object into handles
 * and test each handle before use, since its object may be gone by then. Delay and
 * ParticleRecycleBehaviour are linked through isPlay: an effect does not count as finished until
 * its live Delays have revealed their children. The types register during static initialisation,
 * and the same function can be called again later.
 */
#include "toolkit/behaviours/EffectBehaviours.h"

#include <algorithm>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Time.h"
#include "engine/graphics/Material.h"
#include "engine/particles/ParticleSystemModules.h"
#include "toolkit/behaviours/HeldFunction.h"

namespace Game {

namespace {
// Bundles may carry the family before any script binding is opened.
const bool registered = (RegisterEffectBehaviourTypes(), true);
}  // namespace

namespace {

// Gathers the T components of c's object and the objects below it as handles, so that later loops
// can tell when one has been destroyed. includeInactive also takes those on inactive objects.
template <class T>
std::vector<engine::Handle<T>> Take(const engine::Component& c, bool includeInactive) {
  std::vector<engine::Handle<T>> out;
  for (T* t : c.GetComponentsInChildren<T>(includeInactive)) out.emplace_back(t);
  return out;
}

}  // namespace

// Runs three tests in turn, and a single busy member is enough for false. Each live non-looping
// particle system must be stopped or have speed 0, each animator with a controller must have
// played its state once, and each live Delay must have revealed. If there are live systems and all
// of them loop, the answer is false whatever the animators and delays say. With no live members at
// all it is true.
bool ParticleRecycleBehaviour::IsFinished() const {
  bool anyLive = false, anyNonLooping = false;
  for (const auto& h : _particleSystems) {
    engine::ParticleSystem* ps = h.get();
    if (!ps) continue;
    anyLive = true;
    // A looping system is passed over, so it does not hold up an effect whose non-looping systems
    // have stopped.
    if (ps->modules().main.loop) continue;
    anyNonLooping = true;
    // At speed 0 a system makes no progress towards its stop and would hold the effect open, so it
    // counts as done.
    if (!ps->isStopped() && ps->modules().main.simulationSpeed != 0) return false;
  }
  if (anyLive && !anyNonLooping) return false;
  for (const auto& h : _animators) {
    engine::Animator* a = h.get();
    if (!a || !a->runtimeAnimatorController) continue;
    // The whole part of normalizedTime counts completed passes: 0.8 is still in the first pass,
    // while 1.3 counts as finished even if the state loops.
    if (a->GetCurrentAnimatorStateInfo(0).normalizedTime < 1) return false;
  }
  for (const auto& h : _delays) {
    if (Delay* d = h.get(); d && !d->isPlay) return false;
  }
  return true;
}

// Inactive objects are included because a Delay may already have switched its children off; their
// systems and animators would otherwise be missing from the test.
void ParticleRecycleBehaviour::Start() {
  _particleSystems = Take<engine::ParticleSystem>(*this, true);
  _animators = Take<engine::Animator>(*this, true);
  _delays = Take<Delay>(*this, true);
}

void ParticleRecycleBehaviour::Update() {
  if (IsFinished()) CallHeld(callback);
}

void ParticleRecycleBehaviour::OnDestroy() { callback = {}; }

// The systems' own speeds are read once, before the first write, and each later value multiplies
// those. A system that starts at 1.5 gets 3 for value 2 and then 0.75 for value 0.5; reading the
// speed again each time would give 1.5 instead.
void ParticleSpeedBehaviour::SetSpeed(float value) {
  speed = value;
  if (!particlesTaken_) {
    particlesTaken_ = true;
    _particles = Take<engine::ParticleSystem>(*this, true);
    _particlesSpeeds.clear();
    // Both lists share one index, so a missing system still takes a slot, filled with 1.
    for (const auto& h : _particles) _particlesSpeeds.push_back(h ? h->modules().main.simulationSpeed : 1.0f);
  }
  if (!animatorsTaken_) {
    animatorsTaken_ = true;
    _animators = Take<engine::Animator>(*this, true);
  }
  for (std::size_t i = 0; i < _particles.size() && i < _particlesSpeeds.size(); ++i)
    if (engine::ParticleSystem* ps = _particles[i].get()) ps->edit().main.simulationSpeed = _particlesSpeeds[i] * value;
  // Animators take value itself as their speed; no speed of their own is recorded.
  for (const auto& h : _animators)
    if (engine::Animator* a = h.get()) a->speed = value;
}

// Applies the stored speed without a script call, and takes the collections if no earlier SetSpeed
// has done so.
void ParticleSpeedBehaviour::OnEnable() { SetSpeed(speed); }

// Fills the lists only once. Whichever of OnEnable and OnDisable comes first decides
// includeInactive for good; later calls return at the flag.
void ParticleUnScaleTimeBehaviour::Take(bool includeInactive) {
  if (taken_) return;
  taken_ = true;
  // The Game:: prefix is needed because inside the class the name Take finds this method, which
  // hides the free template.
  particles = Game::Take<engine::ParticleSystem>(*this, includeInactive);
  animators = Game::Take<engine::Animator>(*this, includeInactive);
}

void ParticleUnScaleTimeBehaviour::OnEnable() {
  isPlay = true;
  Take(true);
  // Trail times are recorded with the first collection only: read again at a later enable they
  // would already be scaled, and shrink with every cycle.
  if (!trailsTaken_) {
    trailsTaken_ = true;
    trailRenderers = Game::Take<engine::TrailRenderer>(*this, true);
    trailRendererTimes.clear();
    // A trail that is gone records 0, so that times and renderers stay paired by index for Update.
    for (const auto& h : trailRenderers) trailRendererTimes.push_back(h ? h->time : 0.0f);
  }
  for (const auto& h : particles)
    if (engine::ParticleSystem* ps = h.get()) ps->edit().main.useUnscaledTime = true;
  for (const auto& h : animators)
    if (engine::Animator* a = h.get()) {
      a->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
      // Keeps the animator advancing while its renderers are out of view.
      a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    }
}

// Puts every live member on scaled time, whatever mode it had before it was enabled.
void ParticleUnScaleTimeBehaviour::OnDisable() {
  isPlay = false;
  Take(false);
  for (const auto& h : particles)
    if (engine::ParticleSystem* ps = h.get()) ps->edit().main.useUnscaledTime = false;
  for (const auto& h : animators)
    if (engine::Animator* a = h.get()) a->updateMode = engine::AnimatorUpdateMode::Normal;
}

// Trails are matched to the time scale by changing their length. At timeScale 0.5 a recorded time
// of 2 becomes 1, which again lasts 2 real seconds. The product starts from the recorded time each
// frame, so it does not compound, and the floor of 0.01 keeps a trail time above 0 when the game
// is paused at scale 0.
void ParticleUnScaleTimeBehaviour::Update() {
  if (!isPlay) return;
  const float scale = engine::Time::timeScale();
  for (std::size_t i = 0; i < trailRenderers.size() && i < trailRendererTimes.size(); ++i)
    if (engine::TrailRenderer* t = trailRenderers[i].get()) t->time = std::max(0.01f, trailRendererTimes[i] * scale);
}

// Points already stored in pos are drawn from the first Update on, before a new sample is taken.
void ParticleLineRenderBehaviour::Awake() {
  path = pos;
  line = GetComponent<engine::LineRenderer>();
}

void ParticleLineRenderBehaviour::Update() {
  time += engine::Time::deltaTime();
  if (time > drawTime) {
    // The oldest point is dropped only when the list is already longer than posNum, and a new one
    // is then added, so the length settles at posNum + 1: 21 points for the default 20.
    if (static_cast<int>(path.size()) > posNum && !pos.empty()) pos.erase(pos.begin());
    pos.push_back(transform()->position());
    path = pos;
    // Starting again from 0 drops the excess over drawTime, so samples lie at least drawTime apart
    // and at most one is taken per frame.
    time = 0;
  }
  engine::LineRenderer* l = line.get();
  if (!path.empty() && l) {
    l->setPositionCount(static_cast<int>(path.size()));
    l->SetPositions(path);
  }
}

// Without the clearing, the next enable would join the old positions to the new place with a long
// line.
void ParticleLineRenderBehaviour::OnDisable() {
  pos.clear();
  path.clear();
  if (engine::LineRenderer* l = line.get()) l->setPositionCount(0);
}

// Keeps a renderer that is already set and otherwise looks on the own object; the result can be
// null, which both callers check.
engine::Renderer* ParticleMeshOrder::TakeRenderer() {
  if (!meshRenderer) meshRenderer = GetComponent<engine::Renderer>();
  return meshRenderer.get();
}

void ParticleMeshOrder::OnEnable() {
  engine::Renderer* r = TakeRenderer();
  if (!r) return;
  r->setSortingOrder(OrderInLayer);
  // The queue is written to the renderer's own material, so that other objects sharing the
  // material keep theirs. BaseQueue 3000 with a QueueOffset of 5 gives 3005.
  if (r->sharedMaterial())
    if (engine::Material* own = r->material()) own->setRenderQueue(BaseQueue + QueueOffset);
}

void ParticleMeshOrder::OnDisable() {
  engine::Renderer* r = TakeRenderer();
  if (!r) return;
  // Read back before the reset, so that an order set from elsewhere in the meantime returns at the
  // next enable.
  OrderInLayer = r->sortingOrder();
  r->setSortingOrder(0);
}

// Adds delay to the start delay of the systems on active objects here and below. Since it adds
// rather than sets, it belongs in Start, which runs once.
void ParticleSystemDelay::Start() {
  for (engine::ParticleSystem* ps : GetComponentsInChildren<engine::ParticleSystem>(false)) {
    engine::MinMaxCurve& startDelay = ps->edit().main.startDelay;
    startDelay.constantMax += delay;
    // constantMax also serves as the single value of a plain constant. With two constants both
    // ends move: 0.5 to 1 with a delay of 2 becomes 2.5 to 3, and the spread stays the same.
    if (startDelay.mode == engine::ParticleSystemCurveMode::TwoConstants) startDelay.constantMin += delay;
  }
}

// Takes direct children only, as deactivating them also hides what lies below. This has to happen
// before OnEnable, which switches off what is collected here.
void Delay::Awake() {
  animator = GetComponent<engine::Animator>();
  for (engine::Transform* child : transform()->children()) Children.emplace_back(child->gameObject());
}

// Each enable hides everything and starts the wait afresh, while isPlay stays true from an earlier
// reveal.
void Delay::OnEnable() {
  lastTime = engine::Time::time();
  wait = true;
  for (const auto& h : Children)
    if (engine::GameObject* go = h.get()) go->SetActive(false);
  if (engine::Animator* a = animator.get()) a->setEnabled(false);
}

void Delay::Update() {
  if (!wait) return;
  // Speed shortens the wait: a delayTime of 1 at speed 2 reveals after 0.5 seconds. At speed 0 a
  // positive delayTime becomes infinite, and the children stay hidden.
  if (!(engine::Time::time() > lastTime + delayTime / speed)) return;
  wait = false;
  isPlay = true;
  for (const auto& h : Children)
    if (engine::GameObject* go = h.get()) go->SetActive(true);
  if (engine::Animator* a = animator.get()) a->setEnabled(true);
}

// Both limits count from the same start, so with the defaults the target shows after 1 second,
// hides after 1.5 and is visible for about 0.5. The clock is not reset here, so this happens once.
void DelayShowAndHide::Update() {
  currTime += engine::Time::deltaTime();
  if (wait && currTime > delayTime) {
    isPlay = true;
    wait = false;
    if (engine::GameObject* go = target.get()) go->SetActive(true);
  }
  // Checked right after the reveal: one long frame that passes both limits shows and hides the
  // target in the same call.
  if (isPlay && currTime > destroyTime) {
    isPlay = false;
    if (engine::GameObject* go = target.get()) go->SetActive(false);
  }
}

void RegisterEffectBehaviourTypes() {
  (void)registered;
  using engine::TypeBuilder;
  // The first type stands for the whole family, and both registries must know it before the rest
  // is skipped. This lets static initialisation and the script binding both call the function.
  if (engine::TypeRegistry::Find("ParticleRecycleBehaviour") && engine::content::ContentTypes::Find("ParticleRecycleBehaviour")) return;
  TypeBuilder<ParticleRecycleBehaviour, engine::Behaviour>("ParticleRecycleBehaviour", "Behaviour")
      .Field("_particleSystems", &ParticleRecycleBehaviour::_particleSystems, "ParticleSystem[]")
      .Field("_animators", &ParticleRecycleBehaviour::_animators, "Animator[]")
      .Field("_delays", &ParticleRecycleBehaviour::_delays, "Delay[]")
      .Register();
  engine::content::RegisterRegistryComponent<ParticleRecycleBehaviour>("ParticleRecycleBehaviour");
  TypeBuilder<ParticleSpeedBehaviour, engine::Behaviour>("ParticleSpeedBehaviour", "Behaviour")
      .Field("_particles", &ParticleSpeedBehaviour::_particles, "ParticleSystem[]")
      .Field("_particlesSpeeds", &ParticleSpeedBehaviour::_particlesSpeeds, "float[]")
      .Field("_animators", &ParticleSpeedBehaviour::_animators, "Animator[]")
      .Field("speed", &ParticleSpeedBehaviour::speed)
      .Register();
  engine::content::RegisterRegistryComponent<ParticleSpeedBehaviour>("ParticleSpeedBehaviour");
  TypeBuilder<ParticleUnScaleTimeBehaviour, engine::Behaviour>("ParticleUnScaleTimeBehaviour", "Behaviour")
      .Field("particles", &ParticleUnScaleTimeBehaviour::particles, "ParticleSystem[]")
      .Field("animators", &ParticleUnScaleTimeBehaviour::animators, "Animator[]")
      .Field("trailRenderers", &ParticleUnScaleTimeBehaviour::trailRenderers, "TrailRenderer[]")
      .Field("trailRendererTimes", &ParticleUnScaleTimeBehaviour::trailRendererTimes, "float[]")
      .Field("isPlay", &ParticleUnScaleTimeBehaviour::isPlay)
      .Register();
  engine::content::RegisterRegistryComponent<ParticleUnScaleTimeBehaviour>("ParticleUnScaleTimeBehaviour");
  TypeBuilder<ParticleLineRenderBehaviour, engine::Behaviour>("ParticleLineRenderBehaviour", "Behaviour")
      .Field("drawTime", &ParticleLineRenderBehaviour::drawTime)
      .Field("posNum", &ParticleLineRenderBehaviour::posNum)
      .Field("pos", &ParticleLineRenderBehaviour::pos, "Vector3[]")
      .Field("path", &ParticleLineRenderBehaviour::path, "Vector3[]")
      .Field("line", &ParticleLineRenderBehaviour::line, "LineRenderer")
      .Field("time", &ParticleLineRenderBehaviour::time)
      .Register();
  engine::content::RegisterRegistryComponent<ParticleLineRenderBehaviour>("ParticleLineRenderBehaviour");
  TypeBuilder<ParticleMeshOrder, engine::Behaviour>("ParticleMeshOrder", "Behaviour")
      .Field("OrderInLayer", &ParticleMeshOrder::OrderInLayer)
      .Field("BaseQueue", &ParticleMeshOrder::BaseQueue)
      .Field("QueueOffset", &ParticleMeshOrder::QueueOffset)
      .Field("meshRenderer", &ParticleMeshOrder::meshRenderer, "Renderer")
      .Register();
  engine::content::RegisterRegistryComponent<ParticleMeshOrder>("ParticleMeshOrder");
  TypeBuilder<ParticleSystemDelay, engine::Behaviour>("ParticleSystemDelay", "Behaviour")
      .Field("delay", &ParticleSystemDelay::delay)
      .Register();
  engine::content::RegisterRegistryComponent<ParticleSystemDelay>("ParticleSystemDelay");
  TypeBuilder<Delay, engine::Behaviour>("Delay", "Behaviour")
      .Field("delayTime", &Delay::delayTime)
      .Field("speed", &Delay::speed)
      .Field("Children", &Delay::Children, "GameObject[]")
      .Field("animator", &Delay::animator, "Animator")
      .Field("lastTime", &Delay::lastTime)
      .Field("wait", &Delay::wait)
      .Field("isPlay", &Delay::isPlay)
      .Register();
  engine::content::RegisterRegistryComponent<Delay>("Delay");
  TypeBuilder<DelayShowAndHide, engine::Behaviour>("DelayShowAndHide", "Behaviour")
      .Field("delayTime", &DelayShowAndHide::delayTime)
      .Field("destroyTime", &DelayShowAndHide::destroyTime)
      .Field("target", &DelayShowAndHide::target, "GameObject")
      .Field("isPlay", &DelayShowAndHide::isPlay)
      .Field("wait", &DelayShowAndHide::wait)
      .Field("currTime", &DelayShowAndHide::currTime)
      .Register();
  engine::content::RegisterRegistryComponent<DelayShowAndHide>("DelayShowAndHide");
}

}  // namespace Game
