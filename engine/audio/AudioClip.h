#pragma once
// Sound clips: interleaved float samples with a channel count and a sample rate. The headless
// player plays nothing; clips carry their data so that what was loaded can be checked.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// The engine's numbering of audio file types.
enum class AudioType : int {
  UNKNOWN = 0,
  ACC = 1,
  AIFF = 2,
  IT = 10,
  MOD = 12,
  MPEG = 13,
  OGGVORBIS = 14,
  S3M = 17,
  WAV = 20,
  XM = 21,
  XMA = 22,
  VAG = 23,
  AUDIOQUEUE = 24,
};

class AudioClip final : public Object {
 public:
  AudioClip() = default;

  // A clip of lengthSamples frames of `channels` interleaved samples each, silent.
  static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency);

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Frames (one sample per channel each).
  int samples() const { return channels_ > 0 ? static_cast<int>(data_.size() / static_cast<std::size_t>(channels_)) : 0; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples()) / static_cast<float>(frequency_) : 0.0f; }

  // Copies interleaved samples from frame offsetSamples on; false when the range is outside.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // Replaces the whole clip (the bundle reader uses it); false, with the clip unchanged, for a
  // channel count or rate of 0 or below or samples that are not whole frames.
  bool Reinitialize(int channels, int frequency, std::vector<float> samples);
  bool SetData(std::span<const float> in, int offsetSamples);
  const std::vector<float>& data() const { return data_; }

 private:
  int channels_ = 0;
  int frequency_ = 0;
  std::vector<float> data_;
};

}  // namespace engine
