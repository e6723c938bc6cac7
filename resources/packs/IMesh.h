#pragma once
// The mesh source of the object factories and the particle reader: makes a mesh group available
// and answers callback(tag, group << 16 | name index), and finds a group's mesh by name index.
#include <cstdint>

#include "engine/graphics/Mesh.h"
#include "framework/core/MissionTask.h"

namespace ZFramework::Data {

class IMesh {
 public:
  virtual ~IMesh() = default;
  virtual void LoadMeshAsync(int32_t mid, int32_t nid, morvane::Utils::MissionTask::Callback callback, int32_t tag) = 0;
  virtual engine::Mesh* MatchMesh(int32_t meshID, int32_t nameID) = 0;
};

}  // namespace ZFramework::Data
