/*
 * Recycles command buffers: Get takes a free one or makes a new one, and Release returns it. The
 * pool owns the buffers throughout, so callers must not delete them.
 */
#include "engine/srp/CommandBufferPool.h"

#include <algorithm>

namespace engine {

namespace {
// The first list owns the buffers and the second points to the idle ones. Each buffer is allocated
// separately, so handed-out pointers survive growth of the list.
struct Pool {
  std::vector<std::unique_ptr<CommandBuffer>> all;
  std::vector<CommandBuffer*> free;
};
Pool& P() {
  static Pool p;
  return p;
}
}  // namespace

CommandBuffer* CommandBufferPool::Get(std::string name) {
  auto& p = P();
  CommandBuffer* b = nullptr;
  if (!p.free.empty()) {
    b = p.free.back();
    p.free.pop_back();
  } else {
    p.all.push_back(std::make_unique<CommandBuffer>());
    b = p.all.back().get();
  }
  b->name = std::move(name);
  b->Clear();
  return b;
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
  if (!buffer) return;
  auto& p = P();
  const bool ours = std::any_of(p.all.begin(), p.all.end(), [buffer](const auto& b) { return b.get() == buffer; });
  // A second release is ignored; otherwise the same buffer could be handed to two callers.
  if (!ours || std::find(p.free.begin(), p.free.end(), buffer) != p.free.end()) return;
  buffer->Clear();
  p.free.push_back(buffer);
}

std::size_t CommandBufferPool::Made() { return P().all.size(); }

std::size_t CommandBufferPool::InUse() { return P().all.size() - P().free.size(); }

// Destroys every buffer, including those handed out, so earlier pointers must not be used
// afterwards.
void CommandBufferPool::ResetForTests() { P() = Pool{}; }

}  // namespace engine
