#pragma once
// A line through a list of points. The stand-in keeps the points; it draws no line.
#include <span>
#include <vector>

#include "engine/graphics/Renderer.h"
#include "engine/math/Vector3.h"

namespace engine {

class LineRenderer final : public Renderer {
 public:
  LineRenderer() = default;
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with points at the origin or drops the last ones.
  void setPositionCount(int count) { positions_.resize(count < 0 ? 0 : static_cast<std::size_t>(count)); }
  // Sets the first points (as many as both hold).
  void SetPositions(std::span<const Vector3> positions) {
    for (std::size_t i = 0; i < positions.size() && i < positions_.size(); ++i) positions_[i] = positions[i];
  }
  const std::vector<Vector3>& positions() const { return positions_; }

 private:
  std::vector<Vector3> positions_;
};

}  // namespace engine
