#pragma once
// The keys of one asset-list section. An update's list has hundreds of thousands of entries and is
// read at every start, so an entry is 16 bytes of offsets into the loaded text (no node, no string)
// and the lookup is one open-addressed array of entry numbers. Entries keep the list's order.
// Walking or finding gives (key, value) spans made on the fly.
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/strings/StringSpan.h"

namespace morvane::Framework {

class IniKeyTable {
 public:
  using value_type = std::pair<const StringSpan, StringSpan>;
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;

  class const_iterator {
   public:
    using value_type = IniKeyTable::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    using iterator_category = std::forward_iterator_tag;

    // What -> points at: the entry made for this step.
    struct Arrow {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };

    const_iterator() = default;
    value_type operator*() const { return table_->At(index_); }
    Arrow operator->() const { return Arrow{table_->At(index_)}; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++index_;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }

   private:
    friend class IniKeyTable;
    const_iterator(const IniKeyTable* table, std::size_t index) : table_(table), index_(index) {}
    const IniKeyTable* table_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;

  IniKeyTable() = default;
  explicit IniKeyTable(const allocator_type& alloc) : entries_(alloc), slots_(alloc) {}
  IniKeyTable(IniKeyTable&&) noexcept = default;
  IniKeyTable& operator=(IniKeyTable&&) noexcept = default;
  IniKeyTable(const IniKeyTable&) = delete;
  IniKeyTable& operator=(const IniKeyTable&) = delete;

  // The text every entry's offsets point into; set once before the first entry.
  void Bind(const std::string* text) { text_ = text; }
  // Room for n entries without growing.
  void reserve(std::size_t n);
  // Adds text[keyStart, keyEnd) = text[keyEnd + 1, valueEnd). False, and nothing added, when the
  // key is there already.
  bool TryAdd(uint32_t keyStart, uint32_t keyEnd, uint32_t valueEnd);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }
  const_iterator find(std::string_view key) const;
  const_iterator find(const StringSpan& key) const { return find(key.View()); }

 private:
  struct Entry {
    uint32_t keyStart;
    uint32_t keyEnd;
    uint32_t valueEnd;
    uint32_t hash;
  };

  value_type At(std::size_t i) const;
  std::string_view Key(const Entry& e) const {
    return std::string_view(*text_).substr(e.keyStart, e.keyEnd - e.keyStart);
  }
  // The slot of key (holding its entry number + 1), or the empty slot where it would go.
  std::size_t Probe(std::string_view key, uint32_t hash) const;
  void Rehash(std::size_t slotCount);

  const std::string* text_ = nullptr;
  std::pmr::vector<Entry> entries_;
  // Entry number + 1 per slot, 0 for empty; a power of two, at most half full.
  std::pmr::vector<uint32_t> slots_;
};

}  // namespace morvane::Framework
