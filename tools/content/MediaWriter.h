#pragma once
// Sound and image files for content and fixtures: RIFF WAVE with 16-bit PCM samples, and PNG.
#include <cstdint>
#include <span>
#include <vector>

namespace morvane::tools {

// Interleaved samples in -1..1 (clamped) as a 16-bit PCM WAVE file.
std::vector<uint8_t> WavPcm16(std::span<const float> samples, int channels, int frequency);

// RGBA pixels, bottom row first (the engine's row order), as a PNG file. Throws
// std::runtime_error when the pixels do not fit the size.
std::vector<uint8_t> Png(int width, int height, std::span<const uint8_t> rgba);

}  // namespace morvane::tools
