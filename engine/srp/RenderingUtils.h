#pragma once
// The pipeline's helpers for command buffers, and the names of the engine's built-in view and
// projection globals that shaders read.
#include "engine/graphics/CommandBuffer.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

struct BuiltinShaderGlobals {
  static constexpr const char* ViewMatrix = "_MatrixV";
  static constexpr const char* ProjectionMatrix = "_MatrixP";
  static constexpr const char* ViewAndProjectionMatrix = "_MatrixVP";
  static constexpr const char* InverseViewMatrix = "_MatrixInvV";
  static constexpr const char* InverseProjectionMatrix = "_MatrixInvP";
  static constexpr const char* InverseViewAndProjectionMatrix = "_MatrixInvVP";
};

class RenderingUtils {
 public:
  // Sets the view, projection and view-projection globals (and their inverses when asked).
  static void SetViewAndProjectionMatrices(CommandBuffer& cmd, const Matrix4x4& view, const Matrix4x4& projection,
                                           bool setInverseMatrices) {
    const Matrix4x4 viewProjection = projection * view;
    cmd.SetGlobalMatrix(BuiltinShaderGlobals::ViewMatrix, view);
    cmd.SetGlobalMatrix(BuiltinShaderGlobals::ProjectionMatrix, projection);
    cmd.SetGlobalMatrix(BuiltinShaderGlobals::ViewAndProjectionMatrix, viewProjection);
    if (!setInverseMatrices) return;
    cmd.SetGlobalMatrix(BuiltinShaderGlobals::InverseViewMatrix, view.inverse());
    cmd.SetGlobalMatrix(BuiltinShaderGlobals::InverseProjectionMatrix, projection.inverse());
    cmd.SetGlobalMatrix(BuiltinShaderGlobals::InverseViewAndProjectionMatrix, viewProjection.inverse());
  }
};

}  // namespace engine
