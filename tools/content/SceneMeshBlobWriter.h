#pragma once
// Writer of the scene mesh blob: the bundle guid of each mesh group and the mesh names, encoded
// byte by byte (unsigned 16-bit counts, 16-byte guids low then high, short strings).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/strings/ShortGuid.h"
#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

// 16 bytes: low then high, each little-endian.
void WriteGuid(BinaryWriter& w, const morvane::Framework::ShortGuid& guid);

struct SceneMeshBlob {
  std::vector<morvane::Framework::ShortGuid> groups;
  std::vector<std::string> names;

  // Raises std::invalid_argument for more than 65,535 groups or names, or a name over 255 bytes.
  std::vector<uint8_t> Build() const;
};

}  // namespace morvane::tools
