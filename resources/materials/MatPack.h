#pragma once
// A world's packed material table. Read once, each material is built the first time a renderer
// asks for it (shader, queue, cull mode, values, texture transforms, keywords, then its textures
// through the texture cache) and shared by every renderer of the world. Requests answer
// callback(tag, material id) through the wait-until table, or -1 when no material can be built.
// Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"
#include "framework/core/MissionTask.h"
#include "resources/materials/MatData.h"

namespace ZFramework::Data {

class MatPack {
 public:
  struct MatCache {
    engine::Handle<engine::Material> mat;
    int32_t refCount = 0;
    int32_t state = 0;  // 0 not built, 1 building, 2 ready, 3 failed (no shader)
    int32_t texCount = 0;
    int32_t allTex = 0;
    uint32_t build = 0;  // which build the texture answers belong to
  };

  MatPack();
  ~MatPack();
  MatPack(const MatPack&) = delete;
  MatPack& operator=(const MatPack&) = delete;

  std::vector<engine::Handle<engine::Shader>> _shaders;
  std::vector<std::string> shaders, kws, Table_Float, Table_Float4, Table_Tex;
  std::vector<int32_t> ID_Float, ID_Float4, ID_Tex;
  std::vector<MatData> mats;
  std::vector<MatCache> materials;
  static inline const std::vector<std::string> def{};
  bool _dispose = false;

  // Reads the table from offset 0 and returns the offset after the last record. A malformed
  // table is logged once, leaves no tables and no materials, and returns -1.
  int32_t Load(std::span<const uint8_t> stream);
  // Resolves property identifiers and shaders and makes one empty build slot per material.
  // Materials built before stay owned by the table until Dispose.
  void Initial();
  void LoadMatAsync(int32_t id, morvane::Utils::MissionTask::Callback callback, int32_t index);
  // Null for an id outside the table and a material not built yet.
  engine::Material* GetMat(int32_t insID) const;
  // Once: destroys every material built from the table.
  void Dispose();

 private:
  bool HasSlot(int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) < materials.size(); }
  void Build(int32_t id, MatCache& slot);
  void LoadTexCallback(int32_t tag, int32_t texID, uint32_t build);
  bool WaitCacheState(int32_t mid) const;

  std::vector<engine::Handle<engine::Material>> retired_;
  uint32_t builds_ = 0;
  std::shared_ptr<char> alive_;
};

}  // namespace ZFramework::Data
