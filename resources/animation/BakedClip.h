#pragma once
// Baked clips: per bone and per frame (30 per second) the model-space pose as ten channels, each
// a constant, a per-frame 16- or 24-bit stream, or a keyed 24- or 16-bit curve; read in place
// from a text asset whose first byte is 1, cut into parts of at most 256 frames. Sampling writes
// one frame's pose into an array of Shift; blending moves the poses there toward it.
//
// Initial checks the part sizes and headers and every stream and keyed block a channel reads; a
// clip that fails is not `ok` and never samples.
#include <cstdint>
#include <span>
#include <vector>

#include "resources/animation/BaseClip.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

using Runtime::Render::Shift;

// A channel: the top byte of `tos` (signed) is the form, the low 24 bits its slot or offset.
struct VData {
  int32_t tos = 0;
  float start = 0.0f;
  float scale = 0.0f;
  int type() const { return tos >> 24; }
  int32_t os() const { return tos & 0xFFFFFF; }
};
static_assert(sizeof(VData) == 12);

// One part's reader and sampling request, overwritten by each call for a frame in that part.
struct ClipPartJob {
  uint16_t boneCount = 0;
  uint16_t frameCount = 0;
  int32_t cs24 = 0;
  std::size_t ptr = 0;    // part start in the asset
  std::size_t size = 0;   // part size
  std::size_t ptr16 = 0;  // u16 stream, from the part start
  std::size_t ptr24 = 0;  // u24 stream, from the part start
  int32_t curFrame = 0;
  std::span<Shift> entities;
  bool big = false;
  bool blend = false;
  float weight = 0.0f;

  // Writes (or blends) the part's bones into `entities`; false when the part has more bones than
  // the target (those that fit are written).
  bool Execute(std::span<const uint8_t> part);
  // The keyed forms' evaluations (channel sampling does the same inline).
  static float SampleA(std::span<const uint8_t> block, int32_t frame);
  static float SampleB(std::span<const uint8_t> block, int32_t frame);

 private:
  float Channel(std::span<const uint8_t> part, const VData& v) const;
};

class BakedClip : public BaseClip {
 public:
  std::vector<ClipPartJob> parts;

  void Initial(engine::TextAsset* tar);
  void Sampling(std::span<Shift> shifts, int32_t curFrame);
  void Blend(std::span<Shift> shifts, int32_t curFrame, float weight);

 private:
  void Run(std::span<Shift> shifts, int32_t curFrame, bool blend, float weight);
  bool overflowLogged_ = false;
};

}  // namespace morvane::Animation
