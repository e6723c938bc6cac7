#pragma once
// The tween package: values (one to four floats) eased from a start to an end over a duration,
// after an optional delay, written through a setter on every step; completion and update
// callbacks; killing one tween or every tween of a target, with or without completing it.
//
// Tweens advance only in Tween::Update. A hidden driver behaviour, created with the first tween
// and kept across scene loads, calls it once per frame of the player loop with the frame time;
// tests without a player loop call Tween::Update themselves. A tween advances in every Update
// call after the one that was running when it was created. Main thread only.
#include <array>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine::tween {

enum class Ease {
  Linear,
  SineIn, SineOut, SineInOut,
  QuadIn, QuadOut, QuadInOut,
  CubicIn, CubicOut, CubicInOut,
  QuartIn, QuartOut, QuartInOut,
  QuintIn, QuintOut, QuintInOut,
  ExpoIn, ExpoOut, ExpoInOut,
  CircIn, CircOut, CircInOut,
  ElasticIn, ElasticOut, ElasticInOut,
  BackIn, BackOut, BackInOut,
  BounceIn, BounceOut, BounceInOut,
};

// Eased progress for a time fraction t in [0, 1]: 0 at t = 0 and 1 at t = 1 for every curve
// (elastic and back curves leave [0, 1] in between).
float Evaluate(Ease ease, float t);

// Up to four floats; a tween of a float uses x only, of a 2D vector x and y, and so on.
using Values = std::array<float, 4>;

class Tweener : public std::enable_shared_from_this<Tweener> {
 public:
  Tweener& SetDelay(float seconds);
  Tweener& SetDuration(float seconds);
  Tweener& SetEase(Ease ease);
  // Identity for Tween::Kill(target) and IsTweening. `alive`, when given, is asked before each
  // step; once it answers false the tween is dropped without another write (its target is gone).
  Tweener& SetTarget(const void* target, std::function<bool()> alive = {});
  // Advance with the unscaled frame time instead of the scaled one.
  Tweener& SetIgnoreTimeScale(bool ignore);
  Tweener& OnUpdate(std::function<void(Tweener&)> callback);
  Tweener& OnComplete(std::function<void()> callback);

  // Stops the tween where it is; with `complete`, first writes the end value and runs the
  // completion callback (when the tween had not finished yet).
  void Kill(bool complete = false);

  bool completed() const { return completed_; }
  bool killed() const { return killed_; }
  // True until the tween has completed or been killed.
  bool active() const { return !completed_ && !killed_; }
  float delay() const { return delay_; }
  float duration() const { return duration_; }
  // Seconds of the tween itself done so far (the delay not counted).
  float elapsed() const { return elapsed_; }
  // 0 before the start, 1 at the end.
  float normalizedTime() const;
  Ease ease() const { return ease_; }
  const void* target() const { return target_; }
  const Values& startValue() const { return start_; }
  const Values& endValue() const { return end_; }
  const Values& value() const { return value_; }

  // Internal: made by Tween::To.
  struct Spec {
    Values start{};
    Values end{};
    int dims = 1;
    float duration = 0;
    std::function<void(const Values&)> setter;
    std::function<Values()> getter;  // when set, the start is read once the delay is over
  };
  explicit Tweener(Spec spec);
  // Internal: one step of `seconds`; false once the tween is over.
  bool Advance(float scaledDelta, float unscaledDelta);

 private:
  void Write(const Values& v);
  void Finish();

  Values start_{};
  Values end_{};
  Values value_{};
  int dims_ = 1;
  std::function<void(const Values&)> setter_;
  std::function<Values()> getter_;
  std::function<void(Tweener&)> onUpdate_;
  std::function<void()> onComplete_;
  std::function<bool()> alive_;
  const void* target_ = nullptr;
  float delay_ = 0;
  float duration_ = 0;
  float delayDone_ = 0;
  float elapsed_ = 0;
  Ease ease_ = Ease::QuadOut;
  bool ignoreTimeScale_ = false;
  bool started_ = false;
  bool completed_ = false;
  bool killed_ = false;
};

using TweenerPtr = std::shared_ptr<Tweener>;

template <class V>
concept Vector2Like = requires(V v) {
  { v.x } -> std::convertible_to<float>;
  { v.y } -> std::convertible_to<float>;
} && !requires(V v) { v.z; };

template <class V>
concept Vector3Like = requires(V v) {
  { v.x } -> std::convertible_to<float>;
  { v.y } -> std::convertible_to<float>;
  { v.z } -> std::convertible_to<float>;
} && !requires(V v) { v.w; };

template <class C>
concept ColorLike = requires(C c) {
  { c.r } -> std::convertible_to<float>;
  { c.g } -> std::convertible_to<float>;
  { c.b } -> std::convertible_to<float>;
  { c.a } -> std::convertible_to<float>;
};

class Tween {
 public:
  static TweenerPtr To(float start, float end, float duration, std::function<void(float)> setter);
  // The start is read through `getter` when the tween starts (after its delay).
  static TweenerPtr To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);

  template <Vector2Like V>
  static TweenerPtr To(const V& start, const V& end, float duration, std::function<void(const V&)> setter) {
    Tweener::Spec s;
    s.start = {start.x, start.y, 0, 0};
    s.end = {end.x, end.y, 0, 0};
    s.dims = 2;
    s.duration = duration;
    s.setter = [setter = std::move(setter)](const Values& v) {
      V out{};
      out.x = v[0];
      out.y = v[1];
      if (setter) setter(out);
    };
    return Start(std::move(s));
  }
  template <Vector3Like V>
  static TweenerPtr To(const V& start, const V& end, float duration, std::function<void(const V&)> setter) {
    Tweener::Spec s;
    s.start = {start.x, start.y, start.z, 0};
    s.end = {end.x, end.y, end.z, 0};
    s.dims = 3;
    s.duration = duration;
    s.setter = [setter = std::move(setter)](const Values& v) {
      V out{};
      out.x = v[0];
      out.y = v[1];
      out.z = v[2];
      if (setter) setter(out);
    };
    return Start(std::move(s));
  }
  template <ColorLike C>
  static TweenerPtr To(const C& start, const C& end, float duration, std::function<void(const C&)> setter) {
    Tweener::Spec s;
    s.start = {start.r, start.g, start.b, start.a};
    s.end = {end.r, end.g, end.b, end.a};
    s.dims = 4;
    s.duration = duration;
    s.setter = [setter = std::move(setter)](const Values& v) {
      C out{};
      out.r = v[0];
      out.g = v[1];
      out.b = v[2];
      out.a = v[3];
      if (setter) setter(out);
    };
    return Start(std::move(s));
  }
  // Runs `callback` once `delay` seconds have passed.
  static TweenerPtr DelayedCall(float delay, std::function<void()> callback);

  // Every running tween of `target` (see SetTarget); returns how many were stopped.
  static int Kill(const void* target, bool complete = false);
  static bool IsTweening(const void* target);
  static int ActiveCount();

  // Advances every tween (the driver calls this once per frame).
  static void Update(float deltaTime, float unscaledDeltaTime);
  static void Update(float deltaTime) { Update(deltaTime, deltaTime); }

  // Tests: drops every tween without a write or callback.
  static void Reset();

  static TweenerPtr Start(Tweener::Spec spec);

  // Internal (sequences): takes a tween out of the running list, so that its owner drives it;
  // false when it was not running there.
  static bool Detach(const TweenerPtr& tween);
};

}  // namespace engine::tween
