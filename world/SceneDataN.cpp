/*
 * Registers the scene data asset and its six byte blobs with the type registry and the content
 * system.
 */
#include "world/SceneDataN.h"

#include "engine/content/RegistryTypes.h"

namespace ZRender {

void SceneDataN::RegisterType() {
  // A repeated call returns here, so the type is registered only once.
  if (engine::TypeRegistry::Find("SceneDataN")) return;
  engine::TypeBuilder<SceneDataN, engine::DataAsset>("SceneDataN", "DataAsset")
      .Field("fabDat", &SceneDataN::fabDat)
      .Field("insDat", &SceneDataN::insDat)
      .Field("mat", &SceneDataN::mat)
      .Field("mesh", &SceneDataN::mesh)
      .Field("particle", &SceneDataN::particle)
      .Field("ptcFab", &SceneDataN::ptcFab)
      .Register();
  engine::content::RegisterRegistryAsset<SceneDataN>("SceneDataN");
}

}  // namespace ZRender
