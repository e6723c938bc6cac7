#pragma once
// Renderers: what the rendering step draws for a game object. A renderer has materials (one per
// sub-mesh), an optional property block laid over them, a sorting order, shadow and light-map
// settings, and `isVisible`, which the rendering step sets each frame for an enabled renderer on
// an active object that some camera sees. `forceRenderingOff` keeps a visible renderer from being
// drawn. Live renderers are listed in creation order for the rendering step (main thread).
#include <vector>

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector4.h"

namespace engine {

class Material;
class Mesh;

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };
// How a draw takes its light from the scene's light probes.
enum class LightProbeUsage { Off = 0, BlendProbes = 1, UseProxyVolume = 2, CustomProvided = 4 };

class Renderer : public Component {
 public:
  ~Renderer() override;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // The first material (null when none).
  Material* sharedMaterial() const;
  // Sets the first material (adding a slot when there is none).
  void setSharedMaterial(Material* material);
  std::vector<Material*> sharedMaterials() const;
  void setSharedMaterials(const std::vector<Material*>& materials);
  // This renderer's own copy of its first material, made on first use (named "<name> (Instance)")
  // and put in the first slot; later calls return the same copy while it stays in that slot.
  // Null when there is no first material.
  Material* material();
  // This renderer's own copies of all its materials, made on first use per slot (the first one
  // is the same copy material() gives); empty when it has none.
  std::vector<Material*> materials();

  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }
  bool isVisible() const { return visible_; }
  bool forceRenderingOff() const { return forceRenderingOff_; }
  void setForceRenderingOff(bool off) { forceRenderingOff_ = off; }

  // The mesh this renderer draws (null: nothing to draw).
  virtual Mesh* RenderMesh() const { return nullptr; }
  // The world box: the mesh's bounds through the object's matrix, or an empty box at its
  // position without a mesh.
  Bounds bounds() const;

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  bool HasPropertyBlock() const { return !block_.empty(); }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }

  ShadowCastingMode shadowCastingMode() const { return shadowCasting_; }
  // Rendering-layer bits (layer 0 by default); a draw keeps renderers sharing a bit with its mask.
  uint32_t renderingLayerMask = 1;
  void setShadowCastingMode(ShadowCastingMode m) { shadowCasting_ = m; }
  bool receiveShadows() const { return receiveShadows_; }
  void setReceiveShadows(bool on) { receiveShadows_ = on; }
  int lightmapIndex() const { return lightmapIndex_; }
  void setLightmapIndex(int index) { lightmapIndex_ = index; }
  const Vector4& lightmapScaleOffset() const { return lightmapScaleOffset_; }
  void setLightmapScaleOffset(const Vector4& v) { lightmapScaleOffset_ = v; }

  // Enabled, alive and on an active object.
  bool IsActiveForRendering() const;

  // The rendering step: live renderers in creation order.
  static std::vector<Renderer*> All();
  void setIsVisible(bool visible) { visible_ = visible; }

 protected:
  Renderer();
  void OnTeardown() override;

 private:
  bool enabled_ = true;
  std::vector<Handle<Material>> materials_;
  Handle<Material> own_;
  std::vector<Handle<Material>> owns_;  // own copies by slot (slot 0 is own_)
  int sortingOrder_ = 0;
  bool visible_ = false;
  bool forceRenderingOff_ = false;
  MaterialPropertyBlock block_;
  ShadowCastingMode shadowCasting_ = ShadowCastingMode::On;
  bool receiveShadows_ = true;
  int lightmapIndex_ = -1;
  Vector4 lightmapScaleOffset_{1.0f, 1.0f, 0.0f, 0.0f};
};

}  // namespace engine
