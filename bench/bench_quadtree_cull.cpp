// Culling a 1024 x 1024 big world of 200,000 instance-group entities (four trees, at most 16
// entities per leaf) and recording its instanced draws, from a street-level camera and from 50
// units above the densest block; against a plain loop over the same boxes with the shared
// frustum box test, appending the matrices that pass to a reserved vector, in the same run.
// After the run it counts the allocations of 100 warm culls, and of 100 warm culls with their
// draws recorded, and says whether both stayed at none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "tools/content/WorldWriter.h"
#include "world/DrawBuffer.h"
#include "world/FrustumCut.h"
#include "world/bigworld/QuadTreeWorld.h"

namespace {

// Relaxed order is enough, since this is only a tally and no other data is published through it.
std::atomic<long> allocations{0};

}  // namespace

// Replaces the global operator new for the whole program, so allocations made inside the world
// code and the standard containers are counted too. malloc(0) may return null, which would look
// like a failure, so an empty request asks for one byte.
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc above, so both forms of delete must hand it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ZRender::EntityInfo;
using ZRender::QTInfo;

constexpr int kEntities = 200000;
constexpr float kSize = 1024;
// The dense block lies wholly in tree 0, which therefore holds about 47,500 scattered entities
// plus 10,000 dense ones. That is 57,500, below the 65,536 that a 16-bit offset can address; more
// entities or fewer trees could overflow it.
constexpr int kTrees = 4;          // 512 x 512 each: entity offsets stay within 16 bits
constexpr float kLeaf = 8;         // 64 x 64 leaves per tree, 12 entities each on average
constexpr float kDenseCenter = 300;  // a 64 x 64 block at twice the density

struct Tree {
  std::vector<QTInfo> nodes;
  std::vector<EntityInfo> entities;
};

// Builds a full quad-tree over [x0, x0 + size] x [z0, z0 + size] whose leaves hold the entities
// inside them, children stored after their parents (breadth first).
Tree BuildTree(float x0, float z0, float size, std::vector<EntityInfo> items) {
  // A square still to be turned into a node, with the entities whose centres fall in it.
  struct Cell {
    float x, z, s;
    std::vector<EntityInfo> items;
  };
  Tree t;
  std::vector<Cell> level{{x0, z0, size, std::move(items)}};
  t.nodes.push_back({});
  // Runs parallel to level: indices[i] is the place in t.nodes reserved for level[i].
  std::vector<std::size_t> indices{0};
  while (!level.empty()) {
    std::vector<Cell> next;
    std::vector<std::size_t> nextIndices;
    for (std::size_t i = 0; i < level.size(); ++i) {
      Cell& c = level[i];
      QTInfo& n = t.nodes[indices[i]];
      // Vertically the node spans -2 to 6, which holds the entity boxes that reach from 0 to 2.
      n.aabb.center = {c.x + c.s / 2, 2, c.z + c.s / 2};
      n.aabb.extents = {c.s / 2, 4, c.s / 2};
      // Halving 512 six times gives 8, so each tree stops at the same depth, with 1 + 4 + ... +
      // 4096 = 5,461 nodes. A leaf's entities are appended in one run, which is why an offset and
      // a count describe them.
      if (c.s <= kLeaf) {
        n.eleOffset = static_cast<uint16_t>(t.entities.size());
        n.eleCount = static_cast<uint16_t>(c.items.size());
        for (auto& e : c.items) t.entities.push_back(e);
        continue;
      }
      const float h = c.s / 2;
      Cell kids[4] = {{c.x, c.z, h, {}}, {c.x + h, c.z, h, {}}, {c.x, c.z + h, h, {}}, {c.x + h, c.z + h, h, {}}};
      for (auto& e : c.items) {
        // Adds 1 for the upper x half and 2 for the upper z half, matching the order of kids. In
        // tree 0's root, h is 256, so an entity at x 300, z 100 goes to child 1 and one at 300,
        // 300 to child 3. A centre exactly on the split goes to the upper half.
        const int k = (e.center.x >= c.x + h ? 1 : 0) + (e.center.z >= c.z + h ? 2 : 0);
        kids[k].items.push_back(e);
      }
      // Has to be written before the children are appended: push_back may move t.nodes and leave n
      // dangling. The four children then follow one another from this offset.
      n.nodeOffset = static_cast<uint16_t>(t.nodes.size());
      n.nodeCount = 4;
      for (auto& k : kids) {
        nextIndices.push_back(t.nodes.size());
        t.nodes.push_back({});
        next.push_back(std::move(k));
      }
    }
    level = std::move(next);
    indices = std::move(nextIndices);
  }
  return t;
}

