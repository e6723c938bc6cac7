#pragma once
// The loaded Lua packs: code packs (names starting "abb", the main pack "abb0") and template packs
// (the downloaded templates), each a dictionary of module name to chunk. Chunks are decoded once,
// when their pack is added, and each is served once: Find hands the bytes over and forgets them.
//
// Pack layout (little-endian): int32 count, then per entry: u8 name length, the UTF-8 name, int32
// len, int32 orilen, and the payload: len bytes of one raw LZ4 block that decodes to exactly
// orilen bytes when len > 0, otherwise orilen raw bytes (none when orilen <= 0).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Routine.h"
#include "engine/lua/Chunk.h"

class LuaBundle {
 public:
  struct LuaPack {
    std::string name;
    std::unordered_map<std::string, engine::lua::Chunk> dics;  // exact, case-sensitive names
    // The block small decoded chunks are cut from, and how much of it is taken: one allocation
    // serves many chunks instead of one each (a block is freed with its last chunk).
    std::shared_ptr<char[]> block;
    size_t blockUsed = 0;
  };
  // One entry while a pack is read.
  struct KeyData {
    int32_t offset = 0;  // payload position
    int32_t len = 0;
    int32_t orilen = 0;
  };

  // The development project's script folder, which a name that starts with "Assets" may carry.
  static constexpr std::string_view kDevScriptPrefix = "Assets/Code/Script/Lua/";

  LuaBundle() = default;
  // Routines reading into the bundle refer to it by address.
  LuaBundle(const LuaBundle&) = delete;
  LuaBundle& operator=(const LuaBundle&) = delete;

  // Creates a pack of that name among the code packs (name starting "abb") or the template packs
  // and reads all its entries. A malformed pack raises std::runtime_error; the entries read
  // before the fault stay available. A template pack after ReleaseTmp raises too.
  void AddCode(const std::string& name, std::string_view bytes);
  // The same for a text asset: its name and its bytes.
  void AddCode(const engine::TextAsset& asset);
  // Creates the asset's pack as AddCode does but reads its entries over frames: count / max
  // slices of max entries, one slice per frame (the first when the routine starts), then the
  // remaining entries at once; then `done` is set. max must be at least 1. The routine reads
  // from its own copy of the bytes and stops when the bundle or the pack goes away.
  engine::Routine ReadCoroutine(const engine::TextAsset& asset, int max);
  // Nothing to reset: a pack being read goes on from where it is.
  void Reset() {}

  // The chunk of a module, removed from its pack; nothing when no pack holds it.
  std::optional<engine::lua::Chunk> Find(const std::string& name);

  // Drops the template packs for good; template names are then looked up in the code packs.
  void ReleaseTmp();

  // Reads every entry of bytes into pack (above for the layout and the failures).
  static void ReadData(LuaPack& pack, std::string_view bytes);
  // The entry count of a pack, and one entry at pos (moved past it); the pieces of ReadData.
  static int32_t ReadCount(const LuaPack& pack, std::string_view bytes);
  static void ReadEntry(LuaPack& pack, std::string_view bytes, size_t& pos);

  // One entry's header, read and checked; its name is a view into the pack's bytes.
  struct EntryHeader {
    std::string_view name;
    KeyData key;
    size_t payload = 0;  // payload position
    size_t size = 0;     // payload bytes in the pack
    size_t decoded = 0;  // bytes an LZ4 payload decodes to
  };
  using Dictionary = std::unordered_map<std::string, engine::lua::Chunk>;
  static EntryHeader ReadHeader(const LuaPack& pack, std::string_view bytes, size_t pos);
  // Decodes (or copies) the entry's payload into its chunk; a fault erases the entry and raises.
  static void FillEntry(LuaPack& pack, Dictionary::value_type& entry, const EntryHeader& h, std::string_view bytes);

  // The size of the blocks small chunks share, and the largest chunk cut from one (a larger one
  // gets storage of its own).
  static constexpr size_t kChunkBlockBytes = size_t{1} << 20;
  static constexpr size_t kLargestBlockChunk = size_t{128} << 10;

  std::vector<LuaPack> codes;
  std::optional<std::vector<LuaPack>> templates = std::vector<LuaPack>{};  // none after ReleaseTmp
  bool done = false;

 private:
  std::vector<LuaPack>& ListFor(const std::string& name);
  static engine::Routine ReadSlices(LuaBundle* self, std::weak_ptr<void> alive, bool code, size_t index,
                                    std::string name, std::string bytes, int max);

  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};
