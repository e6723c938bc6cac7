/*
 * Makes clips and copies samples into and out of them. Lengths and offsets count frames, while the
 * data and the spans count single samples, so an offset is multiplied by the channel count to get
 * an index. Requests that do not fit are refused before anything is changed or copied.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>

namespace engine {

AudioClip* AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  if (lengthSamples < 0 || channels <= 0 || frequency <= 0) return nullptr;
  auto* clip = Object::New<AudioClip>();
  clip->setName(std::move(name));
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  // Both factors are widened before the multiplication, which could overflow as int.
  clip->data_.assign(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f);
  return clip;
}

bool AudioClip::Reinitialize(int channels, int frequency, std::vector<float> samples) {
  if (channels <= 0 || frequency <= 0 || samples.size() % static_cast<std::size_t>(channels) != 0) return false;
  channels_ = channels;
  frequency_ = frequency;
  data_ = std::move(samples);
  return true;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  if (offsetSamples < 0 || channels_ <= 0) return false;
  const std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
  // Comparing with the room left avoids a sum that could wrap. With 100 samples in 2 channels,
  // offset 45 starts at 90 and leaves room for 10.
  if (start > data_.size() || out.size() > data_.size() - start) return false;
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), out.size(), out.begin());
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (offsetSamples < 0 || channels_ <= 0) return false;
  const std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
  // A write never grows the clip: input longer than the room left is refused whole, not cut.
  if (start > data_.size() || in.size() > data_.size() - start) return false;
  std::copy(in.begin(), in.end(), data_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

}  // namespace engine
