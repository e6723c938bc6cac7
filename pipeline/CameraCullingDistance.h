#pragma once
// Gives chosen layers their own largest drawing distance, scaled by the quality setting's LOD
// bias: on the main camera's per-layer cull distances (the layer named "SkyBox" always 5000
// there) and on the quad-tree world's per-layer distances. Applied when created and whenever
// enabled; unlisted layers keep 10000.
#include <array>
#include <vector>

#include "engine/core/Component.h"

class CameraCullingDistance final : public engine::Behaviour {
 public:
  static constexpr float DefaultDistance = 10000.0f;
  static constexpr float SkyBoxDistance = 5000.0f;

  // The last instance created (reads as null once it is destroyed).
  static inline engine::Handle<CameraCullingDistance> Instance;

  // Parallel lists: entry i gives the layer of mask i the distance distances[i].
  std::vector<int> layerMasks;
  std::vector<int> distances;
  std::array<float, 32> m_CullingDistance{};

  CameraCullingDistance() { m_CullingDistance.fill(DefaultDistance); }

  void Awake() override;
  void OnEnable() override { ResetAndApply(); }

  void SetLayerDistance();
  void RevertLayerDistance();
  // The highest layer of the mask (layer 31 included), -1 for an empty mask.
  static int LayerToIndex(int mask);

  static void RegisterType();

 private:
  void ResetAndApply();
};
