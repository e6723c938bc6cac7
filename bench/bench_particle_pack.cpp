// Restoring 10,000 particle systems (200 distinct records, sharing 50 curves) with
// ParticlePack::Load, against reading the same record bytes with ByteFixStream into a flat
// array, in the same run. Systems restored from one record share one module set, so a restore
// decodes each record once and then writes the renderer and the play state of each system.
// BM_Load restores systems as a factory does, right after their objects are made; BM_LoadCold
// restores into 10,000 components made long before, none of them in the cache any more;
// BM_LoadInCache restores into systems that stay in the cache, each given the default set first
// as a fresh one has, which is the restore's own work without the memory the objects live in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "framework/data/ByteFixStream.h"
#include "resources/particles/ParticlePack.h"
#include "tools/content/ParticleBlobWriter.h"

namespace {

using morvane::tools::ModuleRecordWriter;
using morvane::tools::PackedCurve;
using morvane::tools::PackedGradient;

constexpr int kDistinct = 200;
constexpr int kLoads = 10000;

struct Fixture {
  std::vector<uint8_t> blob;
  std::vector<std::pair<int32_t, int32_t>> ranges;  // each system's records: offset, length
};

const Fixture& TheFixture() {
  static const Fixture f = [] {
    morvane::tools::ParticleBlobWriter w;
    for (int i = 0; i < 50; ++i) w.AddCurve({{0, 0.1f * i}, {0.5f, 1}, {1, 0}});
    w.AddColorKeys({{{255, 128, 0, 255}, 0}, {{255, 255, 255, 255}, 1}});
    w.AddAlphaKeys({{0, 1}, {1, 0}});
    w.AddBursts({{0, 0, PackedCurve::Constant(10), 1, 0, 1}});
    Fixture out;
    std::vector<std::size_t> sizes;
    for (int s = 0; s < kDistinct; ++s) {
      ModuleRecordWriter r;
      const uint16_t c = static_cast<uint16_t>(s % 50);
      // Main: duration, lifetime (curve), speed, size (curve), colour, max particles.
      r.I32(1 << 8 | 1 << 14 | 1 << 16 | 1 << 17 | 1 << 18 | 1 << 27).U24(1 << 6 | 1 << 10);
      r.F32(2.0f).Curve(PackedCurve::Curve(c)).F32(3.0f).Curve(PackedCurve::Curve(c));
      r.Gradient(PackedGradient::Of(0, false, false, true)).U16(200);
      r.U8(1 << 4 | 1 << 6).F32(20.0f);                               // emission with bursts
      r.I32(1 << 5 | 1 << 9 | 1 << 14).I16(0).U8(4).F32(0.5f).F32(30);  // shape
      PackedGradient fade = PackedGradient::Of(1, false, false, true);
      r.Gradient(fade);                                                // colour over lifetime
      r.U8(1 << 0).U8(1).U16(static_cast<uint16_t>((s + 7) % 50));    // size over lifetime
      r.I32(1 << 5 | 1 << 24).I16(1).F32(1.5f).I16(static_cast<int16_t>(s % 5));  // renderer
      sizes.push_back(r.size());
      w.AddSystem(1u << 0 | 1u << 1 | 1u << 7 | 1u << 9 | 1u << 22, r.bytes());
    }
    out.blob = w.Build();
    int32_t at = 36 + 6 * kDistinct;
    for (std::size_t n : sizes) {
      out.ranges.emplace_back(at, static_cast<int32_t>(n));
      at += static_cast<int32_t>(n);
    }
    return out;
  }();
  return f;
}

// A root object with `count` particle systems below it, one per child.
std::pair<engine::GameObject*, std::vector<engine::ParticleSystem*>> MakeSystems(int count) {
  auto* root = engine::GameObject::Create("fx");
  std::vector<engine::ParticleSystem*> systems;
  for (int i = 0; i < count; ++i) {
    auto* go = engine::GameObject::Create("ps");
    go->transform()->SetParent(root->transform());
    systems.push_back(go->AddComponent<engine::ParticleSystem>());
  }
  return {root, std::move(systems)};
}

// Systems as a factory restores them: the objects of an effect (10 systems) are made and
// restored right after, then torn down, a thousand times per pass. Only the pack's set-up and
// the loads are timed, by the steady clock (stopping the benchmark's own timer costs a system
// call per effect).
void BM_Load(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  const Fixture& f = TheFixture();
  constexpr int perBatch = 10;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    Clock::duration spent{};
    auto start = Clock::now();
    ZFramework::Data::ParticlePack pack;
    pack.Initial(f.blob);
    spent += Clock::now() - start;
    for (int batch = 0; batch < kLoads / perBatch; ++batch) {
      const auto [root, systems] = MakeSystems(perBatch);
      start = Clock::now();
      for (int i = 0; i < perBatch; ++i)
        benchmark::DoNotOptimize(pack.Load((batch * perBatch + i) % kDistinct, systems[static_cast<std::size_t>(i)]));
      spent += Clock::now() - start;
      engine::Object::DestroyImmediate(root);
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  state.SetItemsProcessed(state.iterations() * kLoads);
}

// The same loads into 10,000 components made long before, none of them in the cache any more:
// each load pays memory latency on its component that the flat read never does.
void BM_LoadCold(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  const Fixture& f = TheFixture();
  const auto [root, systems] = MakeSystems(kLoads);
  for (auto _ : state) {
    ZFramework::Data::ParticlePack pack;
    pack.Initial(f.blob);
    for (int i = 0; i < kLoads; ++i) benchmark::DoNotOptimize(pack.Load(i % kDistinct, systems[i]));
  }
  engine::Object::DestroyImmediate(root);
  state.SetItemsProcessed(state.iterations() * kLoads);
}

void BM_LoadInCache(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  const Fixture& f = TheFixture();
  const auto [root, systems] = MakeSystems(10);
  for (auto _ : state) {
    ZFramework::Data::ParticlePack pack;
    pack.Initial(f.blob);
    for (int i = 0; i < kLoads; ++i) {
      engine::ParticleSystem* ps = systems[static_cast<std::size_t>(i % 10)];
      ps->setModules(engine::DefaultParticleModules());
      benchmark::DoNotOptimize(pack.Load(i % kDistinct, ps));
    }
  }
  engine::Object::DestroyImmediate(root);
  state.SetItemsProcessed(state.iterations() * kLoads);
}

void BM_ReadRecordBytes(benchmark::State& state) {
  const Fixture& f = TheFixture();
  std::vector<uint8_t> flat;
  for (auto _ : state) {
    morvane::Data::Extension::ByteFixStream s{f.blob, 0};
    flat.clear();
    for (int i = 0; i < kLoads; ++i) {
      s.pos = 36 + 6 * (i % kDistinct);
      const int32_t at = s.ReadInt24();
      benchmark::DoNotOptimize(s.ReadInt24());
      s.pos = at;
      const int32_t len = f.ranges[static_cast<std::size_t>(i % kDistinct)].second;
      const std::size_t base = flat.size();
      flat.resize(base + static_cast<std::size_t>(len));
      s.Read(flat, static_cast<int32_t>(base), len);
    }
    benchmark::DoNotOptimize(flat.data());
  }
  state.SetItemsProcessed(state.iterations() * kLoads);
}

BENCHMARK(BM_Load)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecordBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int rc =
      morvane::bench::RunWithRatios(argc, argv, {{"BM_Load/iterations:50/manual_time", "BM_ReadRecordBytes"},
                                {"BM_LoadCold", "BM_ReadRecordBytes"},
                                {"BM_LoadInCache", "BM_ReadRecordBytes"}});
  std::printf("goal: BM_Load/iterations:50/manual_time / BM_ReadRecordBytes at most 3.00x\n");
  return rc;
}
