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
  // Registers an object under a path (replacing an earlier one).
  static void Add(std::string path, Object* obj);
  // Mounts a resource bundle file; false (with an error in the log) when it cannot be read.
  static bool Mount(const std::string& bundlePath);
  // Releases one asset loaded from a bundle or the resources (at the end of the frame, as every
  // destruction); its bundle makes it anew when it is asked for again. Null does nothing.
  static void UnloadAsset(Object* asset);
  // Tests: forget every registered object and mounted bundle (their objects are destroyed).
  static void Reset();
};

}  // namespace engine
