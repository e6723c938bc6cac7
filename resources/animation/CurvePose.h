#pragma once
// The bind pose and working pose of the curve-clip controllers: the bind pose is checked as a
// tree once (every child range inside the array, no entry reached twice, not empty), and the
// local-to-model pass walks a precomputed depth-first order instead of recursing.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

class BakedControllerData;

struct CurvePose {
  std::vector<Runtime::Render::BoneEntity> bindPose;
  std::vector<Runtime::Render::BoneEntity> result;
  std::vector<std::pair<uint16_t, uint16_t>> order;  // (parent, child), depth first
  bool ok = false;

  // False (with the reason) when the data is missing or its bind pose is no tree.
  bool Set(const BakedControllerData* data, std::string& why);
  void CopyBindPose() { result = bindPose; }
  // Local to model space: each child composed with its parent, parents first.
  void LTW();
  // result[i].trans into shifts[i] for the common length.
  void CopyTo(std::vector<Runtime::Render::Shift>& shifts) const;
};

}  // namespace morvane::Animation
