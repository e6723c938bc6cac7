#pragma once
// The read-only INI dialect of the asset lists: one loaded text, every section name, key and value
// kept as a span into it, sections and keys looked up by the framework string hash. Nothing is
// trimmed; a repeated section or key stops the load with an error.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/ini/IniKeyTable.h"
#include "framework/strings/StringSpan.h"

namespace morvane::Framework {

class FastIni {
 public:
  // Both levels live in one arena per load: a load allocates in big blocks and dropping a table
  // frees them at once instead of entry by entry.
  using KeyMap = IniKeyTable;
  using SectionMap = std::pmr::unordered_map<StringSpan, KeyMap, StringSpanComparer, StringSpanComparer>;

  // Skips the path loaded last. An existing file is read (byte-order mark dropped) and, when not
  // empty, replaces the table; an empty file keeps the table. A missing file empties the table.
  // The path is remembered only once its load has succeeded, so a failed load can be retried.
  void LoadFromFile(const std::filesystem::path& path);
  // Decodes the bytes as UTF-8 (a leading byte-order mark is dropped) and loads the text.
  void LoadData(std::span<const uint8_t> bytes);
  // Empties the table and parses str. A repeated section or key raises DataError (Argument); the
  // lines before it stay loaded.
  void LoadData(std::string str);

  // True once any load has made the table.
  bool Loaded() const { return table_ != nullptr; }
  const std::string& lastPath() const { return lastPath_; }
  // The whole table (null before the first load), for walking every section and entry.
  const SectionMap* Sections() const { return table_ ? &table_->pairs : nullptr; }

  // The key map of the named section, or null. Maps, spans and views stay valid until the next
  // load of this reader (a copy of the reader keeps them alive).
  const KeyMap* FindSection(std::string_view sec) const;
  const KeyMap* FindSection(const StringSpan& sec) const;
  // The value of key in section block as a new string, or nothing when either is missing.
  std::optional<std::string> GetValue(std::string_view block, std::string_view key) const;
  std::optional<std::string> GetValue(const StringSpan& block, const StringSpan& key) const;
  // The same value without a copy; valid until the next load.
  std::optional<std::string_view> FindValue(std::string_view block, std::string_view key) const;

 private:
  // One loaded text with its table. The table's maps allocate from the arena and their spans
  // point into the text, so all three live and die together; copies of a FastIni share it.
  struct Table {
    explicit Table(std::string source, std::size_t arenaBytes)
        : text(std::move(source)), arena(arenaBytes), pairs(&arena) {}
    const std::string text;
    std::pmr::monotonic_buffer_resource arena;
    SectionMap pairs;
  };

  void Publish(std::string text);

  std::shared_ptr<const Table> table_;
  std::string lastPath_;
};

}  // namespace morvane::Framework
