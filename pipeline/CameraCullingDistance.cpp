/*
 * Turns paired lists of layer masks and distances into a per-layer table for the main camera, and
 * hands the same layers' limits to QuadTreeWorld. Awake fills the table with the default before
 * applying the lists; calling SetLayerDistance alone keeps earlier entries for layers no longer
 * listed.
 */
#include "pipeline/CameraCullingDistance.h"

#include <algorithm>
#include <bit>

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/physics/LayerMask.h"
#include "world/bigworld/QuadTreeWorld.h"

void CameraCullingDistance::Awake() {
  Instance = this;
  ResetAndApply();
}

void CameraCullingDistance::ResetAndApply() {
  m_CullingDistance.fill(DefaultDistance);
  SetLayerDistance();
}

// Picks the highest set bit: 0x500 has bits 8 and 10, 21 leading zeros, so 31 - 21 gives 10. Zero
// gives -1, which callers must skip before indexing.
int CameraCullingDistance::LayerToIndex(int mask) {
  const auto bits = static_cast<uint32_t>(mask);
  return bits == 0 ? -1 : 31 - std::countl_zero(bits);
}

void CameraCullingDistance::SetLayerDistance() {
  if (layerMasks.empty()) return;
  const float bias = engine::QualitySettings::lodBias;
  const int sky = engine::LayerMask::NameToLayer("SkyBox");
  // Surplus entries in the longer list are ignored; if two masks give one layer, the later wins.
  const std::size_t n = std::min(layerMasks.size(), distances.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int layer = LayerToIndex(layerMasks[i]);
    if (layer < 0) continue;  // an empty mask names no layer
    m_CullingDistance[static_cast<std::size_t>(layer)] =
        layer == sky ? SkyBoxDistance : bias * static_cast<float>(distances[i]);
  }
  // Without a main camera the table is still filled and the world limits below still set.
  if (engine::Camera* main = engine::Camera::main()) main->setLayerCullDistances(m_CullingDistance);
  for (std::size_t i = 0; i < n; ++i) {
    const int layer = LayerToIndex(layerMasks[i]);
    if (layer >= 0) ZRender::QuadTreeWorld::SetMaxDistanceG(layer, bias * static_cast<float>(distances[i]));
  }
}

void CameraCullingDistance::RevertLayerDistance() {
  m_CullingDistance.fill(DefaultDistance);
  if (engine::Camera* main = engine::Camera::main()) main->setLayerCullDistances(m_CullingDistance);
}

void CameraCullingDistance::RegisterType() {
  if (engine::TypeRegistry::Find("CameraCullingDistance")) return;
  engine::TypeBuilder<CameraCullingDistance, engine::Behaviour>("CameraCullingDistance", "Behaviour")
      .Field("layerMasks", &CameraCullingDistance::layerMasks, "LayerMask[]")
      .Field("distances", &CameraCullingDistance::distances, "int[]");
  engine::content::RegisterRegistryComponent<CameraCullingDistance>("CameraCullingDistance");
}
