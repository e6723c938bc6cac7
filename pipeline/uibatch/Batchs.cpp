/*
 * Hands out pooled batches in call order, making a new object only when a pool runs out.
 */
#include "pipeline/uibatch/Batchs.h"

namespace morvane::Core::ZGUI {

void Batchs::Reset() {
  top1 = 0;
  top2 = 0;
  batches.clear();
}

namespace {
template <class T>
T* Take(std::vector<std::unique_ptr<T>>& pool, int& top, std::vector<BatchBase*>& frame) {
  if (top < 0) top = 0;
  if (static_cast<std::size_t>(top) >= pool.size()) pool.push_back(std::make_unique<T>());
  // The pool owns its objects through unique_ptr, so pointers already in the frame list stay valid
  // when the vector grows.
  T* batch = pool[static_cast<std::size_t>(top)].get();
  frame.push_back(batch);
  ++top;
  return batch;
}
}  // namespace

BatchBase* Batchs::GetBatchBase() { return Take(batches1, top1, batches); }
BatchBuffer* Batchs::GetNextBatch() { return Take(batches2, top2, batches); }

}  // namespace morvane::Core::ZGUI
