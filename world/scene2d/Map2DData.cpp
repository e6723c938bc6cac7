/*
 * Decodes the tile map's three byte arrays into nodes, entities and texture guids. Each reader
 * derives the record count from the byte length, then takes the fields in stream order, so the
 * order of the reads is the data format. Map2D::Initial calls the readers and checks the resulting
 * tree; nothing here looks at the values.
 */
#include "world/scene2d/Map2DData.h"

#include "engine/content/RegistryTypes.h"
#include "framework/data/ByteFixStream.h"

namespace ZRender::Scene2D {

namespace {

engine::Vector3 ReadVector3(morvane::Data::Extension::ByteFixStream& s) {
  // Separate statements fix the order in which the floats leave the stream.
  const float x = s.ReadFloat();
  const float y = s.ReadFloat();
  const float z = s.ReadFloat();
  return {x, y, z};
}

}  // namespace

std::vector<QTInfo> Map2DData::ReadNodes(std::span<const uint8_t> bytes) {
  morvane::Data::Extension::ByteFixStream s{bytes, 0};
  // The fields below take 32 bytes: six floats and four 16-bit numbers. The record size must match
  // that, or the count would not fit the data; 70 bytes then give 2 nodes and leave 6 unread.
  std::vector<QTInfo> out(bytes.size() / sizeof(QTInfo));
  for (auto& n : out) {
    n.aabb.center = ReadVector3(s);
    n.aabb.extents = ReadVector3(s);
    n.nodeCount = s.ReadUInt16();
    n.nodeOffset = s.ReadUInt16();
    n.eleCount = s.ReadUInt16();
    n.eleOffset = s.ReadUInt16();
  }
  return out;
}

std::vector<Map2DEntity> Map2DData::ReadEntities(std::span<const uint8_t> bytes) {
  morvane::Data::Extension::ByteFixStream s{bytes, 0};
  // Six floats and one 32-bit id make 28 bytes per entity.
  std::vector<Map2DEntity> out(bytes.size() / sizeof(Map2DEntity));
  for (auto& e : out) {
    e.center = ReadVector3(s);
    e.extent = ReadVector3(s);
    e.id = s.ReadInt32();
  }
  return out;
}

std::vector<morvane::Framework::ShortGuid> Map2DData::ReadGuids(std::span<const uint8_t> bytes) {
  morvane::Data::Extension::ByteFixStream s{bytes, 0};
  std::vector<morvane::Framework::ShortGuid> out;
  out.reserve(bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size() / 16; ++i) {
    // Low then high, each little-endian.
    const uint64_t l0 = s.ReadUInt32();
    // Widened to 64 bits because it is shifted left by 32 below, which a 32-bit value does not
    // allow.
    const uint64_t l1 = s.ReadUInt32();
    const uint64_t h0 = s.ReadUInt32();
    const uint64_t h1 = s.ReadUInt32();
    // The shift binds before the or: words 1 and 2 give 0x0000000200000001.
    out.emplace_back(static_cast<int64_t>(l0 | l1 << 32), static_cast<int64_t>(h0 | h1 << 32));
  }
  return out;
}

void Map2DData::RegisterType() {
  if (engine::TypeRegistry::Find("Map2DData")) return;
  engine::TypeBuilder<Map2DData, engine::DataAsset>("Map2DData", "DataAsset")
      .Field("qt", &Map2DData::qt)
      .Field("et", &Map2DData::et)
      .Field("texs", &Map2DData::texs)
      .Field("w", &Map2DData::w)
      .Field("h", &Map2DData::h)
      .Field("wc", &Map2DData::wc)
      .Field("hc", &Map2DData::hc)
      .Field("ori", &Map2DData::ori, "Material")
      .Register();
  engine::content::RegisterRegistryAsset<Map2DData>("Map2DData");
}

}  // namespace ZRender::Scene2D