struct World {
  ZRender::QuadTreeWorldData* data = nullptr;
  std::shared_ptr<ZRender::QuadTreeWorld> world;
  std::vector<EntityInfo> all;
  engine::Camera* camera = nullptr;

  // Scatters the entities, packs them into four trees, and hands the table to the world along with
  // one instance group and its renderers. The plain list in all keeps the same entities for the
  // baseline.
  World() {
    engine::Log::SetEnabled(false);
    // A fixed seed gives the same sequence of draws in each run with the same library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, kSize), dense(kDenseCenter - 32, kDenseCenter + 32);
    std::vector<std::vector<EntityInfo>> perTree(kTrees);
    for (int i = 0; i < kEntities; ++i) {
      // One entity in twenty, 10,000 in all, lands in the block from 268 to 332 on both axes.
      const bool inDense = i % 20 == 0;
      const float x = inDense ? dense(rng) : u(rng);
      const float z = inDense ? dense(rng) : u(rng);
      EntityInfo e;
      e.matrix = engine::Matrix4x4::identity;
      // The last column carries the translation. The box is centred at y = 1 with half height 1,
      // so it stands on the ground.
      e.matrix(0, 3) = x;
      e.matrix(2, 3) = z;
      e.center = {x, 1, z};
      e.extent = {0.5f, 1, 0.5f};
      e.lodsize = 1;
      e.context.type = 0;
      all.push_back(e);
      // The tree number uses the same bits as the origins passed to BuildTree below: bit 0 for x,
      // bit 1 for z. Tree 2 starts at x 0, z 512.
      perTree[static_cast<std::size_t>((x >= kSize / 2 ? 1 : 0) + (z >= kSize / 2 ? 2 : 0))].push_back(e);
    }
    morvane::tools::WorldTable table;
    for (int t = 0; t < kTrees; ++t) {
      Tree tree = BuildTree((t & 1) * kSize / 2, (t >> 1) * kSize / 2, kSize / 2, std::move(perTree[static_cast<std::size_t>(t)]));
      table.trees.push_back({std::move(tree.nodes), std::move(tree.entities)});
    }
    const auto blob = morvane::tools::BuildWorldTable(table);
    data = engine::Object::New<ZRender::QuadTreeWorldData>();
    data->qtreesID = blob.qtreesID;
    data->entitiesID = blob.entitiesID;
    data->mainData = blob.bytes;
    data->insRenders = {{0, 0, 0}, {0, 0, 0}};
    ZRender::InstanceGroup g;
    g.lsd = {0.5f, 0.2f, 0.01f};
    // The group has three levels of detail but only two renderers: level 0 uses renderer 0, while
    // levels 1 and 2 share renderer 1.
    g.maxSD = 60;
    g.lod0.max = 1;
    g.lod0.index.buf[0] = 0;
    g.lod1.max = 1;
    g.lod1.index.buf[0] = 1;
    g.lod2 = g.lod1;
    data->insGroups = {g};
    data->Initial();
    world = std::make_shared<ZRender::QuadTreeWorld>();
    world->Initial(data);
    world->MainInitial();
    auto* shader = engine::Object::New<engine::Shader>("game/lit");
    auto* mesh = engine::Object::New<engine::Mesh>("rock");
    for (int32_t r = 0; r < 2; ++r) {
      auto* ex = engine::Object::New<ZRender::MaterialEx>();
      ex->mat = engine::Object::New<engine::Material>(shader);
      // The index r ties this mesh and material to renderer r, the number the group's levels refer
      // to.
      world->InsRenderBack({r, mesh, ex});
      world->insrenders[static_cast<std::size_t>(r)].draw = 1;
    }
    for (int k = 0; k < 3; ++k) world->InsLoad[static_cast<std::size_t>(k)] = 4;
    camera = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
    camera->setAspect(16.0f / 9.0f);
  }

