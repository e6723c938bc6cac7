// Building 1,000 static objects (3 nodes, 2 renderers, materials and meshes already there) with
// MeshRenderFactory::Create, against making the same objects and components with direct engine
// calls, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/shaders/ShaderList.h"
#include "bench/BenchRatio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/LODGroup.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "framework/core/MissionTask.h"
#include "resources/factories/MeshRenderFactory.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/ShaderManager.h"
#include "resources/packs/IMesh.h"
#include "tools/content/FactoryBlobWriters.h"
#include "tools/content/MaterialTableWriter.h"

namespace {

constexpr int kObjects = 1000;

// A mesh source whose groups are all loaded: every answer comes inside the request.
class LoadedMeshes final : public ZFramework::Data::IMesh {
 public:
  LoadedMeshes() : mesh_(engine::Object::New<engine::Mesh>("rock")) {}
  // Calls back before returning, so no request is left waiting. The slot packs both ids: mid 2 and
  // nid 1 give 2 * 65,536 + 1 = 131,073.
  void LoadMeshAsync(int32_t mid, int32_t nid, morvane::Utils::MissionTask::Callback callback, int32_t tag) override {
    callback(tag, mid << 16 | nid);
  }
  engine::Mesh* MatchMesh(int32_t, int32_t) override { return mesh_; }

 private:
  engine::Mesh* mesh_;
};

// Prepares everything a static object needs before timing starts. The steps depend on each other:
// the shader list is in place before the material table naming its shader is loaded, and both
// materials are requested before MainUpdate finishes them.
struct World {
  ZFramework::Data::MatPack mats;
  LoadedMeshes meshes;
  std::vector<uint8_t> blob;
  World() {
    engine::Log::SetEnabled(false);
    auto* list = engine::Object::New<ShaderList>();
    list->shaders = {engine::Object::New<engine::Shader>("game/lit")};
    ZRender::ShaderManager::shaderList = list;
    morvane::tools::MaterialTable table;
    table.shaders = {"game/lit"};
    table.materials = {morvane::tools::MaterialRecord{}, morvane::tools::MaterialRecord{}};
    mats.Load(table.Build());
    mats.Initial();
    for (int id = 0; id < 2; ++id) mats.LoadMatAsync(id, [](int32_t, int32_t) {}, 0);
    morvane::Utils::MissionTask::MainUpdate();  // the materials are built
    morvane::tools::StaticTemplate t;
    // These nodes mirror the ones written out in BM_DirectEngineCalls: a sits at x = 1, and b is
    // stretched to 2 along x and turned 90 degrees about y. A change here has to be repeated
    // there, or the two benchmarks build different objects.
    morvane::tools::PackedNode a, b;
    a.px = 1.0f;
    b.sx = 2.0f;
    // For a turn of 90 degrees, both the y and w parts are the sine and cosine of 45 degrees,
    // 0.7071068.
    b.rotation = std::array<float, 4>{0, 0.7071068f, 0, 0.7071068f};
    t.root.children = {a, b};
    t.renderers = {{1, 0, 0, 0}, {2, 1, 0, 1}};
    morvane::tools::StaticObjectBlobWriter w;
    w.Add(t);
    blob = w.Build();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_Create(benchmark::State& state) {
  World& world = TheWorld();
  // The factory is set up once outside the timed loop, so the figure covers Create alone and not
  // the reading of the blob in Initial.
  ZFramework::Data::MeshRenderFactory factory;
  factory.matPack = &world.mats;
  factory.meshPack = &world.meshes;
  factory.Initial(world.blob);
  std::vector<engine::GameObject*> made(kObjects);
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) made[static_cast<std::size_t>(i)] = factory.Create(0);
    // Objects are torn down with the clock stopped, on each pass, so they neither count towards
    // the time nor build up across iterations.
    state.PauseTiming();
    for (auto* go : made) engine::Object::DestroyImmediate(go);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_DirectEngineCalls(benchmark::State& state) {
  World& world = TheWorld();
  // Both materials were finished in World's constructor, so they can be fetched directly here
  // without a request.
  engine::Material* m0 = world.mats.GetMat(0);
  engine::Material* m1 = world.mats.GetMat(1);
  engine::Mesh* mesh = world.meshes.MatchMesh(0, 0);
  std::vector<engine::GameObject*> made(kObjects);
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      auto* root = engine::GameObject::Create();
      auto* a = engine::GameObject::Create();
      auto* b = engine::GameObject::Create();
      // With false the child keeps its local values rather than its world pose; the wanted local
      // pose is set right after.
      a->transform()->SetParent(root->transform(), false);
      a->transform()->SetLocalPositionAndRotation({1, 0, 0}, engine::Quaternion::identity);
      b->transform()->SetParent(root->transform(), false);
      b->transform()->SetLocalPositionAndRotation({0, 0, 0}, engine::Quaternion(0, 0.7071068f, 0, 0.7071068f));
      b->transform()->setLocalScale({2, 1, 1});
      // Node a gets the first material and b the second, while both share one mesh. The root stays
      // without a renderer, which gives three nodes and two renderers.
      for (auto [node, material] : {std::pair{a, m0}, std::pair{b, m1}}) {
        auto* r = node->AddComponent<engine::MeshRenderer>();
        r->setSharedMaterial(material);
        node->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
      }
      // Only the root is kept, since the teardown below works from it.
      made[static_cast<std::size_t>(i)] = root;
    }
    state.PauseTiming();
    for (auto* go : made) engine::Object::DestroyImmediate(go);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectEngineCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The pair has to use the names under which the benchmarks are registered above, the measured
  // one first and its baseline second.
  return morvane::bench::RunWithRatios(argc, argv, {{"BM_Create", "BM_DirectEngineCalls"}});
}
