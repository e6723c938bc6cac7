#include "resources/particles/ModuleSetStore.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace ZFramework::Data {

struct ModuleSetStore::Block {
  alignas(engine::ParticleModules) std::byte bytes[kSetsPerBlock * sizeof(engine::ParticleModules)];
};

namespace {

// The blocks of stores that are gone. A store's last holder may let go of it on any thread, so
// the list is locked; it is made once and never destroyed, so a store that outlives the
// process's static objects still finds it.
struct SpareList {
  SpareList() { blocks.reserve(ModuleSetStore::kSpareBlocks); }  // giving one back never allocates
  std::mutex lock;
  std::vector<void*> blocks;
};

SpareList& Spares() {
  static SpareList* const spares = new SpareList;
  return *spares;
}

}  // namespace

ModuleSetStore::~ModuleSetStore() {
  for (std::size_t i = 0; i < count_; ++i) At(i)->~ParticleModules();
  SpareList& spares = Spares();
  std::lock_guard<std::mutex> hold(spares.lock);
  for (Block* b : blocks_) {
    if (spares.blocks.size() < kSpareBlocks) spares.blocks.push_back(b);
    else delete b;
  }
}

void* ModuleSetStore::Place(std::size_t index) const {
  return blocks_[index / kSetsPerBlock]->bytes + (index % kSetsPerBlock) * sizeof(engine::ParticleModules);
}

engine::ParticleModules* ModuleSetStore::At(std::size_t index) const {
  return std::launder(static_cast<engine::ParticleModules*>(Place(index)));
}

void* ModuleSetStore::NextPlace() {
  if (count_ == blocks_.size() * kSetsPerBlock) {
    blocks_.reserve(blocks_.size() + 1);  // the block taken next is never lost to a failed push
    Block* b = nullptr;
    {
      SpareList& spares = Spares();
      std::lock_guard<std::mutex> hold(spares.lock);
      if (!spares.blocks.empty()) {
        b = static_cast<Block*>(spares.blocks.back());
        spares.blocks.pop_back();
      }
    }
    if (!b) b = new Block;
    blocks_.push_back(b);
  }
  return Place(count_);
}

template <class... From>
engine::ParticleModules& ModuleSetStore::Emplace(const From&... from) {
  auto* set = new (NextPlace()) engine::ParticleModules(from...);
  ++count_;
  return *set;
}

engine::ParticleModules& ModuleSetStore::Make(const engine::ParticleModules& from) { return Emplace(from); }
engine::ParticleModules& ModuleSetStore::Make() { return Emplace(); }

void ModuleSetStore::DropLast() {
  if (count_ == 0) return;
  At(count_ - 1)->~ParticleModules();
  --count_;
}

std::size_t ModuleSetStore::SpareBlocks() {
  SpareList& spares = Spares();
  std::lock_guard<std::mutex> hold(spares.lock);
  return spares.blocks.size();
}

}  // namespace ZFramework::Data
