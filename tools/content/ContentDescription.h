#pragma once
// Content described as JSON, for the morvane-content command (and for tests that prefer a
// description to code).
//
// A bundle:   {"name": n, "assets": [asset...]}
// An asset:   {"name": n, "text": t} | {"name": n, "file": path} (its bytes)
//           | {"name": n, "texture": {"width": w, "height": h, "rgba": [bytes...]}}
//           | {"name": n, "shader": shader name, "passes": [{"name": p, "tags": {k: v}}]}
//           | {"name": n, "prefab": game object name}
// A folder:   {"version": V, "suffix": ".ab",
//              "bundles": [{"key": k, "deps": [keys], "realName": r, "assets": [...]}],
//              "files":   [{"key": k, "text": t, "suffix": ".txt"}],
//              "manifest": true, "builtin": [keys], "versionDocument": {field: value}}
// written as the bundle server holds it: every file at <entry path><suffix>, "assets" + V +
// ".txt" and ".ini", "version.json" and the built-in list "assets.txt" when asked for.
#include <filesystem>
#include <stdexcept>

#include "tools/content/BundleWriter.h"
#include "tools/content/ContentWriters.h"

namespace morvane::tools {

// Both raise std::runtime_error with a readable message on a bad description.
BundleWriter BundleFromSpec(const Json& spec, const std::filesystem::path& baseDir);
void WriteFolderFromSpec(const Json& spec, const std::filesystem::path& baseDir, const std::filesystem::path& out);

// The description of the demo content the player serves.
Json DemoFolderSpec();

}  // namespace morvane::tools
