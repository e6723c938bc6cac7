#pragma once
// What a command draws into or reads from: a texture (a render texture or any other), a target
// named by a shader property, or nothing (a blit without a source).
#include <string>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"

namespace engine {

struct RenderTargetIdentifier {
  Handle<Texture> texture;
  std::string name;
  bool none = false;

  RenderTargetIdentifier() = default;
  explicit RenderTargetIdentifier(std::string targetName) : name(std::move(targetName)) {}
  RenderTargetIdentifier(Texture* t) : texture(t), none(t == nullptr) {}  // NOLINT: implicit, as in the engine
  static RenderTargetIdentifier None() {
    RenderTargetIdentifier id;
    id.none = true;
    return id;
  }
  // The texture's name, else the target's name (empty: the camera's own target, or none).
  std::string Name() const { return texture ? texture->name() : name; }
  bool operator==(const RenderTargetIdentifier& o) const {
    return texture == o.texture && name == o.name && none == o.none;
  }
};

}  // namespace engine
