#pragma once
// The key of the shadow-caster registry: whatever registers renderers for the custom shadow map.
namespace Lumeth::Rendering {

class ShadowUnit {
 public:
  virtual ~ShadowUnit() = default;
};

}  // namespace Lumeth::Rendering
