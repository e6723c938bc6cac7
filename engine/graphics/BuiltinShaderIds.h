#pragma once
// The engine's own global shader matrices that every draw reads: the view matrix and the
// view-projection matrix of the camera being drawn.
#include "engine/graphics/Shader.h"

namespace engine::BuiltinShaderIds {

inline int ViewMatrix() {
  static const int id = Shader::PropertyToID("morvane_MatrixV");
  return id;
}
inline int ViewProjectionMatrix() {
  static const int id = Shader::PropertyToID("morvane_MatrixVP");
  return id;
}

}  // namespace engine::BuiltinShaderIds
