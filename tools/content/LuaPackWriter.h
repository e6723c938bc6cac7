#pragma once
// Writes Lua packs: int32 count, then per entry a u8 name length, the name, int32 len, int32 orilen
// and the payload (one raw LZ4 block of the chunk when compressed, else the chunk itself with
// len 0).
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::tools {

struct LuaPackEntry {
  std::string name;   // at most 255 bytes
  std::string chunk;  // the Lua text
  bool compress = true;
};

// The pack's bytes. Throws std::invalid_argument for a name longer than 255 bytes or a chunk too
// large for the format.
std::string WriteLuaPack(const std::vector<LuaPackEntry>& entries);

// Writes the pack to path whole: a temporary file beside it, flushed, then renamed over it.
void WriteLuaPackFile(const std::filesystem::path& path, const std::vector<LuaPackEntry>& entries);

// A Lua template: a zip archive whose one entry, `entryName`, is the pack of the entries.
std::string WriteLuaTemplate(const std::vector<LuaPackEntry>& entries, const std::string& entryName = "template.bytes");

}  // namespace morvane::tools
