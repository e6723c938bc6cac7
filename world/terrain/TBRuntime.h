#pragma once
// The runtime terrain bake's base: two square rings of 19 x 19 cells centred on a role
// position (ring 0 of `cellSize` cells, ring 1 of cells four times as large), each with its
// window in world and terrain texture space, a hold rectangle that keeps small moves from
// shifting it, and the part of the window whose baked content is valid. The baking itself is
// the derived class's: the virtual operations here do nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/AABB.h"
#include "world/terrain/MinMax.h"

namespace engine {
class Material;
class RenderTexture;
}

namespace ZRender {

class TBRuntime {
 public:
  static constexpr float PerUV = 0.052f;
  static constexpr float TopUV = 0.947f;
  static constexpr int32_t Level2 = 4;
  static constexpr int32_t MaxCell = 19;
  static constexpr int32_t HalfCell = 9;
  static constexpr int32_t FixedCell = 5;
  static constexpr float DefaultCellSize = 2.0f;

  virtual ~TBRuntime() = default;

  engine::Material* bakeMat = nullptr;
  engine::Vector3 worldPos{};
  engine::Vector3 worldSize{1024.0f, 256.0f, 1024.0f};
  float cellSize = DefaultCellSize;
  float mapSize = 0.0f;
  float mapSize2 = 0.0f;
  bool BakeStart = false;
  int32_t lastIndex = 0;
  int32_t lastX = 0;
  int32_t lastZ = 0;
  int32_t MoveLevel = 0;
  MinMax baking0;
  MinMax baking1;
  MinMax baked0;
  MinMax baked1;
  std::vector<engine::Vector4> layerArgs;
  // Hold rectangles as (min x, max x, min z, max z).
  std::array<float, 4> box{};
  std::array<float, 4> box2{};
  // Windows in terrain texture space: (offset x, offset z, size x, size z).
  engine::Vector4 bakeRect{};
  engine::Vector4 bakeRect2{};
  int32_t lastIndex2 = 0;
  int32_t lastX2 = 0;
  int32_t lastZ2 = 0;

  virtual bool Done() const { return done_; }
  // Ring sizes from `cellSize`. A cell size of 0 or less (or NaN) falls back to 2 and a terrain
  // size of 0 or less on an axis to the default size: every window divides by both.
  virtual void Initial(int32_t cellPix);
  virtual void ImmediateBake() {}
  virtual void BakeAll() {}
  virtual bool BakeQueue() { return false; }
  virtual void Dispose() {}
  virtual bool Move(int32_t level, int32_t ix, int32_t iz, int32_t lx, int32_t lz);

  // Both rings centred on pos at once, then queued whole.
  void JumpPosition(const engine::Vector3& pos);
  // Ring 0 (SampleCell2) or ring 1 (SampleCell3) follows pos; true when it moved.
  bool SampleCell2(const engine::Vector3& pos);
  bool SampleCell3(const engine::Vector3& pos);
  void SampleCell(const engine::Vector3& pos);
  bool Contains(const AABB& aabb) const { return baked0.Contains(aabb); }
  bool Contains2(const AABB& aabb) const { return baked1.Contains(aabb); }
  engine::Vector4 border0() const { return {baking0.MinX, baking0.MinZ, mapSize, mapSize}; }
  engine::Vector4 border1() const { return {baking1.MinX, baking1.MinZ, mapSize2, mapSize2}; }

  // Ring targets: baked albedo and baked mask of ring 0 and ring 1 (set by the derived bake).
  engine::Handle<engine::RenderTexture> albedo0;
  engine::Handle<engine::RenderTexture> normal0;
  engine::Handle<engine::RenderTexture> albedo1;
  engine::Handle<engine::RenderTexture> normal1;

 protected:
  struct Ring {
    int32_t ix = 0;
    int32_t iz = 0;
    int32_t index = 0;
    MinMax window;
    engine::Vector4 texRect{};
    std::array<float, 4> hold{};
  };
  // The window of ring `level` (0 or 1) for a position.
  Ring RingAt(int32_t level, const engine::Vector3& pos) const;
  void SanitiseSizes();

  bool done_ = false;

 private:
  bool Follow(int32_t level, const engine::Vector3& pos);
};

}  // namespace ZRender
