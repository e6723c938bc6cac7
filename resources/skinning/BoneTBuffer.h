#pragma once
// The texture-backed bone buffer: rows are written straight into the bone texture's CPU-side
// pixels; Apply hands the render thread a snapshot of them (only when something was written),
// so the next frame's writes cannot change an upload still in flight.
#include <span>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Vector4.h"
#include "resources/skinning/BoneBuffer.h"

namespace morvane::Animation {

class BoneTBuffer : public BoneBuffer {
 public:
  static constexpr int Width = 64;
  static constexpr int Height = 384;

  BoneTBuffer();

  void Apply() override;
  int32_t WriteShift2(std::span<const Runtime::Render::Shift> matrices) override;
  int32_t WriteMatrix2(std::span<const engine::Matrix4x4> matrices) override;

  engine::Texture2D* texture() const { return texture_.get(); }
  bool changed() const { return changed_; }

 protected:
  bool Usable() const override { return !_dis && texture_.get() != nullptr; }

 private:
  // The rows for n bones, or -1 (logged) when they do not fit; p0 moves past them.
  int32_t Take(std::size_t n);
  engine::Handle<engine::Texture2D> texture_;
  std::span<engine::Vector4> ptr2;
  bool changed_ = false;
};

}  // namespace morvane::Animation
