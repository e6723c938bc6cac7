// Rich-text markup of any bytes parses; the shown text never grows past the markup (entities
// and tags only shrink it) and every link label is a part of the shown text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/ui/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view markup(reinterpret_cast<const char*>(data), size);
  auto parsed = engine::ui::RichText::Parse(markup);
  if (parsed.plain.size() > markup.size()) std::abort();
  for (auto& link : parsed.links) {
    if (link.label.size() > parsed.plain.size()) std::abort();
    if (parsed.plain.find(link.label) == std::string::npos) std::abort();
  }
  return 0;
}
