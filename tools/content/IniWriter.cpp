/*
 * Collects INI text in one string, in call order. The formatting methods hand their finished line
 * to Line, the one place that adds the line ending. Nothing is escaped, so a line break inside a
 * value starts a new line.
 */
#include "tools/content/IniWriter.h"

#include "framework/data/FileBytes.h"

namespace morvane::tools {

IniWriter& IniWriter::Bom() {
  // Inserted at the front, so Bom works at any point in the chain; a second call adds a second
  // mark.
  text_.insert(0, "\xEF\xBB\xBF");
  return *this;
}

IniWriter& IniWriter::Line(std::string_view raw) {
  text_.append(raw);
  text_.append(lineEnd_);
  return *this;
}

IniWriter& IniWriter::Section(std::string_view name) {
  std::string line;
  line.append("[").append(name).append("]");
  return Line(line);
}

IniWriter& IniWriter::Key(std::string_view key, std::string_view value) {
  std::string line;
  line.append(key).append("=").append(value);
  return Line(line);
}

IniWriter& IniWriter::GroupKey(std::string_view group, std::string_view key, std::string_view value) {
  std::string line;
  line.append(group).append("\\").append(key).append("=").append(value);
  return Line(line);
}

IniWriter& IniWriter::Comment(std::string_view text) {
  std::string line;
  line.append("#").append(text);
  return Line(line);
}

void IniWriter::WriteFile(const std::filesystem::path& path) const {
  morvane::Framework::WriteFileAtomically(path, text_);
}

}  // namespace morvane::tools
