/*
 * Turns bundle records into engine objects and keeps what it made. MakeObject returns the cached
 * object of a record or makes it: a standalone asset alone, a game object or component together
 * with its whole tree, which becomes an inactive template. InstantiateRecords builds a fresh tree
 * from the same records without caching it. Both tree paths run IndexTrees first, then TreeBuild,
 * and references out of the tree can lead back into MakeObject, so making nests. The template
 * table links live template objects to their cache and record index.
 */
#include "engine/content/ObjectBuilder.h"

#include <exception>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/content/AssetBundle.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/MathJson.h"

namespace engine::content {
namespace {

using nlohmann::json;

constexpr int MaxMakeDepth = 256;
int makeDepth = 0;  // main thread only: nesting of record-to-object making across bundles

struct DepthGuard {
  DepthGuard() {
    if (++makeDepth > MaxMakeDepth) {
      // When the constructor throws, the destructor does not run, so the count is taken back here.
      // Levels 1 to 256 pass and the 257th raises.
      --makeDepth;
      throw BundleError("malformed bundle: references nested too deeply");
    }
  }
  ~DepthGuard() { --makeDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Fields keeps a reference to the map it is given, so a record without fields needs an empty map
// that lives on.
const json& EmptyMap() {
  static const json empty = json::object();
  return empty;
}

const json& FieldsOf(const json& record) {
  auto it = record.find("fields");
  return it == record.end() ? EmptyMap() : *it;
}

std::string NameOf(const json& record) {
  auto it = record.find("name");
  return it == record.end() ? std::string() : it->get<std::string>();
}

const std::string& TypeOf(const json& record) { return record.at("type").get_ref<const std::string&>(); }

bool IsGameObject(const json& record) { return TypeOf(record) == "GameObject"; }

// A game object's local pose in its record: "localPosition" [x, y, z], "localRotation"
// [x, y, z, w] and "localScale" [x, y, z], each optional (the identity pose part stays).
struct Pose {
  std::optional<Vector3> position;
  std::optional<Quaternion> rotation;
  std::optional<Vector3> scale;
};

template <class T>
std::optional<T> ReadPosePart(const Fields& f, std::string_view key) {
  const json* v = f.Find(key);
  if (!v || v->is_null()) return std::nullopt;
  try {
    return v->get<T>();
  } catch (const std::exception& e) {
    throw BundleError("malformed bundle: game object " + std::string(key) + ": " + e.what());
  }
}

Pose ReadPose(const Fields& f) {
  Pose p;
  p.position = ReadPosePart<Vector3>(f, "localPosition");
  p.rotation = ReadPosePart<Quaternion>(f, "localRotation");
  p.scale = ReadPosePart<Vector3>(f, "localScale");
  return p;
}

// Accepts only {"$ref": i} with i below `count`: among 3 objects, 2 passes and 3 raises.
// References into other bundles are refused, since children and components must belong to the same
// document.
std::size_t LocalIndex(const json& ref, std::size_t count, const char* what) {
  if (!ref.is_object()) throw BundleError(std::string("malformed bundle: ") + what + " is not a reference");
  auto it = ref.find("$ref");
  if (it == ref.end() || !it->is_number_unsigned() || it->get<uint64_t>() >= count)
    throw BundleError(std::string("malformed bundle: ") + what + " is not a reference into this bundle");
  return static_cast<std::size_t>(it->get<uint64_t>());
}

// Template bookkeeping, keyed by instance id. Entries of destroyed objects are dropped lazily.
struct TemplateEntry {
  Handle<GameObject> go;
  TemplateRef ref;
};
std::unordered_map<int, TemplateEntry>& Templates() {
  static std::unordered_map<int, TemplateEntry> t;
  return t;
}
void AddTemplate(GameObject* go, TemplateRef ref) {
  auto& t = Templates();
  // Sweeping costs a pass over the table, so it runs only when the size is a multiple of 64 above
  // 64: at 128, then at 192 if nothing was dropped.
  if (t.size() > 64 && t.size() % 64 == 0) std::erase_if(t, [](auto& kv) { return !kv.second.go; });
  t[go->GetInstanceID()] = TemplateEntry{go, std::move(ref)};
}

// Fills parentOf and ownerOf, where -1 means none, from the lists of every game object, and checks
// their shape: a child is a game object with one parent, a component has one owner. `indexed` is
// set last, so after a raise the next call starts again from cleared arrays.
void IndexTrees(ObjectCache& cache) {
  if (cache.indexed) return;
  const auto& objects = cache.data->document().at("objects");
  const std::size_t n = objects.size();
  cache.parentOf.assign(n, -1);
  cache.ownerOf.assign(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& rec = objects[i];
    if (!IsGameObject(rec)) continue;
    const Fields f(FieldsOf(rec));
    for (const auto& c : f.List("children")) {
      std::size_t ci = LocalIndex(c, n, "a child");
      if (!IsGameObject(objects[ci])) throw BundleError("malformed bundle: a child is not a game object");
      // A child listed twice, even by the same parent, lands here too, as does a game object
      // listing itself.
      if (cache.parentOf[ci] != -1 || ci == i) throw BundleError("malformed bundle: a game object has two parents");
      cache.parentOf[ci] = static_cast<std::ptrdiff_t>(i);
    }
    for (const auto& c : f.List("components")) {
      std::size_t ci = LocalIndex(c, n, "a component");
      if (IsGameObject(objects[ci])) throw BundleError("malformed bundle: a component is a game object");
      if (cache.ownerOf[ci] != -1) throw BundleError("malformed bundle: a component has two owners");
      cache.ownerOf[ci] = static_cast<std::ptrdiff_t>(i);
    }
  }
  // Parent chains must end: a cycle has no root.
  for (std::size_t i = 0; i < n; ++i) {
    // A chain without a cycle takes fewer than n steps. With 3 objects where 0 and 1 are each
    // other's parent, the walk from 0 takes 3 steps without ending and raises on the 4th.
    std::size_t steps = 0;
    for (std::ptrdiff_t p = cache.parentOf[i]; p != -1; p = cache.parentOf[static_cast<std::size_t>(p)]) {
      if (++steps > n) throw BundleError("malformed bundle: game objects form a cycle");
    }
  }
  cache.indexed = true;
}

// Needs parentOf filled by IndexTrees, whose cycle check guarantees that the walk ends. With
// parentOf {-1, 0, 1}, index 2 leads to 1 and then to 0.
std::size_t RootOf(const ObjectCache& cache, std::size_t index) {
  while (cache.parentOf[index] != -1) index = static_cast<std::size_t>(cache.parentOf[index]);
  return index;
}

// Builds the tree under record `root`: game objects first, then every component, then the
// components' fields. Objects made here are entered in `made` (record index -> object); a ref
// outside the tree goes to `outside`.
struct TreeBuild {
  const std::shared_ptr<ObjectCache>& cache;
  std::unordered_map<std::size_t, Object*> made;
  std::vector<std::size_t> gameObjects;  // record indices, parents before children
  GameObject* root = nullptr;
  bool rootActive = true;

  // The caller must have run IndexTrees, because the child walk has no cycle check of its own and
  // parentOf gives the parents. The root is left inactive for the caller to wake. An error while
  // objects are made or filled destroys the root and is passed on.
  void Build(std::size_t rootIndex, bool asTemplate, Transform* parent,
             const std::function<Object*(std::size_t)>& outside) {
    const auto& objects = cache->data->document().at("objects");
    const std::size_t n = objects.size();
    // Game objects, breadth first.
    gameObjects.push_back(rootIndex);
    // Indexed loop, since the list grows while it is walked: root 0 with children 1 and 2, where 1
    // has child 3, gives 0, 1, 2, 3.
    for (std::size_t k = 0; k < gameObjects.size(); ++k) {
      const Fields f(FieldsOf(objects[gameObjects[k]]));
      for (const auto& c : f.List("children")) gameObjects.push_back(LocalIndex(c, n, "a child"));
    }
    try {
      for (std::size_t k = 0; k < gameObjects.size(); ++k) {
        const std::size_t gi = gameObjects[k];
        const auto& rec = objects[gi];
        const Fields f(FieldsOf(rec));
        // Read everything first: a malformed field must not leave a half-made object behind.
        const bool active = f.Bool("active", true);
        const int layer = static_cast<int>(f.Int("layer", 0));
        const bool hasTag = f.Has("tag");
        const std::string tag = hasTag ? f.String("tag") : std::string();
        const Pose pose = ReadPose(f);
        auto* go = Object::New<GameObject>(NameOf(rec));
        if (k == 0) {
          root = go;
          rootActive = active;
          // Nothing on a tree wakes up while it is being made.
          go->SetActive(false);
          if (asTemplate) go->setSceneHandle(AssetSceneHandle);
        } else {
          go->SetActive(active);
          // Parents come earlier in the list, so the parent is already in `made`. A copy may start
          // below the template's root, but its starting record is k == 0 and does not reach this
          // line.
          auto* parentGo = static_cast<GameObject*>(made.at(static_cast<std::size_t>(cache->parentOf[gi])));
          go->transform()->SetParent(parentGo->transform());
        }
        go->setLayer(layer);
        if (hasTag) go->setTag(tag);
        if (pose.position) go->transform()->setLocalPosition(*pose.position);
        if (pose.rotation) go->transform()->setLocalRotation(*pose.rotation);
        if (pose.scale) go->transform()->setLocalScale(*pose.scale);
        made[gi] = go;
      }
      // Components, empty.
      std::vector<std::size_t> components;
      for (std::size_t gi : gameObjects) {
        auto* go = static_cast<GameObject*>(made.at(gi));
        const Fields f(FieldsOf(objects[gi]));
        for (const auto& c : f.List("components")) {
          const std::size_t ci = LocalIndex(c, n, "a component");
          const auto& crec = objects[ci];
          const ContentType* type = ContentTypes::Find(TypeOf(crec));
          // MakeObject raises when asked for a record of unknown type; a tree only warns and goes
          // on without that component.
          if (!type || !type->isComponent || !type->make) {
            Log::Warning("bundle '" + cache->data->name + "': no component type '" + TypeOf(crec) + "' (on '" +
                         go->name() + "'), left out");
            continue;
          }
          Object* comp = type->make(go);
          if (!comp) continue;
          if (crec.contains("name")) comp->setName(NameOf(crec));
          made[ci] = comp;
          components.push_back(ci);
        }
      }
      // Fields, once everything in the tree exists.
      ReadContext ctx(*cache->data, [this, &outside](std::size_t i) -> Object* {
        auto it = made.find(i);
        if (it != made.end()) return it->second;
        return outside(i);
      });
      for (std::size_t ci : components) {
        const auto& crec = objects[ci];
        const ContentType* type = ContentTypes::Find(TypeOf(crec));
        if (type && type->fill) type->fill(*made.at(ci), Fields(FieldsOf(crec)), ctx);
      }
    } catch (...) {
      if (root) Object::DestroyImmediate(root);
      root = nullptr;
      throw;
    }
    // Done after every fill, so a failed build leaves no partial tree under the caller's parent.
    if (parent) root->transform()->SetParent(parent);
  }
};

Object* Outside(const std::shared_ptr<ObjectCache>& cache, std::size_t index) {
  // After its bundle is unloaded a template still finds what was already loaded, nothing more.
  if (!cache->bundleOpen) return cache->objects[index].get();
  return MakeObject(cache, index);
}

}  // namespace

ObjectCache::ObjectCache(std::shared_ptr<const BundleData> d) : data(std::move(d)) {
  const std::size_t n = data->objectCount();
  objects.resize(n);
  building.assign(n, 0);
}

// Null comes back when the bundle is closed and the object is not cached, when the maker made
// nothing, or when the record's tree is still being built, so a reference back into that tree
// resolves to null. An unknown type raises.
Object* MakeObject(const std::shared_ptr<ObjectCache>& cache, std::size_t index) {
  const auto& objects = cache->data->document().at("objects");
  if (index >= objects.size()) throw BundleError("malformed bundle: reference out of range");
  if (Object* existing = cache->objects[index].get()) return existing;
  if (!cache->bundleOpen || cache->building[index]) return nullptr;
  DepthGuard depth;
  const auto& rec = objects[index];
  const std::string& typeName = TypeOf(rec);
  const ContentType* type = IsGameObject(rec) ? nullptr : ContentTypes::Find(typeName);
  if (!IsGameObject(rec) && (!type || !type->make))
    throw BundleError("bundle '" + cache->data->name + "': unknown type '" + typeName + "'");
  if (type && !type->isComponent) {
    // A standalone asset: made and filled on its own, whatever the bundle's templates look like.
    Object* obj = type->make(nullptr);
    if (!obj) return nullptr;
    obj->setName(NameOf(rec));
    cache->objects[index] = obj;  // before filling, so records can refer back to it
    cache->building[index] = 1;
    try {
      if (type->fill) {
        ReadContext ctx(*cache->data, [&cache](std::size_t i) { return MakeObject(cache, i); });
        type->fill(*obj, Fields(FieldsOf(rec)), ctx);
      }
    } catch (...) {
      cache->building[index] = 0;
      // The slot is cleared before the object is destroyed, so a later call makes the asset anew
      // and finds nothing half-filled.
      cache->objects[index] = nullptr;
      Object::DestroyImmediate(obj);
      throw;
    }
    cache->building[index] = 0;
    if (auto* asset = dynamic_cast<DataAsset*>(obj)) asset->NotifyLoaded();
    return obj;
  }

  IndexTrees(*cache);
  if (!IsGameObject(rec) && cache->ownerOf[index] == -1)
    throw BundleError("malformed bundle: component '" + NameOf(rec) + "' has no game object");
  const std::size_t gameObject = IsGameObject(rec) ? index : static_cast<std::size_t>(cache->ownerOf[index]);
  const std::size_t root = RootOf(*cache, gameObject);
  // Only the root carries the flag for a tree, so a reference to a child or component in it is
  // caught here, once its root is known.
  if (cache->building[root]) return nullptr;
  cache->building[root] = 1;
  TreeBuild tree{cache, {}, {}, nullptr, true};
  try {
    tree.Build(root, true, nullptr, [&cache](std::size_t i) { return MakeObject(cache, i); });
  } catch (...) {
    cache->building[root] = 0;
    throw;
  }
  cache->building[root] = 0;
  // Nothing of the tree enters the cache until Build has succeeded, unlike a standalone asset,
  // which is entered before its filling.
  for (auto& [i, obj] : tree.made) {
    cache->objects[i] = obj;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
      // The root was switched off for making, so its saved flag comes from the record; the others
      // still carry their own.
      const bool active = i == root ? tree.rootActive : go->activeSelf();
      AddTemplate(go, TemplateRef{cache, i, active});
    }
  }
  return cache->objects[index].get();
}

GameObject* InstantiateRecords(const std::shared_ptr<ObjectCache>& cache, std::size_t rootIndex, Transform* parent) {
  IndexTrees(*cache);
  DepthGuard depth;
  TreeBuild tree{cache, {}, {}, nullptr, true};
  tree.Build(rootIndex, false, parent, [&cache](std::size_t i) { return Outside(cache, i); });
  // The template's own active flag: for its root the record's, for a child its current one.
  const TemplateRef* ref = nullptr;
  if (auto* original = dynamic_cast<GameObject*>(cache->objects[rootIndex].get())) ref = FindTemplate(original);
  // Without a live template for this record, the flag read from the record is used.
  const bool active = ref ? ref->active : tree.rootActive;
  tree.root->SetActive(active);
  return tree.root;
}

const TemplateRef* FindTemplate(const GameObject* go) {
  if (!go) return nullptr;
  auto& t = Templates();
  auto it = t.find(go->GetInstanceID());
  // An entry can outlast its object, so the id alone is not enough: the handle must still lead to
  // this very object.
  if (it == t.end() || it->second.go.get() != go) return nullptr;
  return &it->second.ref;
}

}  // namespace engine::content
