// A scene data pack from arbitrary bytes, over a material table of four materials and a mesh
// table of two groups: after Load and its checks, every prefab is handed to the SRP entity pool at
// three screen sizes, every light slot, and then the pool's asset step runs. A surviving index
// that leaves its table is a fault the sanitizer reports.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "framework/core/MissionTask.h"
#include "world/bigworld/SceneDataPack.h"
#include "world/bigworld/SrpEntityGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  auto pack = std::make_shared<ZRender::SceneDataPack>();
  pack->mats = std::make_shared<ZFramework::Data::MatPack>();
  pack->mats->mats.resize(4);
  pack->meshPack = std::make_shared<ZFramework::Data::SceneMeshPack>();
  pack->meshPack->msg.resize(2);
  pack->meshPack->names = {"a", "b"};
  pack->meshPack->meshs.assign(2, std::make_shared<ZFramework::Data::MeshArray>());
  pack->Load(std::span<const uint8_t>(data, size));
  ZRender::SrpEntityGroup::dataPack() = pack;
  {
    ZRender::SrpEntityGroup pool;
    pool.Initial();
    const engine::Matrix4x4 m = engine::Matrix4x4::identity;
    const std::size_t slots = pack->offsets.size() + 1;
    for (std::size_t p = 0; p < pack->fabs.size() + 1; ++p)
      for (float sh : {100.0f, 0.0f, -1.0f})
        for (std::size_t id = 0; id < slots && id < 8; ++id)
          pool.AddMatrix(m, static_cast<int32_t>(0x1000 + p), static_cast<int32_t>(id), sh);
    pool.CullDone();
    pool.UpdateAsset();
    for (int32_t r = 0; r < static_cast<int32_t>(pack->caches.size()) + 1; ++r) pack->LoadRenderM(r, {});
    pack->Poll();
    if (pool.Root) engine::Object::DestroyImmediate(pool.Root->gameObject());
    pool.Dispose();
  }
  ZRender::SrpEntityGroup::dataPack().reset();
  morvane::Utils::MissionTask::ResetForTests();
  return 0;
}
