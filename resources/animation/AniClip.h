#pragma once
// Curve clips: per bone a few keyframed curves (position, rotation, scale) with quantised values,
// read in place from a text asset whose first byte is 2. Sampling writes local bone poses into
// an array of BoneEntity; blending moves the poses there toward the clip's. Time is in ticks of
// 1/240 s (key frames are 1/30 s, × 8).
//
// Initial checks the header, the bone and curve tables and every key block that sampling or
// blending reads; a clip that fails is not `ok` and never samples.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "resources/animation/BaseClip.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

using Runtime::Render::BoneEntity;

// One curve: bits 0-2 of `kos` the channel (0 position, 1 rotation, other scale), bit 7 24-bit
// values, bits 8-31 the key block's offset in the key area.
struct AniCurve {
  int32_t kos = 0;
  float start = 0.0f;
  float scale = 0.0f;

  int channel() const { return kos & 7; }
  bool wide() const { return (kos & 0x80) != 0; }
  int32_t offset() const { return kos >> 8; }
  bool constantPosition() const { return channel() == 0 && scale == 0.0f; }

  // The value at tick `frame`; `keys` is the key area.
  engine::Vector3 EvaluateV3(std::span<const uint8_t> keys, int32_t frame, bool big) const;
  engine::Quaternion EvaluateQ(std::span<const uint8_t> keys, int32_t frame, bool big) const;
};
static_assert(sizeof(AniCurve) == 12);

// The sampling request, kept in the clip and overwritten by each call.
struct FixedClipJob {
  uint16_t frameCount = 0;
  uint16_t boneCount = 0;
  uint16_t curveCount = 0;
  std::span<const uint8_t> ptr;     // bone table
  std::span<const uint8_t> curPtr;  // curve table
  std::span<const uint8_t> keyPtr;  // key area
  std::span<BoneEntity> entities;
  std::span<const uint8_t> map;  // the binding map's bytes (8- or 16-bit entries)
  int32_t curFrame = 0;
  bool big = false;
  bool blend = false;
  bool bind = false;
  bool bigBone = false;
  float weight = 0.0f;

  void Execute();

 private:
  void ApplyBone(int bone, BoneEntity& e);
};

class AniClip : public BaseClip {
 public:
  uint16_t boneCount = 0;
  uint16_t curveCount = 0;
  FixedClipJob job;
  std::vector<uint8_t> map;  // bone binding map, one entry per target entity
  bool bind = false;

  void Initial(engine::TextAsset* tar);
  void Sampling(std::span<BoneEntity> bones, int32_t curFrame);
  void Blend(std::span<BoneEntity> bones, int32_t curFrame, float weight);

  static constexpr std::size_t HeaderSize = 9;

 private:
  bool Validate(std::span<const uint8_t> bytes, std::string& why) const;
  bool Prepare(std::span<BoneEntity> bones, int32_t curFrame);
};

}  // namespace morvane::Animation
