/*
 * Decodes a grid scene's table blob into a tree, placements and boxes that refer to one another by
 * index. Initial must run before the arrays are used: it fills all three or none, gives up the
 * blob, then keeps the tree only if it passes a check against the box count. InstanceCount then
 * bounds loops over placements and boxes together.
 */
#include "world/scene2d/WorldData2D.h"

#include <algorithm>
#include <span>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Log.h"
#include "world/QTreeCheck.h"

void WorldData2D::Initial() {
  qtree = nullptr;
  InsData = nullptr;
  InsAABB = nullptr;
  try {
    Buffer table;
    table.Read(mainData);
    qtree = table.Get<ZRender::QTInfo>(qtreesID);
    InsData = table.Get<PrefabInstance>(insID);
    InsAABB = table.Get<ZRender::AABB>(aabbID);
  } catch (const std::exception& e) {
    engine::Log::Error("grid scene data '" + name() + "' cannot be read: " + e.what());
    // The throw may come after some arrays were already set, so all three are cleared again.
    qtree = nullptr;
    InsData = nullptr;
    InsAABB = nullptr;
  }
  // Given up after a failed read as well, so Initial has its source data only once.
  mainData = {};
  if (qtree) {
    const std::string fault = ZRender::CheckQTree(std::span(qtree->data(), qtree->size()), InsAABB ? InsAABB->size() : 0);
    if (!fault.empty()) {
      engine::Log::Error("grid scene data '" + name() + "': " + fault + "; nothing of it is culled");
      qtree = nullptr;
    }
  }
}

std::size_t WorldData2D::InstanceCount() const {
  return std::min(InsData ? InsData->size() : 0, InsAABB ? InsAABB->size() : 0);
}

void WorldData2D::RegisterType() {
  if (engine::TypeRegistry::Find("WorldData2D")) return;
  engine::TypeBuilder<WorldData2D, engine::DataAsset>("WorldData2D", "DataAsset")
      .Field("mainData", &WorldData2D::mainData)
      .Field("qtreesID", &WorldData2D::qtreesID)
      .Field("insID", &WorldData2D::insID)
      .Field("aabbID", &WorldData2D::aabbID)
      .Field("PrefabGuids", &WorldData2D::PrefabGuids)
      .Register();
  engine::content::RegisterRegistryAsset<WorldData2D>("WorldData2D");
}
