/*
 * Turns the XML of translated texts into a map from name to text in two stages: Parse checks the
 * syntax, then FromDocument checks the shape. Both raise StringTableError on failure, so a caller
 * gets a whole table or none.
 */
#include "engine/ui/StringTable.h"

#include <pugixml.hpp>

namespace engine::ui {

StringTable StringTable::Parse(std::string_view xml) {
  pugi::xml_document doc;
  auto result = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    throw StringTableError(std::string("UI string table is not well-formed XML: ") + result.description() +
                           " at offset " + std::to_string(result.offset));
  }
  return FromDocument(doc);
}

StringTable StringTable::FromDocument(const pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  if (!root || std::string_view(root.name()) != "resources") {
    throw StringTableError("UI string table must have a <resources> root element");
  }
  StringTable table;
  // Only direct "string" children of the root are read; other elements are passed over.
  for (pugi::xml_node node : root.children("string")) {
    pugi::xml_attribute name = node.attribute("name");
    // A missing name and an empty one are both refused.
    if (!name || !*name.value()) {
      throw StringTableError("UI string table entry without a name at offset " +
                             std::to_string(node.offset_debug()));
    }
    // A later entry of the same name wins.
    table.strings_[name.value()] = node.text().get();
  }
  return table;
}

// An entry without text yields an empty string; only an absent key yields nullopt.
std::optional<std::string> StringTable::Get(std::string_view key) const {
  auto it = strings_.find(key);
  if (it == strings_.end()) return std::nullopt;
  return it->second;
}

}  // namespace engine::ui
