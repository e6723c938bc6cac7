/*
 * Writes an int32 or a short string to a stream in the layout that ByteFixStream reads, each in a
 * single write call.
 */
#include "framework/data/DataExtand.h"

namespace morvane::Data::Extension {

using morvane::Framework::DataError;
using morvane::Framework::ThrowData;

void DataExtand::WriteInt32(std::ostream& stream, int32_t value) {
  // Scratch space per call: concurrent writers never share it.
  char bytes[4];
  const auto u = static_cast<uint32_t>(value);
  // Shifting the unsigned copy fixes the byte order on every host: 0x01020304 goes out as 04 03 02
  // 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  stream.write(bytes, 4);
}

void DataExtand::WriteShortString(std::ostream& stream, std::string_view str) {
  if (str.size() > 255) {
    ThrowData(DataError::Kind::Argument,
              "short string of " + std::to_string(str.size()) + " UTF-8 bytes exceeds 255");
  }
  // Exactly the length byte plus the 255 text bytes allowed above.
  char bytes[256];
  bytes[0] = static_cast<char>(str.size());
  str.copy(bytes + 1, str.size());
  stream.write(bytes, static_cast<std::streamsize>(str.size() + 1));
}

}  // namespace morvane::Data::Extension
