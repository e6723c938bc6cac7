/*
 * Decodes a RIFF WAVE image held in memory into interleaved floats. ReadWav walks the chunks in
 * file order, remembers the fields of the format chunk and returns at the first data chunk, so the
 * format has to come first; chunks with other tags are stepped over. Multi-byte fields are put
 * together byte by byte, so the host's byte order does not matter.
 */
#include "engine/audio/WavReader.h"

#include <cstring>
#include <string>
#include <string_view>

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Far above any real clip; keeps a hostile header from asking for absurd allocations.
constexpr int kMaxChannels = 64;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reads four bytes on both sides, so p needs four readable bytes and the tag four characters.
bool Tag(const uint8_t* p, std::string_view tag) { return std::memcmp(p, tag.data(), 4) == 0; }

// Reads bits / 8 bytes at p and relies on ReadWav having checked the width. Integer samples are
// divided by half their range, so the lowest value gives exactly -1.
float Sample(const uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    const uint32_t raw = U32(p);
    // Copied rather than cast, because reading an integer through a float pointer breaks the
    // aliasing rules.
    std::memcpy(&f, &raw, sizeof f);
    return f;
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127/128.
      return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
      return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24: {
      int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
      // Extends the sign by hand: the bytes FF FF FF read as 0xFFFFFF, and taking off 0x1000000
      // leaves -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    default:
      return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
  }
}

}  // namespace

WavData ReadWav(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
    throw WavError("not a RIFF WAVE file");
  bool haveFormat = false;
  uint16_t format = 0;
  int channels = 0;
  int bits = 0;
  uint32_t rate = 0;
  std::size_t pos = 12;
  // pos never passes the end of the data, so this unsigned subtraction cannot wrap.
  while (bytes.size() - pos >= 8) {
    const uint8_t* chunk = bytes.data() + pos;
    const uint32_t size = U32(chunk + 4);
    const std::size_t bodyAt = pos + 8;
    if (size > bytes.size() - bodyAt) throw WavError("a chunk runs past the end of the file");
    const uint8_t* body = bytes.data() + bodyAt;
    if (Tag(chunk, "fmt ")) {
      if (size < 16) throw WavError("format chunk too short");
      format = U16(body);
      channels = U16(body + 2);
      rate = U32(body + 4);
      bits = U16(body + 14);
      if (format == kFormatExtensible) {
        if (size < 40) throw WavError("extensible format chunk too short");
        format = U16(body + 24);  // the sub-format GUID starts with the format code
      }
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      if (!haveFormat) throw WavError("data before the format chunk");
      const bool isFloat = format == kFormatFloat;
      if (format != kFormatPcm && !isFloat) throw WavError("unsupported sample format " + std::to_string(format));
      if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        throw WavError("unsupported sample size " + std::to_string(bits));
      if (channels < 1 || channels > kMaxChannels) throw WavError("bad channel count " + std::to_string(channels));
      if (rate < 1 || rate > 1'000'000) throw WavError("bad sample rate " + std::to_string(rate));
      const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
      // Rounds down, so a partial last frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes a
      // frame, give 2 frames. The checks above keep frameBytes above zero.
      const std::size_t frames = size / frameBytes;
      WavData out;
      out.channels = channels;
      out.frequency = static_cast<int>(rate);
      out.samples.resize(frames * static_cast<std::size_t>(channels));
      const std::size_t step = static_cast<std::size_t>(bits / 8);
      for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = Sample(body + i * step, bits, isFloat);
      return out;
    }
    // Chunks are padded to an even size.
    const std::size_t next = bodyAt + size + (size & 1u);
    // An odd-sized last chunk may come without its padding byte, which puts next one past the end;
    // the walk stops there.
    if (next > bytes.size()) break;
    pos = next;
  }
  throw WavError(haveFormat ? "no data chunk" : "no format chunk");
}

}  // namespace engine
