#pragma once
// Builds the static object templates of a world's static object blob on demand: a tree of empty
// objects with their local poses, mesh renderers whose materials come from the material table and
// whose meshes come from the mesh source, and an optional level-of-detail group. A renderer stays
// off until its material has arrived. The blob comes with downloaded scene data: a template that
// does not fit its blob (an id, offset or node number outside it, a record cut short) builds
// nothing, logs, and Create returns null.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Object.h"
#include "framework/data/ByteFixStream.h"
#include "resources/factories/FactoryRecords.h"
#include "resources/factories/NodeTree.h"
#include "resources/packs/ArrayCache.h"

namespace engine {
class GameObject;
class MeshRenderer;
class MeshFilter;
}  // namespace engine

namespace ZFramework::Data {

class MatPack;
class IMesh;

class MeshRenderFactory {
 public:
  MeshRenderFactory();
  ~MeshRenderFactory();
  MeshRenderFactory(const MeshRenderFactory&) = delete;
  MeshRenderFactory& operator=(const MeshRenderFactory&) = delete;

  std::vector<MRFab> prefabs;
  morvane::Data::Extension::ByteFixStream fabData;
  ArrayCache<engine::MeshRenderer> renders;
  ArrayCache<engine::MeshFilter> filters;
  std::vector<engine::GameObject*> tmp;
  std::vector<engine::MeshRenderer*> mrs;
  MatPack* matPack = nullptr;
  IMesh* meshPack = nullptr;
  bool _dispose = false;
  int32_t _layer = 0;

  void Initial(std::span<const uint8_t> main);
  engine::GameObject* Create(int id);
  engine::GameObject* CreateTrans(int offset);
  void Dispose() { _dispose = true; }
  void LoadMatCallback(int mrid, int mid);
  void LoadMeshCallback(int mfid, int value);

 private:
  std::vector<uint8_t> nodes_;
  bool ready_ = false;
  // Answers that arrive after the factory is gone change nothing.
  std::shared_ptr<MeshRenderFactory*> self_;
};

}  // namespace ZFramework::Data
