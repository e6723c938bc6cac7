// Random reads of every kind over arbitrary bytes: the first bytes are a script of reads, the rest
// is the blob. Any failure must be a DataError; nothing may touch memory outside the blob.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/ByteFixStream.h"
#include "framework/data/DataExtand.h"
#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "framework/strings/ShortGuid.h"

using morvane::Data::Extension::ByteFixStream;
using morvane::Data::Extension::DataExtand;
using morvane::Framework::DataError;

namespace {

void Step(uint8_t op, ByteFixStream& s, std::span<const uint8_t> blob, uint8_t arg) {
  const int32_t count = static_cast<int8_t>(arg);  // small, sometimes negative
  switch (op % 24) {
    case 0: s.ReadByte(); break;
    case 1: s.ReadInt16(); break;
    case 2: s.ReadUInt16(); break;
    case 3: s.ReadInt24(); break;
    case 4: s.ReadInt32(); break;
    case 5: s.ReadFloat(); break;
    case 6: s.Read<ZRender::EntityInfo>(); break;
    case 7: s.ReadArray<ZRender::MRenderInfo>(count); break;
    case 8: s.ReadArray<morvane::Framework::ShortGuid>(count); break;
    case 9: s.ReadBytes(count); break;
    case 10: {
      uint8_t target[16];
      s.Read(target, count % 20, arg % 24);
      break;
    }
    case 11: s.ReadShortString(); break;
    case 12: s.ReadShortStringArray(count); break;
    case 13: s.pos = static_cast<int32_t>(arg) - 8; break;  // seek, sometimes before the start
    case 14: DataExtand::ReadInt24(blob, count); break;
    case 15: DataExtand::Read<PrefabInstance>(blob, count); break;
    case 16: DataExtand::ToArray<ZRender::Scene2D::Map2DEntity>(blob); break;
    case 17: DataExtand::ToArray<ZRender::ComplexRender>(blob, count, arg % 7); break;
    case 18: {
      ZRender::QTInfo des[2];
      DataExtand::CopyTo<ZRender::QTInfo>(blob, count, std::span(des, arg % 3));
      break;
    }
    case 19: {
      int32_t offset = count;
      DataExtand::ReadShortString(blob, offset);
      break;
    }
    case 20: s.ReadArray<uint16_t>(count * 1000); break;
    case 21: s.ReadUInt32(); break;
    case 22: s.Read<ZRender::Fixed4>(); break;
    default: s.ReadArray<ZRender::RenderInfoD>(count); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t scriptLen = std::min<std::size_t>(data[0] % 32, (size - 1) / 2) * 2;
  const std::span<const uint8_t> script(data + 1, scriptLen);
  const std::span<const uint8_t> blob(data + 1 + scriptLen, size - 1 - scriptLen);
  ByteFixStream s{blob, 0};
  for (std::size_t i = 0; i + 1 < script.size(); i += 2) {
    const int32_t before = s.pos;
    try {
      Step(script[i], s, blob, script[i + 1]);
    } catch (const DataError&) {
      // Failed value reads leave the cursor; only the byte copies and strings may have moved it,
      // and never past the end of the blob.
      if (s.pos < before || (s.pos > before && static_cast<std::size_t>(s.pos) > blob.size())) __builtin_trap();
    }
  }
  return 0;
}
