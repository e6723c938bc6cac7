/*
 * Looks keys up by linear probing: the slots hold entry numbers plus one, the entries hold offsets
 * and the key's hash, and adding and finding go through the same probe. The text must be bound
 * before a key is added, since its bytes are read from there. Growing rebuilds only the slots, so
 * entry numbers stay put.
 */
#include "framework/ini/IniKeyTable.h"

#include <algorithm>
#include <bit>

namespace morvane::Framework {

namespace {

uint32_t HashOf(std::string_view key) {
  return static_cast<uint32_t>(StringSpan::Hash(key, 0, static_cast<int32_t>(key.size())));
}

// The framework hash mixes its low bits weakly: the slot comes from the high bits of a
// multiplicative step, which depend on every bit of the hash.
std::size_t Home(uint32_t hash, std::size_t mask) {
  const uint64_t mixed = static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> 32) & mask;
}

}  // namespace

void IniKeyTable::reserve(std::size_t n) {
  entries_.reserve(n);
  // Twice n keeps the table at most half full: n = 5 asks for 10 slots, rounded up to 16 because
  // the mask needs a power of two.
  const std::size_t want = std::bit_ceil(std::max<std::size_t>(n * 2, 8));
  if (want > slots_.size()) Rehash(want);
}

std::size_t IniKeyTable::Probe(std::string_view key, uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // The walk ends because a table that is at most half full has an empty slot.
  for (std::size_t s = Home(hash, mask);; s = (s + 1) & mask) {
    const uint32_t slot = slots_[s];
    if (slot == 0) return s;
    const Entry& e = entries_[slot - 1];
    if (e.hash == hash && Key(e) == key) return s;
  }
}

void IniKeyTable::Rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  const std::size_t mask = slotCount - 1;
  // Stored keys are distinct, so each entry takes the first empty slot without a comparison.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t s = Home(entries_[i].hash, mask);
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(i + 1);
  }
}

bool IniKeyTable::TryAdd(uint32_t keyStart, uint32_t keyEnd, uint32_t valueEnd) {
  // Grown before probing, as a rehash would make the slot number stale. With 8 slots the fifth
  // entry (5 * 2 > 8) moves to 16.
  if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(slots_.size() * 2, 8));
  const std::string_view key = std::string_view(*text_).substr(keyStart, keyEnd - keyStart);
  const uint32_t hash = HashOf(key);
  const std::size_t s = Probe(key, hash);
  if (slots_[s] != 0) return false;
  entries_.push_back(Entry{keyStart, keyEnd, valueEnd, hash});
  slots_[s] = static_cast<uint32_t>(entries_.size());
  return true;
}

IniKeyTable::const_iterator IniKeyTable::find(std::string_view key) const {
  // A table with no slots yet has no valid mask to probe with.
  if (entries_.empty()) return end();
  const uint32_t slot = slots_[Probe(key, HashOf(key))];
  return slot == 0 ? end() : const_iterator(this, slot - 1);
}

IniKeyTable::value_type IniKeyTable::At(std::size_t i) const {
  const Entry& e = entries_[i];
  return value_type(StringSpan(*text_, static_cast<int32_t>(e.keyStart), static_cast<int32_t>(e.keyEnd)),
                    StringSpan(*text_, static_cast<int32_t>(e.keyEnd + 1), static_cast<int32_t>(e.valueEnd)));
}

}  // namespace morvane::Framework
