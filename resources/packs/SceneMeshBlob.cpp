#include "resources/packs/SceneMeshBlob.h"

#include "framework/data/ByteFixStream.h"

namespace ZFramework::Data {

SceneMeshBlob SceneMeshBlob::Read(std::span<const uint8_t> raw) {
  morvane::Data::Extension::ByteFixStream s{raw, 0};
  SceneMeshBlob blob;
  const uint16_t n = s.ReadUInt16();
  blob.msg.resize(n);  // at most 65,535 guids of 16 bytes: bounded whatever the blob says
  s.ReadInto(std::span<morvane::Framework::ShortGuid>(blob.msg));
  const uint16_t m = s.ReadUInt16();
  blob.names.reserve(m);
  for (uint16_t i = 0; i < m; ++i) blob.names.push_back(s.ReadShortString().value_or(std::string()));
  return blob;
}

}  // namespace ZFramework::Data
