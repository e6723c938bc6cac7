/*
 * Builds the key arrays shared by default gradients and samples curves by linear interpolation.
 * Only key times and values affect a sample; tangents and weights are not read.
 */
#include "engine/particles/ParticleValues.h"

namespace engine {

// Built on the first call and kept for the program's life, so gradients with default keys point to
// one array.
const std::shared_ptr<const ColorKeys>& DefaultColorKeys() {
  static const auto keys = std::make_shared<const ColorKeys>(
      ColorKeys{{Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f}, {Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}});
  return keys;
}

const std::shared_ptr<const AlphaKeys>& DefaultAlphaKeys() {
  static const auto keys = std::make_shared<const AlphaKeys>(AlphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}});
  return keys;
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // Finds the first key at or after time, relying on keys in ascending time order. With keys (0,
  // 0) and (2, 10), time 0.5 gives 0 + 10 * 0.25 = 2.5.
  for (std::size_t i = 1; i < keys_.size(); ++i) {
    const Keyframe& b = keys_[i];
    if (time <= b.time) {
      const Keyframe& a = keys_[i - 1];
      const float span = b.time - a.time;
      if (span <= 0.0f) return b.value;
      return a.value + (b.value - a.value) * ((time - a.time) / span);
    }
  }
  return keys_.back().value;
}

}  // namespace engine
