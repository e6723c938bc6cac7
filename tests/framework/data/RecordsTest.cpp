/*
 * Checks that stored records, overlay views and record containers keep the byte layout of the data
 * they are read from. BinaryWriter lays the fields out one by one, padding included, and the bytes
 * are then read back as whole structs, so a field that moved or changed size shows up as a wrong
 * value. The remaining cases cover unaligned element access and the copy, move and comparison
 * behaviour of RecordArray.
 */
#include <gtest/gtest.h>

#include "framework/data/ByteFixStream.h"
#include "framework/data/DataExtand.h"
#include "framework/data/UnsafePtr.h"
#include "framework/data/ValueViews.h"
#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "tools/content/BinaryWriter.h"

namespace {

using namespace morvane::Data::Extension;
using morvane::tools::BinaryWriter;
using Bytes = std::vector<uint8_t>;

TEST(ValueViews, OverlayLittleEndianParts) {
  // Part a is the lowest byte or half: 0x01020304 splits into 4 up to 1, and into 0x0304 = 772 and
  // 0x0102 = 258.
  UInt32Byte w = 16909060u;  // 0x01020304
  EXPECT_EQ(w.split.a, 4);
  EXPECT_EQ(w.split.d, 1);
  EXPECT_EQ(w.split16.a, 772);
  EXPECT_EQ(w.split16.b, 258);
  EXPECT_EQ(static_cast<uint32_t>(w), 16909060u);

  LongInt l = int64_t{-2};
  // The low half of -2 is 0xFFFFFFFE, again -2 as a signed value, and the high half is pure sign,
  // -1.
  EXPECT_EQ(l.split.a, -2);
  EXPECT_EQ(l.split.b, -1);

  Int32Byte i = -2;
  EXPECT_EQ(i.split16.a, -2);
  EXPECT_EQ(i.split.d, 0xFF);

  Uint162 u;
  // Writing the float and reading the other members exposes its bits: 1.0f is 0x3F800000, so the
  // low half is 0.
  u.f = 1.0f;
  EXPECT_EQ(u.v, 0x3F800000u);
  EXPECT_EQ(u.a, 0);
  EXPECT_EQ(u.b, 0x3F80);
}

TEST(ValueViews, DebugText) {
  // Byte parts must print as numbers; streamed as characters, 1 to 4 would come out as control
  // codes.
  EXPECT_EQ((Byte4{1, 2, 3, 4}.ToString()), "a:1,b:2,c:3,d:4");
  EXPECT_EQ((Byte2{200, 0}.ToString()), "a:200,b:0");
  EXPECT_EQ((Int162{-3, 7}.ToString()), "a:-3,b:7");
  Uint162 u;
  u.v = 0x00020001;
  EXPECT_EQ(u.ToString(), "a:1,b:2");
}

TEST(Records, EntityInfoReadsFromItsStoredLayout) {
  BinaryWriter w;
  for (int i = 0; i < 16; ++i) w.Float(static_cast<float>(i));  // matrix, column-major
  w.Float(1).Float(2).Float(3);                                  // center
  w.Float(4).Float(5).Float(6);                                  // extent
  w.Float(7.5f);                                                 // lodsize
  w.Byte(1).Byte(0xEE);                                          // flip, padding
  w.UInt16(3).UInt16(65535).Int16(-4);                           // context
  // The record takes 64 + 12 + 12 + 4 + 2 + 6 = 100 bytes. This extra byte shows that the read
  // stops there.
  w.Bytes(Bytes{0xAB});                                          // the next record's first byte
  const Bytes bytes = w.Take();
  ASSERT_EQ(bytes.size(), 101u);

  ByteFixStream s{bytes, 0};
  const auto e = s.Read<ZRender::EntityInfo>();
  EXPECT_EQ(s.pos, 100);
  EXPECT_EQ(e.matrix[13], 13.0f);
  EXPECT_EQ(e.center.z, 3.0f);
  EXPECT_EQ(e.extent.x, 4.0f);
  EXPECT_EQ(e.lodsize, 7.5f);
  EXPECT_EQ(e.flip, 1);
  EXPECT_EQ(e.context.type, 3);
  EXPECT_EQ(e.context.index, 65535);
  EXPECT_EQ(e.context.cullingIndex, -4);
}

TEST(Records, PaddedRecordsKeepTheirFieldPlaces) {
  // The four records lie back to back with sizes 28, 36, 44 and 80, so they start at 0, 28, 64 and
  // 108 and end at 188. Changing a field below shifts the offsets used in the reads.
  BinaryWriter w;
  // MRenderInfo: lightMod, lightMap, flip, pad, occ, pad pad, reflect, lightST
  w.Byte(2).Byte(0xFF).Byte(1).Byte(0).Int16(-300).UInt16(0).Int32(77).Float(0.25f).Float(0.5f).Float(1).Float(2);
  // ComplexPrefab: layer, layerMask, maxSD, lsd, lod0..2
  w.Int32(5).Int32(-1).Float(9).Float(1).Float(2).Float(3).UInt16(10).UInt16(11).UInt16(20).UInt16(21).UInt16(30).UInt16(31);
  // PrefabInstance: pos, rotate xyzw, scale, parentID, prefabID
  w.Float(1).Float(2).Float(3).Float(0).Float(0).Float(0).Float(1).Float(1).Float(1).Float(1).UInt16(8).UInt16(9);
  // RenderInfoD: state, gourpId, matId, pad, meshI, meshC, pad, trans
  w.UInt16(1).UInt16(2).UInt16(3).UInt16(0).Int32(-7).UInt16(4).UInt16(0);
  // Just the last element is nonzero, so a matrix starting at the wrong place would miss it.
  for (int i = 0; i < 16; ++i) w.Float(i == 15 ? 1.0f : 0.0f);
  const Bytes bytes = w.Take();

  const auto mr = DataExtand::ToArray<ZRender::MRenderInfo>(bytes, 0, 1)[0];
  EXPECT_EQ(mr.lightMap, -1);
  EXPECT_EQ(mr.occ, -300);
  EXPECT_EQ(mr.reflect, 77);
  EXPECT_EQ(mr.lightST.w, 2.0f);
  const auto cp = DataExtand::ToArray<ZRender::ComplexPrefab>(bytes, 28, 1)[0];
  EXPECT_EQ(cp.layerMask, -1);
  EXPECT_EQ(cp.lsd.y, 2.0f);
  EXPECT_EQ(cp.lod1.a, 20);
  EXPECT_EQ(cp.lod2.b, 31);
  const auto pi = DataExtand::ToArray<PrefabInstance>(bytes, 64, 1)[0];
  EXPECT_EQ(pi.trans.rotate.w, 1.0f);
  EXPECT_EQ(pi.trans.scale.z, 1.0f);
  EXPECT_EQ(pi.parentID, 8);
  EXPECT_EQ(pi.prefabID, 9);
  const auto rd = DataExtand::ToArray<ZRender::RenderInfoD>(bytes, 108, 1)[0];
  EXPECT_EQ(rd.matId, 3);
  EXPECT_EQ(rd.meshI, -7);
  EXPECT_EQ(rd.meshC, 4);
  EXPECT_EQ(rd.trans[15], 1.0f);
  EXPECT_EQ(bytes.size(), 188u);
}

TEST(UnsafePtr, ReadsElementsAtAnyAlignment) {
  const Bytes bytes = BinaryWriter().Byte(0).Int16(-1).Int16(300).Int16(7).Take();
  UnsafePtr<int16_t> p;
  // The values start one byte in, so they are not aligned for int16_t. Ptr gets no length, which
  // leaves it to the caller to keep indexes inside the buffer.
  p.Ptr(bytes.data() + 1);
  EXPECT_EQ(p[0], -1);
  EXPECT_EQ(p.Item(1), 300);
  EXPECT_EQ(p.IndexValue(2), 7);
}

}  // namespace

