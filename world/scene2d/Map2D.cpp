/*
 * Builds ground tiles on demand. Initial decodes the asset's byte arrays and rejects a tree that
 * fails its check. Update then runs the QTMap culler, which calls back into CreateIns with the
 * tile id of a visible entity. CreateIns makes the object once and requests its texture, and
 * LoadTexCallback puts that texture on the tile's own material when it arrives. Two index spaces
 * are in use: qt.states goes by entity, while states, renderers and materials go by tile id.
 */
#include "world/scene2d/Map2D.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/MeshFilter.h"
#include "resources/packs/TexPack.h"
#include "world/FrustumCut.h"
#include "world/QTreeCheck.h"

namespace ZRender::Scene2D {

engine::Mesh* Map2D::CreateMesh512() {
  auto* mesh = engine::Object::New<engine::Mesh>("tile512");
  mesh->setVertices({{0, 0, 0}, {0, 0, TileSize}, {TileSize, 0, 0}, {TileSize, 0, TileSize}});
  // Half a texel of a 129-texel edge in from each border.
  constexpr float lo = 1.0f / 258.0f;
  constexpr float hi = 257.0f / 258.0f;
  mesh->uv = {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
  // Both triangles wind so that their edge cross products point to +y: for 0, 1, 2 the edges are
  // (0, 0, 512) and (512, 0, 0).
  mesh->SetTriangles({0, 1, 2, 2, 1, 3}, 0);
  mesh->RecalculateNormals();
  mesh->RecalculateTangents();
  mesh->RecalculateBounds();
  mesh->UploadMeshData(true);
  return mesh;
}

engine::Mesh* Map2D::GetMesh() {
  // The handle is static, so maps share one mesh, and Dispose leaves it alone.
  if (!m) m = CreateMesh512();
  return m.get();
}

void Map2D::Initial(Map2DData* data) {
  _data = data;
  if (!data) return;
  texs = Map2DData::ReadGuids(data->texs);
  renderers.assign(texs.size(), nullptr);
  materials.assign(texs.size(), nullptr);
  states.assign(texs.size(), 0);
  qt.cullingPlanes = {};
  qt.cullingPlanes2 = {};
  qt.tree = Map2DData::ReadNodes(data->qt);
  qt.entities = Map2DData::ReadEntities(data->et);
  // One visibility byte per entity: the cull marks entities, whatever the guid count.
  qt.states.assign(qt.entities.size(), 0);
  qt.map = this;
  const std::string fault = CheckQTree(qt.tree, qt.entities.size());
  if (!fault.empty()) {
    engine::Log::Error("tile map '" + data->name() + "': " + fault + "; no tile is shown");
    // QTMap::Execute returns at once on an empty tree, which keeps it from following offsets that
    // failed the check.
    qt.tree.clear();
  }
  wc_ = data->wc;
  if (wc_ < 1) {
    engine::Log::Error("tile map '" + data->name() + "' has " + std::to_string(data->wc) + " tiles per row; 1 is used");
    // CreateIns divides by this value, so it must be at least 1.
    wc_ = 1;
  }
}

void Map2D::Update() {
  FrustumCut::GetViewPlane(FrustumCut::sourcePlanes.get(), qt.cullingPlanes, 0.3f, 1000.0f);
  for (std::size_t i = 0; i < 6; ++i) {
    const engine::Vector4& p = qt.cullingPlanes[i];
    qt.cullingPlanes2[i] = {std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)};
  }
  std::fill(qt.states.begin(), qt.states.end(), uint8_t{0});
  qt.camPos = FrustumCut::cameraPos;
  // Without a camera seen yet there are no planes: nothing is in view.
  if (FrustumCut::sourcePlanes) qt.Execute();
}

void Map2D::CreateIns(int32_t id) {
  if (id < 0 || static_cast<std::size_t>(id) >= texs.size()) {
    if (!idLogged_) {
      idLogged_ = true;
      engine::Log::Error("tile map entity names tile " + std::to_string(id) + " of " + std::to_string(texs.size()) +
                         "; such tiles are not shown");
    }
    return;
  }
  const auto slot = static_cast<std::size_t>(id);
  // The culler calls this for a visible tile in every frame; the stored renderer ends the repeat
  // calls, and also those of a second entity with the same id.
  if (renderers[slot]) return;
  auto* go = engine::GameObject::Create("m");
  engine::Transform* t = go->transform();
  t->SetParent(root.get(), false);
  // Ids run along x first, then z: with 4 tiles per row, id 6 is column 2 of row 1 and lies at
  // (1024, 0, 512).
  t->setLocalPosition({static_cast<float>(id % wc_) * TileSize, 0, static_cast<float>(id / wc_) * TileSize});
  t->setLocalRotation(engine::Quaternion::identity);
  t->setLocalScale({1, 1, 1});
  auto* renderer = go->AddComponent<engine::MeshRenderer>();
  engine::Material* ori = _data ? _data->ori.get() : nullptr;
  engine::Material* copy = ori ? engine::Object::New<engine::Material>(*ori) : nullptr;
  renderer->setSharedMaterial(copy);
  renderers[slot] = renderer;
  // Stored before the texture is requested, because the completion looks the material up by this
  // slot.
  materials[slot] = copy;
  go->AddComponent<engine::MeshFilter>()->setSharedMesh(GetMesh());
  // This yields a usable pointer just when a shared_ptr owns the map, as with Create; otherwise
  // the completion finds no map and the texture is not set.
  std::weak_ptr<Map2D> weak = weak_from_this();
  ZFramework::Data::TexPack::LoadTexAsyncM(
      texs[slot],
      [weak](int32_t tag, int32_t tid) {
        if (auto map = weak.lock()) map->LoadTexCallback(tag, tid);
      },
      id);
}

void Map2D::LoadTexCallback(int32_t id, int32_t tid) {
  if (_dispose) return;
  if (id < 0 || static_cast<std::size_t>(id) >= states.size()) return;
  // The state becomes 2 even when the tile has no material, as happens when the asset has none to
  // copy. The range check above covers materials too, since both have one entry per guid.
  states[static_cast<std::size_t>(id)] = 2;
  if (engine::Material* mat = materials[static_cast<std::size_t>(id)].get())
    mat->SetTexture("_MainTex", ZFramework::Data::TexPack::GetTex(tid));
}

void Map2D::Dispose() {
  if (_dispose) return;
  _dispose = true;
  // These are the copies made in CreateIns, so the asset's own material is untouched. Slots of
  // tiles not yet made are null, and the tile objects themselves are not destroyed here.
  for (auto& mat : materials) {
    if (mat) engine::Object::Destroy(mat.get());
    mat = nullptr;
  }
}

}  // namespace ZRender::Scene2D
