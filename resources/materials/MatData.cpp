/*
 * Decodes a packed material table: five name tables, a record count, then the records, each made
 * of eight counted lists and a fixed tail. The blob carries no field markers, so the order of the
 * calls is the format and swapping two of them misreads what follows. The list readers share one
 * offset, passed by reference, and ReadAt moves it on after a successful read.
 */
#include "resources/materials/MatData.h"

#include "framework/data/ByteFixStream.h"

namespace ZFramework::Data {

namespace {

using morvane::Data::Extension::ByteFixStream;

// Runs `body` on a stream at `pos`; `pos` moves only when the whole read succeeded.
template <class F>
auto ReadAt(std::span<const uint8_t> bytes, int32_t& pos, F body) {
  ByteFixStream s{bytes, pos};
  auto value = body(s);
  // An exception from body skips this write, which is how the readers keep their promise about
  // pos.
  pos = s.pos;
  return value;
}

}  // namespace

std::vector<std::string> MatReaders::ReadStringArray(std::span<const uint8_t> bytes, int32_t& pos) {
  return ReadAt(bytes, pos, [](ByteFixStream& s) {
    // One count byte limits a list to 255 entries, so reserving room before the data is known to
    // be there costs little.
    const int n = s.ReadByte();
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    // A missing string is kept as an empty one. Records refer to names by position, and dropping
    // an entry would shift the later ones.
    for (int i = 0; i < n; ++i) out.push_back(s.ReadShortString().value_or(std::string()));
    return out;
  });
}

std::vector<uint8_t> MatReaders::ReadBytesArray(std::span<const uint8_t> bytes, int32_t& pos) {
  return ReadAt(bytes, pos, [](ByteFixStream& s) { return s.ReadBytes(s.ReadByte()); });
}

std::vector<float> MatReaders::ReadFloatsArray(std::span<const uint8_t> bytes, int32_t& pos) {
  return ReadAt(bytes, pos, [](ByteFixStream& s) {
    const int n = s.ReadByte();
    std::vector<float> out(static_cast<std::size_t>(n));
    s.ReadInto(std::span<float>(out));
    return out;
  });
}

std::vector<engine::Vector4> MatReaders::ReadFloat4Array(std::span<const uint8_t> bytes, int32_t& pos) {
  return ReadAt(bytes, pos, [](ByteFixStream& s) {
    const int n = s.ReadByte();
    std::vector<engine::Vector4> out(static_cast<std::size_t>(n));
    s.ReadInto(std::span<engine::Vector4>(out));
    return out;
  });
}

std::vector<morvane::Framework::ShortGuid> MatReaders::ReadGuidArray(std::span<const uint8_t> bytes, int32_t& pos) {
  return ReadAt(bytes, pos, [](ByteFixStream& s) {
    const int n = s.ReadByte();
    std::vector<morvane::Framework::ShortGuid> out(static_cast<std::size_t>(n));
    s.ReadInto(std::span<morvane::Framework::ShortGuid>(out));
    return out;
  });
}

std::vector<TexST> MatReaders::ReadTexSTArray(std::span<const uint8_t> bytes, int32_t& pos) {
  return ReadAt(bytes, pos, [](ByteFixStream& s) {
    const int n = s.ReadByte();
    std::vector<TexST> out(static_cast<std::size_t>(n));
    // An entry takes 17 bytes, one for tid and sixteen for the floats. It is read field by field
    // since the struct may have padding after tid.
    for (TexST& st : out) {
      st.tid = s.ReadByte();
      st.tiling.x = s.ReadFloat();
      st.tiling.y = s.ReadFloat();
      st.offset.x = s.ReadFloat();
      st.offset.y = s.ReadFloat();
    }
    return out;
  });
}

MatTable MatTable::Read(std::span<const uint8_t> bytes) {
  MatTable t;
  int32_t pos = 0;
  t.shaders = MatReaders::ReadStringArray(bytes, pos);
  t.kws = MatReaders::ReadStringArray(bytes, pos);
  t.Table_Float = MatReaders::ReadStringArray(bytes, pos);
  t.Table_Float4 = MatReaders::ReadStringArray(bytes, pos);
  t.Table_Tex = MatReaders::ReadStringArray(bytes, pos);
  ByteFixStream s{bytes, pos};
  // The signed count allows at most 32767 records, so a material number fits the upper 16 bits of
  // MatPack's texture tag.
  const int32_t count = s.ReadInt16();
  // Hands the offset back to the list readers; without it they would read the count again as list
  // data.
  pos = s.pos;
  // Records are read one by one, so a hostile count cannot size anything before the blob runs out.
  for (int32_t i = 0; i < count; ++i) {
    // Even an empty record uses 12 bytes, eight count bytes and a four-byte tail, so the blob's
    // length bounds the number of records.
    MatData m;
    m.key = MatReaders::ReadBytesArray(bytes, pos);
    m.key4 = MatReaders::ReadBytesArray(bytes, pos);
    m.tks = MatReaders::ReadBytesArray(bytes, pos);
    m.kws = MatReaders::ReadBytesArray(bytes, pos);
    m.values = MatReaders::ReadFloatsArray(bytes, pos);
    m.vectors = MatReaders::ReadFloat4Array(bytes, pos);
    m.texs = MatReaders::ReadGuidArray(bytes, pos);
    m.sts = MatReaders::ReadTexSTArray(bytes, pos);
    ByteFixStream tail{bytes, pos};
    m.shaderName = tail.ReadByte();
    m.cull = tail.ReadByte();
    m.renderQueue = tail.ReadUInt16();
    pos = tail.pos;
    t.mats.push_back(std::move(m));
  }
  // MatPack::Load returns this offset, so its caller can tell where the table stops.
  t.end = pos;
  return t;
}

}  // namespace ZFramework::Data
