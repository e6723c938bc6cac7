#pragma once
// Builds INI text for settings, language tables and asset lists: sections, key lines, comments
// and raw lines, with a chosen line ending and an optional byte-order mark.
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::tools {

class IniWriter {
 public:
  explicit IniWriter(std::string lineEnd = "\n") : lineEnd_(std::move(lineEnd)) {}

  IniWriter& Bom();
  IniWriter& Section(std::string_view name);
  IniWriter& Key(std::string_view key, std::string_view value);
  // A sub-group entry: group, backslash, key.
  IniWriter& GroupKey(std::string_view group, std::string_view key, std::string_view value);
  IniWriter& Comment(std::string_view text);
  IniWriter& Line(std::string_view raw);

  // The text; lines are separated by the line ending, and the last line is ended too.
  const std::string& str() const { return text_; }
  // Writes the text to a temporary file and renames it over path.
  void WriteFile(const std::filesystem::path& path) const;

 private:
  std::string lineEnd_;
  std::string text_;
};

}  // namespace morvane::tools
