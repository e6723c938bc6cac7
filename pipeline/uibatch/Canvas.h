#pragma once
// The batching path's one canvas: how its batches are drawn (render mode, queue) and where,
// taken from the UI stage: position, scale (x, y, 0) and rotation (the stage's z angle negated,
// since the stage's y runs down). Without a stage: the identity placement.
#include <memory>

#include "engine/graphics/RenderMode.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "pipeline/uibatch/Batchs.h"

namespace morvane::Core::ZGUI {

class Canvas {
 public:
  static Canvas& CurrentCanvas();
  // Tests: forgets the canvas.
  static void Reset();

  bool activeSelf() const;
  engine::Vector3 localPosition() const;
  engine::Vector3 localScale() const;
  engine::Quaternion localRotation() const;

  engine::RenderMode renderMode = engine::RenderMode::ScreenSpaceOverlay;
  // Not made by the canvas: a batch driver supplies it.
  std::shared_ptr<Batchs> batchs;
  int renderQueue = 3100;
};

}  // namespace morvane::Core::ZGUI
