#pragma once
// The module sets one particle pack makes, owned together. Systems restored from the pack hold
// them through the store's one reference count (an aliasing shared pointer), so the store lives
// until the last system holding any of its sets is gone.
//
// Sets are made in blocks of several, and the blocks of a store that is gone are kept for the
// next store, up to a bound: a scene change frees a pack's few hundred sets of 4 KB each and
// makes as many for the next pack at once, which would otherwise give the memory back to the
// system and fault every page of it in again.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/particles/ParticleModules.h"

namespace ZFramework::Data {

class ModuleSetStore {
 public:
  static constexpr std::size_t kSetsPerBlock = 16;
  // Spare blocks kept for later stores, the whole process together (about 1 MB).
  static constexpr std::size_t kSpareBlocks = 16;

  ModuleSetStore() = default;
  ~ModuleSetStore();
  ModuleSetStore(const ModuleSetStore&) = delete;
  ModuleSetStore& operator=(const ModuleSetStore&) = delete;

  // A copy of `from` in the store's next place, for the caller to fill in before it hands the
  // set out; `DropLast` takes back the set made last (one whose filling failed).
  engine::ParticleModules& Make(const engine::ParticleModules& from);
  // A fresh set, as every newly added system holds: built from the defaults, which reads no
  // memory, where a copy of the default set would read all of it.
  engine::ParticleModules& Make();
  void DropLast();
  std::size_t size() const { return count_; }

  // Spare blocks held for later stores right now.
  static std::size_t SpareBlocks();

 private:
  struct Block;
  void* Place(std::size_t index) const;  // where set `index` lives
  void* NextPlace();                      // where the next set goes, a block added when full
  template <class... From>
  engine::ParticleModules& Emplace(const From&... from);  // a set made in the next place
  engine::ParticleModules* At(std::size_t index) const;
  std::vector<Block*> blocks_;
  std::size_t count_ = 0;
};

}  // namespace ZFramework::Data
