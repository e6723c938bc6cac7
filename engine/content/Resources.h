#pragma once
// Built-in resources: objects that ship inside the app rather than in downloadable bundles.
// The host registers them one by one, or mounts a resource bundle whose assets then count as
// built in (found by their name, or by their name without its extension).
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

class Resources {
 public:
  // Null when no built-in resource has that path.
  static Object* Load(std::string_view path);
  template <class T>
  static T* Load(std::string_view path) {
    return dynamic_cast<T*>(Load(path));
  }
  // Frees a standalone asset (not a game object or component); a bundle that held it makes it
  // again when it is next asked for.
  static void UnloadAsset(Object* asset);
  // Registers an object under a path (replacing an earlier one).
  static void Add(std::string path, Object* obj);
  // Mounts a resource bundle file; false (with an error in the log) when it cannot be read.
  static bool Mount(const std::string& bundlePath);
  // Tests: forget every registered object and mounted bundle (their objects are destroyed).
  static void Reset();
};

}  // namespace engine
