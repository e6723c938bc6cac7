#pragma once
// The frame's batch list over two pools (plain batches and buffers). Reset() starts a frame;
// the same pooled objects come back in the same order each frame, not cleared.
#include <memory>
#include <vector>

#include "pipeline/uibatch/BatchBase.h"
#include "pipeline/uibatch/BatchBuffer.h"

namespace morvane::Core::ZGUI {

class Batchs {
 public:
  void Reset();
  BatchBase* GetBatchBase();
  BatchBuffer* GetNextBatch();

  int top1 = 0;
  int top2 = 0;
  std::vector<std::unique_ptr<BatchBase>> batches1;
  std::vector<std::unique_ptr<BatchBuffer>> batches2;
  std::vector<BatchBase*> batches;  // this frame's list, in drawing order
};

}  // namespace morvane::Core::ZGUI
