#pragma once
// The shared bone buffer of GPU skinning. Rows of the 64 × 384 four-float bone texture are
// handed out per frame in blocks of three (64 bones a block); each skinning renderer writes its
// bones' poses there and carries its first row in m33 of its object matrix. The render module
// resets the row counter each frame and applies the buffer once before anything is drawn.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/math/Matrix4x4.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

class BoneBuffer {
 public:
  virtual ~BoneBuffer() = default;

  // The single buffer: made (as a BoneTBuffer) on first use and again when the current one is
  // disposed (its texture was destroyed).
  static BoneBuffer* Instance();
  // Tests: forget the buffer.
  static void ResetForTests();

  virtual void Reset() { p0 = 0; }
  virtual void Apply() {}
  // The first row written, or -1 when the bones do not fit this frame.
  virtual int32_t WriteShift2(std::span<const Runtime::Render::Shift> /*matrices*/) { return 0; }
  virtual int32_t WriteMatrix2(std::span<const engine::Matrix4x4> /*matrices*/) { return 0; }

  bool disposed() const { return _dis; }
  int32_t nextRow() const { return p0; }

 protected:
  virtual bool Usable() const { return !_dis; }
  bool _dis = false;
  int32_t p0 = 0;
};

}  // namespace morvane::Animation
