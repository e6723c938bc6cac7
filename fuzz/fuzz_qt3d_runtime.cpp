// The game-object culler's tables from arbitrary bytes: the first bytes choose render fields
// (instance, child path, LOD record), the rest is split into instance and LOD tables. Reading
// never crashes; nothing outside a table is used.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "world/bigworld/QuadTree3DRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  if (size < 16) return 0;
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  };
  ZRender::QuadTree3DRuntime rt;
  rt.clock = [] { return int64_t{0}; };
  const size_t split = 16 + (size - 16) * data[15] / 255;
  rt.InsData.assign(data + 16, data + split);
  rt.lodData.assign(data + split, data + size);
  // A live instance with two children stands in for created objects.
  auto* root = engine::GameObject::Create("root");
  engine::GameObject::Create("a")->transform()->SetParent(root->transform());
  engine::GameObject::Create("b")->transform()->SetParent(root->transform());
  rt.GameBuffer.resize(2);
  rt.GameBuffer[0].obj = root;
  rt.GameBuffer[0].trans = root->transform();
  ZRender::QTRenderData r;
  r.instanceID = word(0);
  r.subID = word(4);
  r.lod = word(8);
  rt.renders = {r, r};
  rt.renders[1].instanceID = data[12];
  rt.objBuffer.resize(2);
  rt.objBuffer[0].state = (data[13] & 1) != 0;
  rt.objBuffer[1].state = (data[13] & 2) != 0;
  (void)ZRender::QuadTree3DRuntime::FindTransform(root->transform(), r.subID);
  rt.Update2();
  rt.Update2();
  engine::Object::DestroyImmediate(root);
  return 0;
}
