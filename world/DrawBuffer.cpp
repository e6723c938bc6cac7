/*
 * Makes the shared command buffers on demand and empties them.
 */
#include "world/DrawBuffer.h"

namespace ZRender {

engine::CommandBuffer& DrawBuffer::Get(std::unique_ptr<engine::CommandBuffer>& slot, const char* name) {
  if (!slot) {
    slot = std::make_unique<engine::CommandBuffer>();
    slot->name = name;
  }
  return *slot;
}

void DrawBuffer::Clear() {
  // Emptying keeps the buffer objects, so references from Get stay valid; ResetForTests destroys
  // them.
  for (auto* slot : {&_Shadow, &_PerZ, &_AftOpaque, &_AlphaTest, &_Trans})
    if (*slot) (*slot)->Clear();
}

void DrawBuffer::ResetForTests() {
  enabled = true;
  for (auto* slot : {&_Shadow, &_PerZ, &_AftOpaque, &_AlphaTest, &_Trans}) slot->reset();
}

}  // namespace ZRender