namespace {

TEST(RecordArray, FixedLengthValueSemantics) {
  const RecordArray<ZRender::ComplexRender> zeroed(3);
  EXPECT_EQ(zeroed[2].subMesh, 0);

  const uint8_t bytes[] = {0xFF, 1, 2, 3, 4, 5, 6};
  // Starting one byte in skips 0xFF and makes two 3-byte records, 1 2 3 and 4 5 6, so the last
  // subMesh is 6.
  RecordArray<ZRender::ComplexRender> a = RecordArray<ZRender::ComplexRender>::CopyFrom(bytes + 1, 2);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a.back().subMesh, 6);
  RecordArray<ZRender::ComplexRender> b = a;  // an independent copy
  // Writing to the copy must not reach a, whose first layer stays 1.
  b[0].layer = 9;
  EXPECT_EQ(a[0].layer, 1);
  RecordArray<uint16_t> ids{1, 2, 3};
  const std::span<const uint16_t> view = ids;
  EXPECT_EQ(view[1], 2);
  EXPECT_TRUE((ids == RecordArray<uint16_t>{1, 2, 3}));
  // A shared prefix is not enough for equality; the lengths must match too.
  EXPECT_FALSE((ids == RecordArray<uint16_t>{1, 2}));
  RecordArray<uint16_t> moved = std::move(ids);
  EXPECT_EQ(moved.size(), 3u);
  // Index 3 is one past the last of three elements, and at checks it.
  EXPECT_THROW(moved.at(3), std::out_of_range);
  EXPECT_TRUE(RecordArray<uint16_t>().empty());
}

}  // namespace
