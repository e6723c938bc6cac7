#pragma once
// A pooled command buffer held for the length of a pass's execute step: it goes back to the pool
// when the step ends, also when an exception leaves it.
#include <string>

#include "engine/graphics/CommandBuffer.h"
#include "engine/srp/CommandBufferPool.h"

namespace Lumeth::Rendering {

class PassCommandBuffer {
 public:
  explicit PassCommandBuffer(std::string name) : cmd_(engine::CommandBufferPool::Get(std::move(name))) {}
  ~PassCommandBuffer() { engine::CommandBufferPool::Release(cmd_); }
  PassCommandBuffer(const PassCommandBuffer&) = delete;
  PassCommandBuffer& operator=(const PassCommandBuffer&) = delete;

  engine::CommandBuffer* get() const { return cmd_; }
  engine::CommandBuffer& operator*() const { return *cmd_; }
  engine::CommandBuffer* operator->() const { return cmd_; }

 private:
  engine::CommandBuffer* cmd_;
};

}  // namespace Lumeth::Rendering
