#pragma once
// The UI string table: translated texts that replace the texts of UI objects when they are
// made from a package. Its file is XML:
//
//   <resources>
//     <string name="package/component/child">text</string>
//   </resources>
//
// A key names a text-bearing child (text field, rich text, input, button title) by its package,
// the component that declares it, and its name; children declared inside an inline child
// component add their names with "." ("appstart/appstart/popup.content").
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
}

namespace engine::ui {

class StringTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StringTable {
 public:
  // Raises StringTableError when the text is not well-formed XML or not a string table.
  static StringTable Parse(std::string_view xml);
  static StringTable FromDocument(const pugi::xml_document& document);

  std::optional<std::string> Get(std::string_view key) const;
  std::size_t size() const { return strings_.size(); }
  bool empty() const { return strings_.empty(); }
  void Set(std::string key, std::string text) { strings_[std::move(key)] = std::move(text); }

 private:
  std::map<std::string, std::string, std::less<>> strings_;
};

}  // namespace engine::ui
