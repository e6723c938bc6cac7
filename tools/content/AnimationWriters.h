#pragma once
// Writers of the animation assets, byte by byte: curve clips, baked clips, controller states and
// bind-pose records. Tests and the content tool build their fixtures with them.
#include <array>
#include <cstdint>
#include <vector>

namespace morvane::tools {

// A curve of a curve clip. Rotation keys are four signed 16-bit values (x, y, z, w); position
// and scale keys three unsigned 16-bit (or 24-bit with `wide`) values.
struct CurveSpec {
  int channel = 0;  // 0 position, 1 rotation, 2 scale
  bool wide = false;
  float start = 0.0f;
  float scale = 1.0f;
  std::vector<uint16_t> frames;
  std::vector<std::array<int32_t, 4>> values;
};

struct CurveBoneSpec {
  int32_t target = 0;  // the entity the bone drives (11 bits, signed)
  std::vector<CurveSpec> curves;
};

// Frame counts above 256 switch the clip to 16-bit key counts and frames.
std::vector<uint8_t> WriteCurveClip(uint16_t state, uint16_t frameCount, const std::vector<CurveBoneSpec>& bones);

// A channel of a baked clip: form 0 constant, 1 u16 stream, 2 u24 stream, 3 keyed 24-bit,
// 4 keyed 16-bit. Streams hold one value per frame of the part; keys are (part frame, value).
struct BakedChannelSpec {
  int form = 0;
  float start = 0.0f;
  float scale = 1.0f;
  std::vector<uint32_t> stream;
  std::vector<std::pair<uint8_t, uint32_t>> keys;
};

// Ten channels per bone: position x y z, scale x y z, rotation x y z w.
using BakedBoneSpec = std::array<BakedChannelSpec, 10>;

struct BakedPartSpec {
  uint16_t frameCount = 0;
  std::vector<BakedBoneSpec> bones;
};

std::vector<uint8_t> WriteBakedClip(uint16_t state, uint16_t frameCount, const std::vector<BakedPartSpec>& parts);
// One part's bytes (for tests that build a clip by hand).
std::vector<uint8_t> WriteBakedPart(const BakedPartSpec& part);

struct StateSpec {
  int32_t state = 0;  // bit 3: looped
  int16_t clip = 0;
  float length = 1.0f;
  float speed = 1.0f;
  int16_t next = -1;
  float duration = 0.0f;
  float offset = 0.0f;
};
// A run of 44-byte state records.
std::vector<uint8_t> WriteStates(const std::vector<StateSpec>& states);

struct BoneSpec {
  std::array<float, 3> pos{0, 0, 0};
  std::array<float, 4> rot{0, 0, 0, 1};
  std::array<float, 3> scale{1, 1, 1};
  uint16_t cc = 0;
  uint16_t os = 0;
};
// A run of 44-byte bone records.
std::vector<uint8_t> WriteBones(const std::vector<BoneSpec>& bones);

}  // namespace morvane::tools
