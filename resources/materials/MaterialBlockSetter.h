#pragma once
// Single material-property overrides that a renderer writes into its per-draw property block:
// a property name and a value of one kind.
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace ZRender {

class MaterialBlockSetter {
 public:
  virtual ~MaterialBlockSetter() = default;
  std::string name;
  int32_t nameID = 0;  // not filled by anything

  virtual const std::string& Key() const { return name; }
  virtual void SetBlock(engine::MaterialPropertyBlock& block) const {}
};

class FloatBlock final : public MaterialBlockSetter {
 public:
  float value = 0;
  void SetBlock(engine::MaterialPropertyBlock& block) const override { block.SetFloat(name, value); }
};

class ColorBlock final : public MaterialBlockSetter {
 public:
  engine::Color value;
  void SetBlock(engine::MaterialPropertyBlock& block) const override { block.SetColor(name, value); }
};

class VectorBlock final : public MaterialBlockSetter {
 public:
  engine::Vector4 value;
  void SetBlock(engine::MaterialPropertyBlock& block) const override { block.SetVector(name, value); }
};

class TextureBlock final : public MaterialBlockSetter {
 public:
  engine::Handle<engine::Texture> value;
  void SetBlock(engine::MaterialPropertyBlock& block) const override { block.SetTexture(name, value.get()); }
};

}  // namespace ZRender
