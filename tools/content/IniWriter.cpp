#include "tools/content/IniWriter.h"

#include "framework/data/FileBytes.h"

namespace morvane::tools {

IniWriter& IniWriter::Bom() {
  text_.insert(0, "\xEF\xBB\xBF");
  return *this;
}

IniWriter& IniWriter::Line(std::string_view raw) {
  text_.append(raw);
  text_.append(lineEnd_);
  return *this;
}

IniWriter& IniWriter::Section(std::string_view name) { return Line("[" + std::string(name) + "]"); }

IniWriter& IniWriter::Key(std::string_view key, std::string_view value) {
  return Line(std::string(key) + "=" + std::string(value));
}

IniWriter& IniWriter::GroupKey(std::string_view group, std::string_view key, std::string_view value) {
  return Line(std::string(group) + "\\" + std::string(key) + "=" + std::string(value));
}

IniWriter& IniWriter::Comment(std::string_view text) { return Line("#" + std::string(text)); }

void IniWriter::WriteFile(const std::filesystem::path& path) const {
  morvane::Framework::WriteFileAtomically(path, text_);
}

}  // namespace morvane::tools
