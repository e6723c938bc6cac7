/*
 * Queues an instanced draw whose instance positions come from the shader, by filling a QueuedDraw
 * and handing it to RenderingStep.
 */
#include <string>

#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderingStep.h"

namespace engine {

void Graphics::DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, const Bounds& bounds, int count,
                                           const MaterialPropertyBlock* properties, ShadowCastingMode castShadows,
                                           bool receiveShadows, int layer, Camera* camera,
                                           LightProbeUsage lightProbeUsage) {
  if (!mesh || !material) {
    // With both pointers null, the mesh is the one named.
    Log::Error(std::string("Graphics.DrawMeshInstancedProcedural: the ") + (mesh ? "material" : "mesh") + " is null");
    return;
  }
  // Also keeps a negative count out of the cast to size_t below, where -1 would become a huge
  // matrix count.
  if (count <= 0) return;
  QueuedDraw d = QueuedDraw::Of(mesh, material, layer, camera, subMesh, properties, castShadows, receiveShadows,
                                lightProbeUsage);
  // The instances' places live in the shader's buffers: identity matrices stand for them.
  d.matrices.assign(static_cast<std::size_t>(count), Matrix4x4::identity);
  d.matrix = Matrix4x4::identity;
  d.procedural = true;
  d.bounds = bounds;
  // The draw is moved away here, so its fields must be set before this.
  RenderingStep::Enqueue(std::move(d));
}

}  // namespace engine
