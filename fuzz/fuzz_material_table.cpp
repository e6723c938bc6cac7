// The packed material table from arbitrary bytes: it reads whole or is refused, never past its
// end; then every material is built (its index lists checked against the name tables). Texture
// requests are left out: they go to the texture cache, not to the table's data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/shaders/ShaderList.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/graphics/Shader.h"
#include "framework/core/MissionTask.h"
#include "framework/data/DataError.h"
#include "resources/materials/MatData.h"
#include "resources/materials/MatPack.h"
#include "resources/materials/ShaderManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    engine::Log::SetEnabled(false);
    auto* list = engine::Object::New<ShaderList>();
    list->shaders = {engine::Object::New<engine::Shader>("game/lit")};
    ZRender::ShaderManager::shaderList = list;
    return true;
  }();
  (void)once;
  const std::span<const uint8_t> bytes(data, size);
  try {
    auto table = ZFramework::Data::MatTable::Read(bytes);
    if (table.end < 0 || static_cast<size_t>(table.end) > size) __builtin_trap();
    if (table.mats.size() > 32767) __builtin_trap();
  } catch (const morvane::Framework::DataError&) {
  }
  ZFramework::Data::MatPack pack;
  const int32_t end = pack.Load(bytes);
  if (end > static_cast<int32_t>(size)) __builtin_trap();
  for (auto& m : pack.mats) m.tks.clear();
  pack.Initial();
  int answers = 0;
  for (int32_t id = -1; id <= static_cast<int32_t>(pack.mats.size()); ++id)
    pack.LoadMatAsync(id, [&answers](int32_t, int32_t) { ++answers; }, id);
  morvane::Utils::MissionTask::MainUpdate();
  pack.Dispose();
  engine::Object::ProcessPendingDestroys();
  morvane::Utils::MissionTask::ResetForTests();
  return 0;
}
