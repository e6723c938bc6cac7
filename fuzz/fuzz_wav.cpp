// Any byte string either is refused with WavError or reads as whole frames of finite-or-not
// samples within the file's size.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/audio/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto wav = engine::ReadWav(std::span<const uint8_t>(data, size));
    if (wav.channels < 1 || wav.frequency < 1) std::abort();
    if (wav.samples.size() % static_cast<std::size_t>(wav.channels) != 0) std::abort();
    if (wav.samples.size() > size) std::abort();  // at least one byte per sample
  } catch (const engine::WavError&) {
  }
  return 0;
}
