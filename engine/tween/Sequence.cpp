/*
 * Plays tweens in a row by mapping one driver tween's elapsed time onto a list of parts. Append
 * takes a tween off the running list and extends the driver's duration; each driver update then
 * hands the parts their share of the time.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>

namespace engine::tween {

SequencePtr Sequence::Create() {
  SequencePtr seq(new Sequence());
  Tweener::Spec spec;
  spec.dims = 0;
  seq->driver_ = Tween::Start(std::move(spec));
  seq->driver_->SetEase(Ease::Linear);
  seq->driver_->OnUpdate([parts = seq->parts_](Tweener& t) { parts->Drive(t.elapsed()); });
  return seq;
}

Sequence& Sequence::Append(const TweenerPtr& tween) {
  if (!tween || !tween->active()) return *this;
  // Without this the tween would be advanced twice, by the running list and by the sequence.
  Tween::Detach(tween);
  float end = 0;
  for (const Part& p : parts_->list) end = std::max(end, p.start + p.length);
  // Delay and duration are read once here. After a 1 s part, a tween with delay 0.5 and duration 2
  // gets start 1 and length 2.5, and the driver's duration becomes 3.5.
  parts_->list.push_back(Part{tween, end, tween->delay() + tween->duration(), 0});
  driver_->SetDuration(end + tween->delay() + tween->duration());
  return *this;
}

Sequence& Sequence::Append(const SequencePtr& sequence) {
  if (!sequence || sequence.get() == this) return *this;
  return Append(sequence->driver_);
}

Sequence& Sequence::SetTarget(const void* target, std::function<bool()> alive) {
  driver_->SetTarget(target, std::move(alive));
  return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> callback) {
  driver_->OnComplete(std::move(callback));
  return *this;
}

void Sequence::Kill(bool complete) {
  if (!driver_->active()) return;
  if (complete) {
    driver_->Kill(true);  // drives every part to its end
  } else {
    driver_->Kill(false);
    for (Part& p : parts_->list) p.tween->Kill(false);
  }
}

void Sequence::Parts::Drive(float elapsed) {
  for (Part& p : list) {
    if (elapsed < p.start || !p.tween->active()) continue;
    float want = std::min(elapsed - p.start, p.length);
    float step = want - p.done;
    // A part that starts now still needs its first step to read its start.
    if (step <= 0 && p.done > 0) continue;
    p.done = want;
    // The same step is passed as scaled and unscaled time, so the part follows the sequence's
    // clock whatever its own setting.
    p.tween->Advance(std::max(step, 0.0f), std::max(step, 0.0f));
  }
}

}  // namespace engine::tween
