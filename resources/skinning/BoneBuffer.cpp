#include "resources/skinning/BoneBuffer.h"

#include "resources/skinning/BoneTBuffer.h"

namespace morvane::Animation {
namespace {
std::unique_ptr<BoneBuffer>& Ins() {
  static std::unique_ptr<BoneBuffer> ins;
  return ins;
}
}  // namespace

BoneBuffer* BoneBuffer::Instance() {
  auto& ins = Ins();
  // A buffer whose texture is gone is as good as disposed: writing on would reach freed pixels.
  if (!ins || !ins->Usable()) ins = std::make_unique<BoneTBuffer>();
  return ins.get();
}

void BoneBuffer::ResetForTests() { Ins().reset(); }

}  // namespace morvane::Animation
