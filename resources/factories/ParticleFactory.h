#pragma once
// Builds the effect templates of a world's effect blob: the node tree, mesh renderers with their
// materials and meshes, and particle systems restored from the world's particle blob. Only
// records at or below the quality level MaxLv are built. The blob comes with downloaded scene
// data: a template that does not fit it builds nothing, logs, and Create returns null.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/data/ByteFixStream.h"
#include "resources/factories/FactoryRecords.h"
#include "resources/factories/NodeTree.h"
#include "resources/packs/ArrayCache.h"

namespace engine {
class GameObject;
class MeshRenderer;
class MeshFilter;
class ParticleSystemRenderer;
}  // namespace engine

namespace ZFramework::Data {

class MatPack;
class IMesh;
class ParticlePack;

class ParticleFactory {
 public:
  ParticleFactory();
  ~ParticleFactory();
  ParticleFactory(const ParticleFactory&) = delete;
  ParticleFactory& operator=(const ParticleFactory&) = delete;

  static inline int32_t MaxLv = 3;
  // The mesh tag carries the filter slot in its high 16 bits, so the filter ring stops there.
  static constexpr int32_t kMaxFilterSlots = 65536;

  std::vector<PrefabStruct> prefabs;
  std::vector<MRStruct> mrs;
  std::vector<PSStruct> pss;
  morvane::Data::Extension::ByteFixStream transData;
  ArrayCache<engine::MeshRenderer> renders;
  ArrayCache<engine::MeshFilter> filters;
  ArrayCache<engine::ParticleSystemRenderer> particles;
  std::vector<engine::GameObject*> tmp;
  MatPack* matPack = nullptr;
  ParticlePack* particlePack = nullptr;
  IMesh* meshBuffer = nullptr;
  bool _dispose = false;

  void Initial(std::span<const uint8_t> main);
  engine::GameObject* Create(int id);
  engine::GameObject* CreateTrans(int offset);
  void CreateMR(int id);
  void CreatePS(int id);
  void Dispose() { _dispose = true; }
  void LoadMatCallback(int rid, int mid);
  void LoadMeshCallback(int tag, int value);

 private:
  std::vector<uint8_t> nodes_;
  bool ready_ = false;
  std::shared_ptr<ParticleFactory*> self_;
};

}  // namespace ZFramework::Data
