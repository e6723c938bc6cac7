#pragma once
// The demo's big world: a field of rocks in front of the main camera (one instance group over a
// quad tree of four leaves), with the light-map set, scene template and light template a scene
// loaded by key needs, and the mesh bundle its mesh table names.
#include <string>

#include "tools/content/ContentWriters.h"

namespace morvane::tools {

struct DemoWorld {
  static constexpr const char* Key = "demoworld";
  static constexpr int Side = 16;  // rocks per row and per column
  // Adds the world's bundles under `Key` to `folder`.
  static void Add(ContentFolder& folder);
};

}  // namespace morvane::tools
