#pragma once
// The loaded Lua packs: code packs (names starting "abb", the main pack "abb0") and template packs
// (the downloaded templates), each a dictionary of module name to chunk. Chunks are decoded once,
// when their pack is added, and each is served once: Find hands the bytes over and forgets them.
//
// Pack layout (little-endian): int32 count, then per entry: u8 name length, the UTF-8 name, int32
// len, int32 orilen, and the payload: len bytes of one raw LZ4 block that decodes to exactly
// orilen bytes when len > 0, otherwise orilen raw bytes (none when orilen <= 0).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/lua/Chunk.h"

class LuaBundle {
 public:
  struct LuaPack {
    std::string name;
    std::unordered_map<std::string, engine::lua::Chunk> dics;  // exact, case-sensitive names
  };
  // One entry while a pack is read.
  struct KeyData {
    int32_t offset = 0;  // payload position
    int32_t len = 0;
    int32_t orilen = 0;
  };

  // The development project's script folder, which a name that starts with "Assets" may carry.
  static constexpr std::string_view kDevScriptPrefix = "Assets/Code/Script/Lua/";

  // Creates a pack of that name among the code packs (name starting "abb") or the template packs
  // and reads all its entries. A malformed pack raises std::runtime_error; the entries read
  // before the fault stay available. A template pack after ReleaseTmp raises too.
  void AddCode(const std::string& name, std::string_view bytes);

  // The chunk of a module, removed from its pack; nothing when no pack holds it.
  std::optional<engine::lua::Chunk> Find(const std::string& name);

  // Drops the template packs for good; template names are then looked up in the code packs.
  void ReleaseTmp();

  // Reads every entry of bytes into pack (above for the layout and the failures).
  static void ReadData(LuaPack& pack, std::string_view bytes);

  std::vector<LuaPack> codes;
  std::optional<std::vector<LuaPack>> templates = std::vector<LuaPack>{};  // none after ReleaseTmp
  bool done = false;
};
