#pragma once
// Reading RIFF WAVE files: PCM of 8, 16, 24 or 32 bits and 32-bit float, any channel count,
// as interleaved float samples. The bytes come from the network: every chunk is checked against
// the data before it is read, and a malformed or unsupported file raises WavError.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {

class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WavData {
  int channels = 0;
  int frequency = 0;
  std::vector<float> samples;  // interleaved, in -1..1
};

WavData ReadWav(std::span<const uint8_t> bytes);

}  // namespace engine
