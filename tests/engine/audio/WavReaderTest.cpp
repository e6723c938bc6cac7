/*
 * Feeds WAV files built in memory to the reader and checks the decoded samples, then damages a
 * good file in ten ways and expects WavError for each. The files come from the tool-side writer or
 * are assembled by hand, with Le patching numbers into fixed header offsets. A last test checks
 * the frame limits of AudioClip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include "tools/content/MediaWriter.h"

using engine::ReadWav;
using engine::WavError;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Overwrites n bytes in place, lowest byte first: 8000 (0x1F40) becomes 40 1F 00 00. The buffer
// does not grow, so at + n must lie within it.
void Le(std::vector<uint8_t>& b, std::size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(WavReader, ReadsPcmAndFloatSamples) {
  const std::vector<float> samples{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f};
  auto wav = ReadWav(morvane::tools::WavPcm16(samples, 2, 22050));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.frequency, 22050);
  ASSERT_EQ(wav.samples.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(wav.samples[i], samples[i], 1e-4f);

  // 8-bit, 24-bit and float forms of the same file, with an odd-sized chunk before the data.
  struct Case {
    uint16_t format;
    uint16_t bits;
    std::vector<uint8_t> data;
    float first;
  };
  float half = 0.5f;
  uint32_t halfBits;
  std::memcpy(&halfBits, &half, 4);
  // 8-bit samples are unsigned around 128: (192 - 128) / 128 = 0.5. The 24-bit bytes form
  // 0xC00000, which is negative: -4194304 / 8388608 = -0.5.
  const Case cases[] = {
      {1, 8, {192}, 0.5f},
      {1, 24, {0x00, 0x00, 0xC0}, -0.5f},
      {3, 32, {uint8_t(halfBits), uint8_t(halfBits >> 8), uint8_t(halfBits >> 16), uint8_t(halfBits >> 24)}, 0.5f},
  };
  for (const Case& c : cases) {
    // The format body starts at offset 20. The LIST chunk holds one byte plus a padding byte that
    // its size does not count; a reader that misses the padding looks for "data" one byte early.
    // The explicit length 6 keeps the zero bytes in the string.
    auto b = Bytes(std::string("RIFF____WAVEfmt ") + std::string(20, '\0') + "LIST" + std::string("\x01\0\0\0x\0", 6) +
                   "data____");
    Le(b, 16, 16, 4);
    Le(b, 20, c.format, 2);
    Le(b, 22, 1, 2);       // channels
    Le(b, 24, 8000, 4);    // rate
    Le(b, 34, c.bits, 2);
    Le(b, b.size() - 4, static_cast<uint32_t>(c.data.size()), 4);
    b.insert(b.end(), c.data.begin(), c.data.end());
    Le(b, 4, static_cast<uint32_t>(b.size() - 8), 4);
    auto w = ReadWav(b);
    ASSERT_EQ(w.samples.size(), 1u) << c.bits;
    EXPECT_NEAR(w.samples[0], c.first, 1e-6f) << c.bits;
  }
}

TEST(WavReader, MalformedFilesRaise) {
  const auto good = morvane::tools::WavPcm16(std::vector<float>(8, 0.1f), 1, 8000);
  // Patches a fresh copy, so each case carries a single fault.
  auto edit = [&](std::size_t at, uint32_t v, int n) {
    auto b = good;
    Le(b, at, v, n);
    return b;
  };
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      Bytes("RIFF\0\0\0\0WAVX"),
      std::vector<uint8_t>(good.begin(), good.begin() + 30),  // cut inside the format chunk
      std::vector<uint8_t>(good.begin(), good.end() - 3),     // data chunk promises more than there is
      edit(16, 0xFFFFFFF0u, 4),                               // a chunk size past the end
      edit(20, 2, 2),                                         // ADPCM
      edit(22, 0, 2),                                         // no channels
      edit(24, 0, 4),                                         // no sample rate
      edit(34, 12, 2),                                        // 12-bit samples
      std::vector<uint8_t>(good.begin(), good.begin() + 36),  // no data chunk
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_THROW(ReadWav(cases[i]), WavError) << i;
}

TEST(AudioClip, DataRangesAreChecked) {
  auto* clip = engine::AudioClip::Create("beep", 4, 2, 8000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 4);
  EXPECT_FLOAT_EQ(clip->length(), 4.0f / 8000);
  const float in[] = {1, 2, 3, 4};
  // Offsets count frames, not floats: four floats are two stereo frames and fill frames 2 and 3.
  EXPECT_TRUE(clip->SetData(in, 2));
  EXPECT_FALSE(clip->SetData(in, 3));  // one frame left, two given
  float out[2];
  EXPECT_TRUE(clip->GetData(out, 3));
  EXPECT_FLOAT_EQ(out[1], 4);
  EXPECT_FALSE(clip->GetData(out, -1));
  EXPECT_EQ(engine::AudioClip::Create("bad", 1, 0, 8000), nullptr);
  engine::Object::DestroyImmediate(clip);
}

}  // namespace
