/*
 * Reads Lua packs into per-pack dictionaries of chunks and hands those chunks out by module name.
 * AddCode reads a whole pack at once, while ReadCoroutine starts ReadSlices to spread the same
 * work over frames; both end in ReadEntry, which checks a header, claims the name and has
 * FillEntry store the payload. Bounds are checked before the bytes are touched, and faults are
 * raised as exceptions. Find moves a chunk out of its pack, and ReleaseTmp changes where both
 * later packs and later lookups go.
 */
#include "startup/lua/LuaBundle.h"

#include <lz4.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "framework/core/CLog.h"
#include "framework/strings/Utf8.h"

namespace {

constexpr std::string_view kTemplatePrefix = "config/template/";

// The most an LZ4 block can expand: every extra length byte stands for at most 255 bytes.
constexpr int64_t kMaxLz4Ratio = 255;

[[noreturn]] void Malformed(const std::string& pack, const std::string& what) {
  throw std::runtime_error("malformed Lua pack '" + pack + "': " + what);
}

// Builds the value from the highest byte down, whatever the host's byte order: bytes 04 01 00 00
// give 0x104, or 260. It checks no bounds itself, so callers run Need first.
int32_t ReadInt32(std::string_view bytes, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[pos + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

void Need(const LuaBundle::LuaPack& pack, std::string_view bytes, size_t pos, size_t count, const char* what) {
  // Compared by subtraction so that a huge count cannot wrap the sum; the first test keeps the
  // subtraction itself from wrapping. With 10 bytes, pos 8 and count 4, only 2 are left and the
  // pack is refused.
  if (pos > bytes.size() || count > bytes.size() - pos)
    Malformed(pack.name, std::string(what) + " at byte " + std::to_string(pos) + " runs past the end (" +
                             std::to_string(bytes.size()) + " bytes)");
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

int32_t LuaBundle::ReadCount(const LuaPack& pack, std::string_view bytes) {
  Need(pack, bytes, 0, 4, "entry count");
  int32_t count = ReadInt32(bytes, 0);
  if (count < 0) Malformed(pack.name, "negative entry count " + std::to_string(count));
  return count;
}

LuaBundle::EntryHeader LuaBundle::ReadHeader(const LuaPack& pack, std::string_view bytes, size_t pos) {
  Need(pack, bytes, pos, 1, "name length");
  // Read as unsigned, so a name of 128 to 255 bytes does not turn into a negative length.
  size_t nameLen = static_cast<uint8_t>(bytes[pos]);
  // Covers the name and both int32 fields in one check. For an entry at 4 with a 3-byte name, the
  // name starts at 5, len is at 8, orilen at 12 and the payload at 16.
  Need(pack, bytes, pos + 1, nameLen + 8, "entry header");
  EntryHeader h;
  h.name = bytes.substr(pos + 1, nameLen);
  KeyData& key = h.key;
  key.len = ReadInt32(bytes, pos + 1 + nameLen);
  key.orilen = ReadInt32(bytes, pos + 5 + nameLen);
  h.payload = pos + 9 + nameLen;
  key.offset = static_cast<int32_t>(std::min<size_t>(h.payload, INT32_MAX));
  if (key.len > 0) {
    h.size = static_cast<size_t>(key.len);
    Need(pack, bytes, h.payload, h.size, "LZ4 block");
    // Checked before FillEntry allocates, so a tiny block cannot demand a huge buffer. A 10-byte
    // block may claim at most 10 * 255 + 16 = 2566 bytes. The product is taken in 64 bits because
    // it can exceed an int32.
    if (key.orilen < 0 || static_cast<int64_t>(key.orilen) > static_cast<int64_t>(key.len) * kMaxLz4Ratio + 16)
      Malformed(pack.name, "entry '" + std::string(h.name) + "' claims " + std::to_string(key.orilen) +
                               " bytes from a " + std::to_string(key.len) + "-byte block");
    h.decoded = static_cast<size_t>(key.orilen);
  } else {
    // A raw entry with no length is empty; a negative length never moves the reader back.
    h.size = key.orilen > 0 ? static_cast<size_t>(key.orilen) : 0;
    Need(pack, bytes, h.payload, h.size, "raw chunk");
  }
  return h;
}

// The entry must already sit in pack.dics, still without its payload. On a fault it is taken out
// again, so Find can never serve a half-filled chunk.
void LuaBundle::FillEntry(LuaPack& pack, Dictionary::value_type& entry, const EntryHeader& h,
                          std::string_view bytes) {
  const KeyData& key = h.key;
  // Erased by a copy of its name: the entry's own key goes with it.
  auto drop = [&] { pack.dics.erase(std::string(entry.first)); };
  if (key.len > 0) {
    int got = -1;
    bool inBlock = false;
    try {
      // An entry that decodes to nothing takes the other branch, as does one above the
      // shared-block limit.
      if (h.decoded > 0 && h.decoded <= kLargestBlockChunk) {
        // A chunk is never split over two blocks. With 1,000,000 bytes taken, 48,576 remain, so a
        // 60,000-byte chunk starts a new block and the old tail stays unused. The size limit above
        // guarantees that a fresh block is large enough.
        if (!pack.block || kChunkBlockBytes - pack.blockUsed < h.decoded) {
          pack.block = std::make_shared_for_overwrite<char[]>(kChunkBlockBytes);
          pack.blockUsed = 0;
        }
        entry.second = engine::lua::Chunk::InBlock(pack.block, pack.blockUsed, h.decoded);
        inBlock = true;
      } else {
        entry.second = engine::lua::Chunk::ForOverwrite(h.decoded);
      }
      got = LZ4_decompress_safe(bytes.data() + h.payload, entry.second.data(), key.len, key.orilen);
    } catch (...) {
      drop();
      throw;
    }
    // LZ4 returns a negative number for bad input and the byte count otherwise, so this one test
    // catches both a corrupt block and one that decodes short.
    if (got != key.orilen) {
      // The message is built before drop, which destroys the entry whose name it uses.
      std::string what = "entry '" + entry.first + "' does not decode to its " + std::to_string(key.orilen) + " bytes";
      drop();
      Malformed(pack.name, what);
    }
    // Taken only once whole: a chunk that failed leaves its room to the next.
    if (inBlock) pack.blockUsed += h.decoded;
  } else {
    try {
      entry.second = engine::lua::Chunk(std::string(bytes.substr(h.payload, h.size)));
    } catch (...) {
      drop();
      throw;
    }
  }
}

void LuaBundle::ReadEntry(LuaPack& pack, std::string_view bytes, size_t& pos) {
  const EntryHeader h = ReadHeader(pack, bytes, pos);
  // Claims the name before any decoding, so a duplicate is refused cheaply and the first entry
  // keeps its chunk.
  auto [it, added] = pack.dics.try_emplace(std::string(h.name));
  if (!added) Malformed(pack.name, "module '" + std::string(h.name) + "' appears twice");
  FillEntry(pack, *it, h, bytes);
  // Moves on only after the entry is stored. It steps by the size in the pack, not by the decoded
  // size.
  pos = h.payload + h.size;
}

void LuaBundle::ReadData(LuaPack& pack, std::string_view bytes) {
  int32_t count = ReadCount(pack, bytes);
  // Each entry takes at least 9 bytes, so a count beyond that is a lie not worth reserving for.
  pack.dics.reserve(pack.dics.size() + std::min<size_t>(static_cast<size_t>(count), (bytes.size() - 4) / 9));
  size_t pos = 4;
  for (int32_t i = 0; i < count; ++i) ReadEntry(pack, bytes, pos);
}

std::vector<LuaBundle::LuaPack>& LuaBundle::ListFor(const std::string& name) {
  if (StartsWith(name, "abb")) return codes;
  if (!templates) throw std::runtime_error("Lua template pack '" + name + "' arrived after the templates were released");
  return *templates;
}

void LuaBundle::AddCode(const std::string& name, std::string_view bytes) {
  auto& list = ListFor(name);
  list.push_back(LuaPack{name, {}, nullptr, 0});
  ReadData(list.back(), bytes);
}

void LuaBundle::AddCode(const engine::TextAsset& asset) {
  const auto& bytes = asset.bytes();
  AddCode(asset.name(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Not a coroutine itself, so a bad max or a released template list raises at the call. It passes
// on an index rather than a pointer, since packs added later can reallocate the vector.
engine::Routine LuaBundle::ReadCoroutine(const engine::TextAsset& asset, int max) {
  if (max < 1) throw std::invalid_argument("ReadCoroutine needs at least one entry per frame");
  auto& list = ListFor(asset.name());
  list.push_back(LuaPack{asset.name(), {}, nullptr, 0});
  const auto& bytes = asset.bytes();
  return ReadSlices(this, alive_, &list == &codes, list.size() - 1, asset.name(),
                    std::string(bytes.begin(), bytes.end()), max);
}

engine::Routine LuaBundle::ReadSlices(LuaBundle* self, std::weak_ptr<void> alive, bool code, size_t index,
                                      std::string name, std::string bytes, int max) {
  // The pack is looked up again after every frame: the bundle may be gone, or its templates
  // released, by then.
  auto pack = [&]() -> LuaPack* {
    if (alive.expired()) return nullptr;
    std::vector<LuaPack>* list = code ? &self->codes : (self->templates ? &*self->templates : nullptr);
    // The name is compared as well, so an index that now belongs to another pack is not written
    // to.
    if (!list || index >= list->size() || (*list)[index].name != name) return nullptr;
    return &(*list)[index];
  };
  LuaPack* p = pack();
  if (!p) co_return;
  int32_t count = ReadCount(*p, bytes);
  size_t pos = 4;
  // With 10 entries and max 4 there are two slices, each followed by a wait, and the last 2
  // entries are read below. With 3 entries there is no slice and all are read at once.
  int32_t slices = count / max;
  for (int32_t s = 0; s < slices; ++s) {
    for (int k = 0; k < max; ++k) ReadEntry(*p, bytes, pos);
    co_await engine::NextFrame{};
    // The pointer must be fetched anew after each wait. When the pack is gone the routine ends
    // here and leaves `done` unset.
    if (!(p = pack())) co_return;
  }
  for (int32_t k = 0; k < count % max; ++k) ReadEntry(*p, bytes, pos);
  self->done = true;
}

// The prefix is cut before lowercasing because it contains capitals.
// "Assets/Code/Script/Lua/UI/Main.lua" becomes "UI/Main" and then "ui/main".
std::optional<engine::lua::Chunk> LuaBundle::Find(const std::string& requested) {
  std::string name = requested;
  if (StartsWith(name, "Assets")) {
    CLog::LogError("引用名称错误:" + requested);
    // One pass, left to right: what the removal joins together is not searched again.
    for (size_t at = 0; (at = name.find(kDevScriptPrefix, at)) != std::string::npos;)
      name.erase(at, kDevScriptPrefix.size());
  }
  // Only a ".lua" at the end is a file extension; elsewhere it is part of the name.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  name = morvane::Framework::Utf8ToLower(name);

  std::vector<LuaPack>* list = &codes;
  // "config/template/item" is looked up as "item", in the template packs alone; a miss there does
  // not fall back to the code packs.
  if (templates && StartsWith(name, kTemplatePrefix)) {
    list = &*templates;
    name.erase(0, kTemplatePrefix.size());
  }
  // The first pack that holds the name wins. Since its entry is then erased, asking again can
  // return the same module from a later pack.
  for (auto& pack : *list) {
    auto it = pack.dics.find(name);
    if (it != pack.dics.end()) {
      engine::lua::Chunk chunk = std::move(it->second);
      pack.dics.erase(it);
      return chunk;
    }
  }
  return std::nullopt;
}

// Resets the optional instead of clearing the vector: the missing list is what makes ListFor
// refuse new template packs and ReadSlices stop.
void LuaBundle::ReleaseTmp() { templates.reset(); }
