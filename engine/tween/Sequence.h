#pragma once
// The tween package's sequences: tweens played one after another. A sequence runs as one tween
// of its own (its driver, in the running list); an appended tween or sequence leaves the running
// list and is driven by the sequence from the moment the tweens before it have finished. Killing
// the sequence (or Tween::Kill of its target) stops every part where it is. Main thread only.
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tween {

class Sequence;
using SequencePtr = std::shared_ptr<Sequence>;

class Sequence : public std::enable_shared_from_this<Sequence> {
 public:
  // A new, empty sequence, running from the next Tween::Update on.
  static SequencePtr Create();

  // Appends a tween (or a whole sequence) after the current end; its own delay is kept.
  Sequence& Append(const TweenerPtr& tween);
  Sequence& Append(const SequencePtr& sequence);
  Sequence& SetTarget(const void* target, std::function<bool()> alive = {});
  Sequence& OnComplete(std::function<void()> callback);

  void Kill(bool complete = false);
  bool active() const { return driver_->active(); }
  bool completed() const { return driver_->completed(); }
  float duration() const { return driver_->duration(); }
  float elapsed() const { return driver_->elapsed(); }
  const void* target() const { return driver_->target(); }
  // The tween that runs the sequence.
  const TweenerPtr& driver() const { return driver_; }

 private:
  struct Part {
    TweenerPtr tween;
    float start = 0;   // seconds into the sequence
    float length = 0;  // delay plus duration
    float done = 0;    // seconds of the part driven so far
  };
  struct Parts {
    std::vector<Part> list;
    void Drive(float elapsed);
  };
  Sequence() = default;

  TweenerPtr driver_;
  // Shared with the driver's step, which must not hold the sequence itself.
  std::shared_ptr<Parts> parts_ = std::make_shared<Parts>();
};

}  // namespace engine::tween
