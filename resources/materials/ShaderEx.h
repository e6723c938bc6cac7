#pragma once
// One entry of the shader registry: a shader with the materials and scene material
// descriptions that use it, so that a shader swap reaches all of them. Main thread only.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Shader.h"

namespace ZRender {

class MaterialEx;

class ShaderEx : public std::enable_shared_from_this<ShaderEx> {
 public:
  std::string ab;
  std::string name;  // the registry key, compared ignoring case
  std::string key;
  bool loading = false;
  engine::Handle<engine::Shader> shader;
  bool preZ = false;
  std::vector<engine::Handle<engine::Material>> context;
  std::vector<engine::Handle<MaterialEx>> context2;

  // Adds the description unless it is there already.
  void RegMat(MaterialEx* description);
  // Appends the materials and points each at this entry's shader.
  void RegMat(std::span<const engine::Handle<engine::Material>> mats);
  // Each material found is replaced by the last one (order is not kept).
  void UnRegMat(std::span<const engine::Handle<engine::Material>> mats);
};

}  // namespace ZRender
