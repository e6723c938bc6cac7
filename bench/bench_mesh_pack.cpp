// Requests for done slots of the scene mesh cache (4,096 guids, one mesh each) through
// MeshPack::LoadMeshAsyncM, against a hand-written loop doing the same work over plain arrays in
// the same run: the map lookup, the generation stamp, the liveness test of the slot's meshes and
// the callback.
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "framework/core/MissionTask.h"
#include "framework/strings/ShortGuid.h"
#include "resources/packs/MeshPack.h"
#include "resources/packs/PackManager.h"

namespace {

using morvane::Framework::ShortGuid;
using ZFramework::Data::MeshArray;
using ZFramework::Data::MeshPack;
using ZFramework::Data::PackManager;

// Guids and slots share this count. The first guid part is i * 7919 + 1, so it differs for each i
// and reaches at most 4095 * 7919 + 1 = 32,428,306, well within an int32_t.
constexpr int32_t kGuids = 4096;

struct Fixture {
  std::vector<ShortGuid> guids;
  std::vector<engine::Mesh*> meshes;
  MeshPack pack;

  // Guid i is mapped to slot i, and that slot gets one live mesh and the finished state 2. The
  // pack is sized first because the loop indexes its caches directly.
  Fixture() {
    pack.Initial(kGuids);
    for (int32_t i = 0; i < kGuids; ++i) {
      guids.emplace_back(i * 7919 + 1, i);
      auto* mesh = engine::Object::New<engine::Mesh>();
      meshes.push_back(mesh);
      pack.pairs()[guids.back()] = i;
      pack.caches()[static_cast<std::size_t>(i)] =
          MeshPack::MeshCache{std::make_shared<MeshArray>(MeshArray{mesh}), 0, 2};
    }
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_LoadMeshAsyncM(benchmark::State& state) {
  Fixture& f = Shared();
  int64_t sum = 0;
  const morvane::Utils::MissionTask::Callback callback = [&sum](int32_t tag, int32_t slot) { sum += tag + slot; };
  for (auto _ : state) {
    for (int32_t i = 0; i < kGuids; ++i) f.pack.LoadMeshAsyncM(f.guids[static_cast<std::size_t>(i)], callback, i);
    benchmark::DoNotOptimize(sum);
  }
  // A done slot has to be answered inside the request. If one waited instead, the timing would
  // cover different work from the plain loop, so the run is marked as an error.
  if (morvane::Utils::MissionTask::Max() != 0) state.SkipWithError("a done slot registered a wait");
  state.SetItemsProcessed(state.iterations() * kGuids);
}

// The same work over plain arrays.
struct PlainSlot {
  std::shared_ptr<MeshArray> meshs;
  int32_t cid = 0;
  int32_t state = 0;
};

// Fills its own map and slots before timing starts, reusing the fixture's guids and meshes so both
// benchmarks look up the same keys and test the same objects.
void BM_PlainLoop(benchmark::State& state) {
  Fixture& f = Shared();
  std::unordered_map<ShortGuid, int32_t> pairs;
  std::vector<PlainSlot> slots(kGuids);
  for (int32_t i = 0; i < kGuids; ++i) {
    pairs[f.guids[static_cast<std::size_t>(i)]] = i;
    slots[static_cast<std::size_t>(i)] = PlainSlot{std::make_shared<MeshArray>(MeshArray{f.meshes[static_cast<std::size_t>(i)]}), 0, 2};
  }
  int64_t sum = 0;
  const morvane::Utils::MissionTask::Callback callback = [&sum](int32_t tag, int32_t slot) { sum += tag + slot; };
  for (auto _ : state) {
    for (int32_t i = 0; i < kGuids; ++i) {
      // The result of find is used without a check because every guid was inserted above.
      const int32_t slot = pairs.find(f.guids[static_cast<std::size_t>(i)])->second;
      PlainSlot& s = slots[static_cast<std::size_t>(slot)];
      s.cid = PackManager::CacheID;
      // The null test comes before the mesh loop, which dereferences the array.
      bool done = s.state == 2 && s.meshs;
      if (done)
        for (const auto& m : *s.meshs) done = done && static_cast<bool>(m);
      // Slot equals tag here, so one pass adds 2 * (0 + ... + 4095) = 16,773,120 to the sum.
      if (done) callback(i, slot);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kGuids);
}

BENCHMARK(BM_LoadMeshAsyncM);
BENCHMARK(BM_PlainLoop);

}  // namespace

int main(int argc, char** argv) {
  return morvane::bench::RunWithRatios(argc, argv, {{"BM_LoadMeshAsyncM", "BM_PlainLoop"}});
}
