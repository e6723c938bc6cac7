/*
 * Runs tweens: a shared list of Tweeners that a hidden behaviour advances once per frame. Start
 * adds a tweener to the list, Update calls Advance on each one present when the pass began, and
 * inactive ones are swept out at the end. Advance goes through target test, delay, start value,
 * easing and write, and hands over to Finish once the duration is reached. User callbacks run
 * guarded, so an exception is logged and does not break the pass.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::tween {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float PowIn(float t, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}
float PowOut(float t, int n) { return 1 - PowIn(1 - t, n); }
// Two half-size curves joined at 0.5. PowInOut(0.75, 2) takes PowIn(0.5, 2) = 0.25, halves it and
// returns 0.875.
float PowInOut(float t, int n) {
  return t < 0.5f ? PowIn(2 * t, n) / 2 : 1 - PowIn(-2 * t + 2, n) / 2;
}

// Four parabolas that meet at height 1. The second is centred on 1.5 / 2.75 with its low point at
// 0.75; at its edges, 0.5 / 2.75 away, the square term adds 0.25 and brings it back to 1.
float BounceOut(float t) {
  constexpr float n1 = 7.5625f;
  constexpr float d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

// Returns false when fn threw. Callers end the tween if the setter, getter or target test fails,
// while a failed update or completion callback is only logged.
template <class F>
bool Guarded(const char* what, F&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error(std::string("unknown exception in a tween ") + what);
  }
  return false;
}

// Advances the tweens once per frame of the player loop, after the other behaviours' updates.
class TweenDriver final : public Behaviour {
 public:
  int ExecutionOrder() const override { return 1'000'000; }
  void Update() override { Tween::Update(Time::deltaTime(), Time::unscaledDeltaTime()); }
};

struct State {
  std::vector<TweenerPtr> tweens;
  Handle<TweenDriver> driver;
  bool updating = false;
};

State& S() {
  static State s;
  return s;
}

// The object is kept across scene loads, so running tweens go on through a scene change.
void EnsureDriver() {
  auto& s = S();
  if (s.driver) return;
  auto* go = GameObject::Create("[Tween]");
  go->setHideFlags(HideFlags::HideAndDontSave);
  GameObject::DontDestroyOnLoad(go);
  s.driver = go->AddComponent<TweenDriver>();
}

float NonNegative(float v) { return v > 0 ? v : 0; }  // also turns NaN into 0

}  // namespace

// The ends are pinned to exactly 0 and 1, which curves such as ExpoIn would miss (2^-10 at t = 0),
// and NaN gives 0. In between, Back and Elastic leave the 0 to 1 range: BackOut at 0.5 is about
// 1.09.
float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::SineIn: return 1 - std::cos(t * kPi / 2);
    case Ease::SineOut: return std::sin(t * kPi / 2);
    case Ease::SineInOut: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::QuadIn: return PowIn(t, 2);
    case Ease::QuadOut: return PowOut(t, 2);
    case Ease::QuadInOut: return PowInOut(t, 2);
    case Ease::CubicIn: return PowIn(t, 3);
    case Ease::CubicOut: return PowOut(t, 3);
    case Ease::CubicInOut: return PowInOut(t, 3);
    case Ease::QuartIn: return PowIn(t, 4);
    case Ease::QuartOut: return PowOut(t, 4);
    case Ease::QuartInOut: return PowInOut(t, 4);
    case Ease::QuintIn: return PowIn(t, 5);
    case Ease::QuintOut: return PowOut(t, 5);
    case Ease::QuintInOut: return PowInOut(t, 5);
    case Ease::ExpoIn: return std::pow(2.0f, 10 * t - 10);
    case Ease::ExpoOut: return 1 - std::pow(2.0f, -10 * t);
    case Ease::ExpoInOut:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::CircIn: return 1 - std::sqrt(1 - t * t);
    case Ease::CircOut: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::CircInOut:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::ElasticIn: {
      constexpr float c4 = 2 * kPi / 3;
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    }
    case Ease::ElasticOut: {
      constexpr float c4 = 2 * kPi / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::ElasticInOut: {
      constexpr float c5 = 2 * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    }
    case Ease::BackIn: {
      constexpr float c1 = 1.70158f;
      return (c1 + 1) * t * t * t - c1 * t * t;
    }
    case Ease::BackOut: {
      constexpr float c1 = 1.70158f;
      float u = t - 1;
      return 1 + (c1 + 1) * u * u * u + c1 * u * u;
    }
    case Ease::BackInOut: {
      constexpr float c2 = 1.70158f * 1.525f;
      return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    }
    case Ease::BounceIn: return 1 - BounceOut(1 - t);
    case Ease::BounceOut: return BounceOut(t);
    case Ease::BounceInOut: return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enum's cases, which then acts as Linear.
  return t;
}

Tweener::Tweener(Spec spec)
    : start_(spec.start),
      end_(spec.end),
      value_(spec.start),
      dims_(std::clamp(spec.dims, 0, 4)),
      setter_(std::move(spec.setter)),
      getter_(std::move(spec.getter)),
      duration_(NonNegative(spec.duration)) {}

// Has an effect only until the tween starts, as Advance no longer looks at the delay after that.
Tweener& Tweener::SetDelay(float seconds) {
  delay_ = NonNegative(seconds);
  return *this;
}
// May change while the tween runs; Sequence relies on this to grow its driver with each appended
// part.
Tweener& Tweener::SetDuration(float seconds) {
  duration_ = NonNegative(seconds);
  return *this;
}
Tweener& Tweener::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tweener& Tweener::SetTarget(const void* target, std::function<bool()> alive) {
  target_ = target;
  alive_ = std::move(alive);
  return *this;
}
Tweener& Tweener::SetIgnoreTimeScale(bool ignore) {
  ignoreTimeScale_ = ignore;
  return *this;
}
Tweener& Tweener::OnUpdate(std::function<void(Tweener&)> callback) {
  onUpdate_ = std::move(callback);
  return *this;
}
Tweener& Tweener::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

float Tweener::normalizedTime() const {
  if (completed_) return 1;
  if (!started_) return 0;
  // A started tween of zero duration counts as fully done, which also avoids dividing by zero.
  return duration_ > 0 ? std::clamp(elapsed_ / duration_, 0.0f, 1.0f) : 1;
}

void Tweener::Write(const Values& v) {
  if (!setter_) return;
  // A setter that throws ends the tween, so the error is logged once and not on every frame.
  if (!Guarded("setter", [&] { setter_(v); })) killed_ = true;
}

// Writes the exact end value instead of an eased one. Setting elapsed_ to the full duration before
// the update callback lets a sequence's driver bring its parts to their ends.
void Tweener::Finish() {
  auto keep = shared_from_this();  // a callback may drop the last outside reference
  completed_ = true;
  elapsed_ = duration_;
  value_ = end_;
  Write(value_);
  if (onUpdate_ && !killed_) Guarded("update callback", [&] { onUpdate_(*this); });
  if (onComplete_ && !killed_) {
    // Moved out before the call, so it runs at most once and may itself set a new callback.
    auto callback = std::move(onComplete_);
    onComplete_ = nullptr;
    Guarded("completion callback", callback);
  }
}

// With complete, the end value is written and the callbacks run; without it the value stays where
// it is and no callback runs. Killing an inactive tween does nothing.
void Tweener::Kill(bool complete) {
  if (!active()) return;
  if (complete) {
    Finish();
  } else {
    killed_ = true;
  }
}

// Returns true while the tween still has time to run, delay included. It calls user code at
// several points, so the local reference keeps the object alive until it returns.
bool Tweener::Advance(float scaledDelta, float unscaledDelta) {
  if (!active()) return false;
  auto keep = shared_from_this();
  if (alive_) {
    bool alive = false;
    // A test that throws counts as a dead target. It comes before the getter and setter, so
    // neither touches a destroyed object.
    if (!Guarded("target test", [&] { alive = alive_(); }) || !alive) {
      killed_ = true;
      return false;
    }
  }
  float dt = NonNegative(ignoreTimeScale_ ? unscaledDelta : scaledDelta);
  if (!started_) {
    delayDone_ += dt;
    if (delayDone_ < delay_) return true;
    // Time beyond the delay counts toward the tween. With a delay of 0.5 and steps of 0.2, the
    // third step reaches 0.6, so about 0.1 goes into elapsed_.
    dt = delayDone_ - delay_;
    started_ = true;
    if (getter_) {
      Values v{};
      if (!Guarded("getter", [&] { v = getter_(); })) {
        killed_ = true;
        return false;
      }
      start_ = v;
    }
  }
  elapsed_ += dt;
  // A zero duration ends here, so the division below never sees 0.
  if (elapsed_ >= duration_) {
    Finish();
    return false;
  }
  float p = Evaluate(ease_, elapsed_ / duration_);
  // Components beyond dims_ keep their initial value.
  for (int i = 0; i < dims_; ++i) value_[i] = start_[i] + (end_[i] - start_[i]) * p;
  Write(value_);
  // The setter may have killed the tween, so its state is checked again.
  if (onUpdate_ && active()) Guarded("update callback", [&] { onUpdate_(*this); });
  return active();
}

// Nothing is written yet. The first step comes with a later update, which leaves the caller time
// to set delay, ease and target.
TweenerPtr Tween::Start(Tweener::Spec spec) {
  auto t = std::make_shared<Tweener>(std::move(spec));
  S().tweens.push_back(t);
  EnsureDriver();
  return t;
}

TweenerPtr Tween::To(float start, float end, float duration, std::function<void(float)> setter) {
  Tweener::Spec s;
  s.start = {start, 0, 0, 0};
  s.end = {end, 0, 0, 0};
  s.dims = 1;
  s.duration = duration;
  s.setter = [setter = std::move(setter)](const Values& v) {
    if (setter) setter(v[0]);
  };
  return Start(std::move(s));
}

// The start value is read when the tween begins, after any delay, not at this call.
TweenerPtr Tween::To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  Tweener::Spec s;
  s.end = {end, 0, 0, 0};
  s.dims = 1;
  s.duration = duration;
  if (getter) s.getter = [getter = std::move(getter)] { return Values{getter(), 0, 0, 0}; };
  s.setter = [setter = std::move(setter)](const Values& v) {
    if (setter) setter(v[0]);
  };
  return Start(std::move(s));
}

TweenerPtr Tween::DelayedCall(float delay, std::function<void()> callback) {
  Tweener::Spec s;
  s.dims = 0;
  auto t = Start(std::move(s));
  t->SetDelay(delay).OnComplete(std::move(callback));
  return t;
}

// Returns how many active tweens matched. A null target matches nothing, so tweens without a
// target are not stopped as a group. Tweens inside a sequence have left the list and are reached
// through the sequence's own target.
int Tween::Kill(const void* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  auto snapshot = S().tweens;  // completion callbacks may start or kill tweens
  for (auto& t : snapshot) {
    if (t->active() && t->target() == target) {
      t->Kill(complete);
      ++n;
    }
  }
  return n;
}

bool Tween::IsTweening(const void* target) {
  if (!target) return false;
  return std::any_of(S().tweens.begin(), S().tweens.end(),
                     [target](const TweenerPtr& t) { return t->active() && t->target() == target; });
}

// Killed or finished tweens stay in the list until the next sweep, so the list's size would count
// too many.
int Tween::ActiveCount() {
  return static_cast<int>(
      std::count_if(S().tweens.begin(), S().tweens.end(), [](const TweenerPtr& t) { return t->active(); }));
}

void Tween::Update(float deltaTime, float unscaledDeltaTime) {
  auto& s = S();
  if (s.updating) return;  // a callback asking for another step waits for the next frame
  s.updating = true;
  // Tweens started by callbacks of this pass are appended and wait for the next one.
  std::size_t n = s.tweens.size();
  // The second bound covers a callback that shortens the list, as Reset does.
  for (std::size_t i = 0; i < n && i < s.tweens.size(); ++i) {
    // A copy, because a callback may grow the list or replace this slot while the tween is
    // advancing.
    TweenerPtr t = s.tweens[i];
    t->Advance(deltaTime, unscaledDeltaTime);
  }
  std::erase_if(s.tweens, [](const TweenerPtr& t) { return !t->active(); });
  s.updating = false;
}

bool Tween::Detach(const TweenerPtr& tween) {
  auto& list = S().tweens;
  auto it = std::find(list.begin(), list.end(), tween);
  if (it == list.end()) return false;
  // Inside an update pass the slot is emptied by the pass's own sweep.
  if (S().updating) {
    auto placeholder = std::make_shared<Tweener>(Tweener::Spec{});
    placeholder->Kill();
    *it = std::move(placeholder);
  } else {
    list.erase(it);
  }
  return true;
}

// Drops the tweens without killing them or running their callbacks; the driver object stays.
void Tween::Reset() {
  auto& s = S();
  s.tweens.clear();
  s.updating = false;
}

}  // namespace engine::tween
