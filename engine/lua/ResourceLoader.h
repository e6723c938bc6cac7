#pragma once
// Where the script runtime gets its chunks. The runtime asks the current loader for every chunk
// a script loads (the main file, each required module, dofile and loadfile); a loader that knows
// other sources derives from this class, answers from them, and falls back on ReadFile of this
// base class, the runtime's own loader, which reads "<name>.lua" from its search folders.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/Chunk.h"

namespace engine::lua {

class ResourceLoader {
 public:
  // The newest loader becomes the runtime's current one.
  ResourceLoader();
  virtual ~ResourceLoader();
  ResourceLoader(const ResourceLoader&) = delete;
  ResourceLoader& operator=(const ResourceLoader&) = delete;

  // The current loader, or the runtime's own when none was created.
  static ResourceLoader& Current();

  // The chunk of a name ("Main.lua", "ui/login"), or nothing. Module names reach it with "/" for
  // their dots.
  virtual std::optional<Chunk> ReadFile(const std::string& fileName);

  // The runtime's own loader looks in these folders, in order. A name that would leave its
  // folder (absolute, "..", a drive or scheme prefix, a backslash, a control character, a link
  // out) is refused with a log line.
  static void AddSearchPath(std::string folder);
  static std::vector<std::string> SearchPaths();
  // Tests: no search folders, and the runtime's own loader current again.
  static void Reset();
};

}  // namespace engine::lua
