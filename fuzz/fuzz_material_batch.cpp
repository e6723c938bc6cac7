// The material batch renderer's creation from arbitrary entity and area tables, then area
// selection over every index and beyond, and its cull. Nothing may read outside the tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "world/CustomRender.h"
#include "world/MaterialBatchRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEnabled(false), true);
  (void)quiet;
  if (size < 2) return 0;
  const std::size_t areaCount = std::min<std::size_t>((data[0] | (data[1] << 8)) % 512, (size - 2) / 2);
  std::vector<uint16_t> area(areaCount);
  if (areaCount) std::memcpy(area.data(), data + 2, areaCount * 2);
  const std::size_t rest = 2 + areaCount * 2;

  auto* go = engine::GameObject::Create("batch");
  go->SetActive(false);
  auto* r = go->AddComponent<ZRender::MaterialBatchRender>();
  r->areaData = area;
  r->EntityData.assign(data + rest, data + size);
  r->bufferCount = 16;
  go->SetActive(true);
  if (r->JobsA.len != static_cast<int32_t>((size - rest) / StaticEntityData2::Size)) __builtin_trap();
  for (int32_t i = -1; i <= static_cast<int32_t>(areaCount / 2) + 1; ++i) {
    r->SelectArea(i);
    r->preIndex = i + 1;
    r->Cull();
  }
  engine::Object::DestroyImmediate(go);
  ZRender::CustomRender::ResetForTests();
  return 0;
}
