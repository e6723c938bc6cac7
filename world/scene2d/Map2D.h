#pragma once
// A tiled ground map of 512-unit square tiles: each frame it culls the tiles' boxes against the
// main camera and, for every tile seen for the first time, makes a scene object with the shared
// tile mesh and its own copy of the map material, then loads the tile's texture through the
// texture pack cache. Tiles once made stay. Completions that arrive after the map is disposed
// or gone change nothing (they hold the map weakly).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "framework/strings/ShortGuid.h"
#include "world/scene2d/Map2DData.h"
#include "world/scene2d/QTMap.h"

namespace ZRender::Scene2D {

class Map2D : public std::enable_shared_from_this<Map2D> {
 public:
  static constexpr float TileSize = 512.0f;

  static inline engine::Handle<engine::Mesh> m;
  engine::Handle<Map2DData> _data;
  QTMap qt;
  std::vector<uint8_t> states;
  bool loadDone = false;
  int32_t insCount = 0;
  engine::Handle<engine::Transform> root;
  std::vector<engine::Handle<engine::MeshRenderer>> renderers;
  std::vector<engine::Handle<engine::Material>> materials;
  bool _dispose = false;
  std::vector<morvane::Framework::ShortGuid> texs;

  static std::shared_ptr<Map2D> Create() { return std::make_shared<Map2D>(); }

  // The shared tile mesh, made on first use.
  static engine::Mesh* GetMesh();
  static engine::Mesh* CreateMesh512();

  void Initial(Map2DData* data);
  void Update();
  void CreateIns(int32_t id);
  void LoadTexCallback(int32_t id, int32_t tid);
  void Dispose();

 private:
  int32_t wc_ = 1;
  bool idLogged_ = false;
};

}  // namespace ZRender::Scene2D
