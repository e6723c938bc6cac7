/*
 * Connects a scene's terrain assets to the controller that draws them: Start builds the controller
 * from the assets, and Draw passes each call on to it.
 */
#include "world/terrain/QTreeTerrain.h"

#include "engine/content/RegistryTypes.h"

namespace ZRender {

namespace {
// Registers the type during static initialisation, without a call from elsewhere.
const bool registered = (QTreeTerrain::RegisterType(), true);
}  // namespace

void QTreeTerrain::Start() {
  control = std::make_shared<QTreeTerrainControl>();
  control->Initial(terrainData);
}

void QTreeTerrain::Draw() {
  // There is no controller until Start has run.
  if (control) control->MainUpdate();
}

void QTreeTerrain::RegisterType() {
  (void)registered;
  QTreeTerrainData::RegisterType();
  if (engine::TypeRegistry::Find("QTreeTerrain")) return;
  engine::TypeBuilder<QTreeTerrain, engine::Behaviour>("QTreeTerrain", "Behaviour")
      .Field("terrainData", &QTreeTerrain::terrainData, "QTreeTerrainData[]")
      .Register();
  engine::content::RegisterRegistryComponent<QTreeTerrain>("QTreeTerrain");
}

}  // namespace ZRender
