// A tiled map's three arrays from arbitrary bytes (split in three), then culls with the camera
// over, beside and far from the map. Nothing may read outside the arrays, the tree or the tile
// tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "world/FrustumCut.h"
#include "world/scene2d/Map2D.h"
#include "world/scene2d/Map2DData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEnabled(false), true);
  (void)quiet;
  if (size < 3) return 0;
  // The first two bytes say where the arrays split.
  const std::size_t rest = size - 2;
  const std::size_t a = rest == 0 ? 0 : data[0] % (rest + 1);
  const std::size_t b = rest == 0 ? 0 : a + data[1] % (rest - a + 1);
  const uint8_t* p = data + 2;
  auto* asset = engine::Object::New<ZRender::Scene2D::Map2DData>();
  asset->qt.assign(p, p + a);
  asset->et.assign(p + a, p + b);
  // The guid table is read on its own: tiles are made without one, so the cull walks everything
  // without starting texture loads.
  const auto guids = ZRender::Scene2D::Map2DData::ReadGuids(std::span(p + b, rest - b));
  if (guids.size() != (rest - b) / 16) __builtin_trap();
  asset->wc = static_cast<int8_t>(data[0]);
  auto* root = engine::GameObject::Create("root");
  auto map = ZRender::Scene2D::Map2D::Create();
  map->root = root->transform();
  map->Initial(asset);
  if (map->qt.states.size() != map->qt.entities.size()) __builtin_trap();
  ZRender::FrustumCut::sourcePlanes = std::make_unique<std::array<engine::Plane, 6>>();
  for (auto& pl : *ZRender::FrustumCut::sourcePlanes) pl.distance = 1e30f;
  const engine::Vector3 cameras[] = {{0, 0, 0}, {1e30f, 0, -1e30f}};
  for (const auto& c : cameras) {
    ZRender::FrustumCut::cameraPos = c;
    map->Update();
  }
  map->Dispose();
  engine::Object::DestroyImmediate(root);
  engine::Object::DestroyImmediate(asset);
  ZRender::FrustumCut::Reset();
  return 0;
}
