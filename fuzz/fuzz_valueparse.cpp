// Vector, rotation and colour texts from arbitrary bytes: nothing may fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/data/ValueParse.h"

using morvane::Framework::ValueParse;

// The view covers the raw bytes in place with no terminator, so parsers must stop at its length.
// Results are dropped: only a crash, an escaping exception or a sanitizer report counts as
// failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ValueParse::StringToVector2(text);
  (void)ValueParse::StringToVector3(text);
  (void)ValueParse::StringToVector4(text);
  (void)ValueParse::StringToQuaternion(text);
  (void)ValueParse::StringToColor32(text);
  (void)ValueParse::StringToColor(text);
  return 0;
}
