#include "world/bigworld/ComplexEntityGroup.h"

#include <span>

#include "engine/graphics/Graphics.h"

namespace ZRender {

void ComplexEntityGroup::DrawShadow(engine::MaterialPropertyBlock& block) {
  for (std::size_t j = 0; j < matGroups.size(); ++j) {
    const RenderGroup& g = matGroups[j];
    if (g.sCount <= 0) continue;
    block.Clear();
    if (j >= mrs.size() || !renders || j >= renders->size()) continue;
    engine::Mesh* mesh = mrs[j].mesh.get();
    MaterialEx* mate = mrs[j].mate.get();
    engine::Material* material = mate ? mate->Normal() : nullptr;
    if (!mesh || !material) continue;
    const std::size_t n = std::min(g.shadows.size(), static_cast<std::size_t>(g.sCount));
    engine::Graphics::DrawMeshInstanced(mesh, (*renders)[j].subMesh, material,
                                        std::span<const engine::Matrix4x4>(g.shadows.data(), n),
                                        static_cast<int>(n), nullptr, engine::ShadowCastingMode::ShadowsOnly, true, 0);
  }
}

}  // namespace ZRender
