/*
 * Describes the texture classes to the type registry, each with getters that return a property as
 * JSON. A name already present is skipped, so repeated calls add nothing.
 */
#include "engine/graphics/TextureTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Texture.h"

namespace engine {

void RegisterTextureTypes() {
  if (!TypeRegistry::Find("Texture")) {
    TypeBuilder<Texture>("Texture")
        .Property("width", "int", [](const Texture& t) { return nlohmann::json(t.width()); })
        .Property("height", "int", [](const Texture& t) { return nlohmann::json(t.height()); });
  }
  // Texture is registered above, before the two descriptions that name it as their base.
  if (!TypeRegistry::Find("Texture2D")) {
    TypeBuilder<Texture2D, Texture>("Texture2D", "Texture")
        .Property("isReadable", "bool", [](const Texture2D& t) { return nlohmann::json(t.isReadable()); });
  }
  if (!TypeRegistry::Find("Texture2DArray")) {
    TypeBuilder<Texture2DArray, Texture>("Texture2DArray", "Texture")
        .Property("depth", "int", [](const Texture2DArray& t) { return nlohmann::json(t.depth()); });
  }
}

}  // namespace engine
