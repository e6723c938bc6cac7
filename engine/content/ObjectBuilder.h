#pragma once
// Internal to engine/content: turns bundle records into objects. Shared by bundles (which make
// and keep their objects) and by Instantiate (which makes fresh copies of a template's records).
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/content/BundleFile.h"
#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
class GameObject;
class Transform;
}  // namespace engine

namespace engine::content {

// The scene handle of template game objects: they belong to no scene.
inline constexpr int AssetSceneHandle = -2;

struct ObjectCache {
  std::shared_ptr<const BundleData> data;
  std::vector<Handle<Object>> objects;  // by record index
  std::vector<uint8_t> building;         // 1 while the record's tree is being made
  Handle<AssetBundle> bundle;            // gone once the bundle is unloaded
  bool bundleOpen = true;                // false once unloaded: nothing new is made
  // Game-object structure (record index of the parent game object / owning game object, -1).
  bool indexed = false;
  std::vector<std::ptrdiff_t> parentOf;
  std::vector<std::ptrdiff_t> ownerOf;

  explicit ObjectCache(std::shared_ptr<const BundleData> d);
};

// The object of record `index`, made and kept on first use. Raises BundleError on a malformed
// record; null for records that name an unknown component type.
Object* MakeObject(const std::shared_ptr<ObjectCache>& cache, std::size_t index);

// A fresh, live copy of the template tree whose root is record `rootIndex`.
GameObject* InstantiateRecords(const std::shared_ptr<ObjectCache>& cache, std::size_t rootIndex, Transform* parent);

// Template bookkeeping: the records behind a template game object.
struct TemplateRef {
  std::shared_ptr<ObjectCache> cache;
  std::size_t index = 0;
  bool active = true;  // the record's own active flag (templates themselves stay inactive)
};
const TemplateRef* FindTemplate(const GameObject* go);

}  // namespace engine::content