  // Places the camera and then refreshes the frustum planes. The order matters, because the planes
  // are taken from the camera's current pose and Baseline reads them afterwards from sourcePlanes.
  // The street camera stands at z = 270, just inside the dense block.
  void Look(bool overhead) {
    engine::Transform* t = camera->transform();
    if (overhead) {
      t->setPosition({kDenseCenter, 50, kDenseCenter});
      t->setRotation(engine::Quaternion::Euler(90, 0, 0));
    } else {
      t->setPosition({kDenseCenter, 1.7f, kDenseCenter - 30});
      t->setRotation(engine::Quaternion::identity);
    }
    ZRender::FrustumCut::UpdatePlane(camera);
  }

  void CullAndRecord(bool record) {
    // The camera stands still between passes, so the change flag is raised by hand before each
    // cull.
    world->Changed = true;
    world->MainCull();
    if (record) {
      // Cleared before recording so that draws do not pile up from pass to pass.
      ZRender::DrawBuffer::Clear();
      world->DrawRenderers(world->insrenders1);
    }
  }
};

World& TheWorld() {
  // Built on first use and left alive until the process ends, so no destructor runs during static
  // teardown.
  static World* w = new World();
  return *w;
}

void Figure(benchmark::State& state, bool overhead) {
  World& w = TheWorld();
  w.Look(overhead);
  for (auto _ : state) w.CullAndRecord(true);
  // The rate counts entities in the world, not those that pass: a pass of one millisecond reports
  // 200 million per second.
  state.counters["entities/s/core"] = benchmark::Counter(static_cast<double>(kEntities) * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void Baseline(benchmark::State& state, bool overhead) {
  World& w = TheWorld();
  w.Look(overhead);
  std::array<engine::Vector4, 6> planes{};
  ZRender::FrustumCut::GetViewPlane(ZRender::FrustumCut::sourcePlanes.get(), planes, 0.3f, 1000.0f);
  std::vector<engine::Matrix4x4> passed;
  // Room for every entity is reserved up front and clear keeps it, so the timed loop does not grow
  // the vector.
  passed.reserve(w.all.size());
  for (auto _ : state) {
    passed.clear();
    for (const EntityInfo& e : w.all)
      if (!ZRender::FrustumCut::Culling(planes, e.center, e.extent)) passed.push_back(e.matrix);
    benchmark::DoNotOptimize(passed.data());
  }
  state.counters["entities/s/core"] = benchmark::Counter(static_cast<double>(kEntities) * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void BM_QuadTreeCull_Street(benchmark::State& s) { Figure(s, false); }
void BM_PlainCull_Street(benchmark::State& s) { Baseline(s, false); }
void BM_QuadTreeCull_Overhead(benchmark::State& s) { Figure(s, true); }
void BM_PlainCull_Overhead(benchmark::State& s) { Baseline(s, true); }

BENCHMARK(BM_QuadTreeCull_Street)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCull_Street)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadTreeCull_Overhead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCull_Overhead)->Unit(benchmark::kMicrosecond);

// Goal: once warm, a cull and the recording of its draws allocate nothing.
void CountAllocations() {
  World& w = TheWorld();
  bool met = true;
  for (bool overhead : {false, true}) {
    w.Look(overhead);
    for (bool record : {false, true}) {
      // The warm-up runs in the same mode as the counted passes and before the counter is read, so
      // buffers that grow on first use are not charged to the goal.
      for (int i = 0; i < 5; ++i) w.CullAndRecord(record);  // warm-up
      const long before = allocations.load();
      for (int i = 0; i < 100; ++i) w.CullAndRecord(record);
      const long counted = allocations.load() - before;
      met = met && counted == 0;
      std::printf("allocations over 100 warm %s culls%s: %ld\n", overhead ? "overhead" : "street",
                  record ? " with their draws recorded" : "", counted);
    }
  }
  std::printf("allocation goal (none after warm-up, cull and record): %s\n", met ? "met" : "NOT met");
  // The last loop pass was the overhead view with recording on, so these counts belong to that
  // view.
  const auto& b = w.world->insrenders1;
  std::printf("instances drawn from above: LOD 0 %d, LOD 1/2 %d\n", b[0].front.normal.count, b[1].front.normal.count);
}

}  // namespace

int main(int argc, char** argv) {
  const int rc = morvane::bench::RunWithRatios(
      argc, argv,
      {{"BM_QuadTreeCull_Street", "BM_PlainCull_Street"}, {"BM_QuadTreeCull_Overhead", "BM_PlainCull_Overhead"}});
  // Runs after the benchmarks and builds the world itself if none of them did. A missed goal is
  // only printed; the exit code stays that of the ratio run.
  CountAllocations();
  return rc;
}
