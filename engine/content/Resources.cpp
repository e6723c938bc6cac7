/*
 * Finds built-in objects by path, first among those registered one by one and then in the mounted
 * bundles, in mount order. Both live in one function-local state. Mounting only parses a bundle
 * and gives it an object cache; its objects are made when a load first asks for them.
 */
#include "engine/content/Resources.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/content/ObjectBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct ResourceState {
  std::unordered_map<std::string, Handle<Object>> added;
  std::vector<std::shared_ptr<content::ObjectCache>> mounted;
};

ResourceState& S() {
  static ResourceState s;
  return s;
}

// "ui/icon.png" gives "ui/icon", while "v1.2/icon" stays whole because its last dot comes before
// its last slash.
std::string_view WithoutExtension(std::string_view name) {
  auto dot = name.find_last_of('.');
  auto slash = name.find_last_of('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

}  // namespace

Object* Resources::Load(std::string_view path) {
  auto& s = S();
  if (auto it = s.added.find(std::string(path)); it != s.added.end()) {
    // A registered object that has since been destroyed reads as null here, and the search goes on
    // to the mounted bundles.
    if (Object* o = it->second.get()) return o;
  }
  for (auto& cache : s.mounted) {
    for (const auto& a : cache->data->assets) {
      if (a.name == path || WithoutExtension(a.name) == path) {
        try {
          // A null or a failed build does not end the search: a later asset matching the same path
          // can still answer.
          if (Object* o = content::MakeObject(cache, a.object)) return o;
        } catch (const std::exception& e) {
          Log::Error("built-in resource '" + std::string(path) + "': " + e.what());
        }
      }
    }
  }
  return nullptr;
}

void Resources::Add(std::string path, Object* obj) { S().added[std::move(path)] = obj; }

bool Resources::Mount(const std::string& bundlePath) {
  std::ifstream in(bundlePath, std::ios::binary);
  if (!in) {
    Log::Error("built-in resources: cannot open " + bundlePath);
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    S().mounted.push_back(std::make_shared<content::ObjectCache>(content::ParseBundle(std::move(bytes))));
    return true;
  } catch (const std::exception& e) {
    Log::Error("built-in resources " + bundlePath + ": " + e.what());
    return false;
  }
}

void Resources::UnloadAsset(Object* asset) {
  if (asset) Object::Destroy(asset);
}

void Resources::Reset() {
  auto& s = S();
  for (auto& cache : s.mounted) {
    // Must run before the caches are cleared, since they hold the handles. Objects given to Add
    // are only forgotten.
    for (auto& h : cache->objects)
      if (Object* o = h.get()) Object::DestroyImmediate(o);
  }
  s.mounted.clear();
  s.added.clear();
}

}  // namespace engine

namespace engine {


}  // namespace engine
