#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/particles/ParticleModules.h"
#include "resources/particles/ModuleSetStore.h"

using ZFramework::Data::ModuleSetStore;

namespace {

std::shared_ptr<const engine::CurvePair> Curves() {
  return std::make_shared<const engine::CurvePair>(
      engine::CurvePair{nullptr, std::make_shared<const engine::AnimationCurve>()});
}

TEST(ModuleSetStoreTest, SetsKeepTheirValuesAndLetGoOfWhatTheyHoldWhenDroppedOrWhenTheStoreEnds) {
  const auto first = Curves();
  const auto last = Curves();
  std::optional<ModuleSetStore> store(std::in_place);

  engine::ParticleModules from;
  from.main.duration = 2.5f;
  from.main.startLifetime.curves = first;
  engine::ParticleModules& copied = store->Make(from);
  engine::ParticleModules& fresh = store->Make();
  // Enough sets to need more than one block: earlier sets stay where they were.
  for (std::size_t i = 0; i < ModuleSetStore::kSetsPerBlock; ++i) store->Make().emission.rateOverTime.constantMax = 7.0f;
  EXPECT_EQ(copied.main.duration, 2.5f);
  EXPECT_EQ(copied.main.startLifetime.curves, first);
  EXPECT_EQ(fresh.main.duration, engine::DefaultParticleModules()->main.duration);
  EXPECT_EQ(fresh.shape.angle, engine::DefaultParticleModules()->shape.angle);

  // `first` is held here, by `from` and by each set copied from it.
  store->Make(from).main.startSizeX.curves = last;
  EXPECT_EQ(first.use_count(), 4);
  EXPECT_EQ(last.use_count(), 2);
  store->DropLast();  // a set whose filling failed
  EXPECT_EQ(first.use_count(), 3);
  EXPECT_EQ(last.use_count(), 1);
  EXPECT_EQ(store->size(), ModuleSetStore::kSetsPerBlock + 2);

  store.reset();
  EXPECT_EQ(first.use_count(), 2);
}

TEST(ModuleSetStoreTest, TheBlocksOfAStoreThatIsGoneServeTheNextOneUpToTheBound) {
  // Every set of the bound's worth of blocks and two more.
  {
    ModuleSetStore big;
    for (std::size_t i = 0; i < (ModuleSetStore::kSpareBlocks + 2) * ModuleSetStore::kSetsPerBlock; ++i) big.Make();
  }
  EXPECT_EQ(ModuleSetStore::SpareBlocks(), ModuleSetStore::kSpareBlocks);

  {
    ModuleSetStore next;
    next.Make().main.duration = 9.0f;
    EXPECT_EQ(ModuleSetStore::SpareBlocks(), ModuleSetStore::kSpareBlocks - 1);
    // A block taken back holds what the new store made, not what the old one left there.
    EXPECT_EQ(next.Make().main.duration, engine::DefaultParticleModules()->main.duration);
  }
  EXPECT_EQ(ModuleSetStore::SpareBlocks(), ModuleSetStore::kSpareBlocks);
}

}  // namespace
