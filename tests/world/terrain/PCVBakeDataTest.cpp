// Precomputed visibility: the bit reader, cell decoding (plain, mapped and raw), the grid
// lookups and the neighbour samplers, on streams written bit by bit here, and hostile cells
// that point outside the data.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "world/terrain/BitStreamReader.h"
#include "world/terrain/PCVBakeData.h"
#include "world/terrain/PCVHelper.h"

namespace morvane::test {
namespace {

using engine::Vector3;
using engine::Vector3Int;
using ZRender::BitStreamReader;
using ZRender::PCVBakeData;

// Writes values least significant bit first.
struct BitWriter {
  std::vector<uint8_t> bytes;
  int used = 8;
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1u) bytes.back() |= static_cast<uint8_t>(1u << used);
      ++used;
    }
  }
  // One code: selector, then its value in that selector's width.
  void Code(uint32_t selector, uint32_t value) {
    Put(selector, 2);
    Put(value, PCVBakeData::BITS[selector]);
  }
  // Codes that mark each renderer of `ids` (ascending), with gaps of 15 where needed; the code
  // count.
  uint16_t Mark(const std::vector<int>& ids) {
    uint16_t codes = 0;
    int at = 0;
    for (int id : ids) {
      int gap = id - at;
      for (; gap >= 15; gap -= 15, ++codes) Code(3, 15);
      Code(gap < 2 ? 0 : gap < 4 ? 1 : gap < 8 ? 2 : 3, static_cast<uint32_t>(gap));
      ++codes;
      at = id;
    }
    return codes;
  }
};

std::set<int> Marked(const PCVBakeData::Indices& indices) {
  std::set<int> out;
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i]) out.insert(static_cast<int>(i));
  return out;
}

TEST(BitStreamReaderTest, ReadsLowBitsFirstAcrossBytesAndSkipsPastTheEnd) {
  const std::vector<uint8_t> one{0b10110100};
  BitStreamReader r;
  r.Reset(one, 0);
  EXPECT_EQ(r.Read(2), 0u);
  EXPECT_EQ(r.Read(3), 5u);
  EXPECT_EQ(r.Read(3), 5u);
  EXPECT_EQ(r.Read(2), BitStreamReader::SkipValue);  // the next byte is not there

  const std::vector<uint8_t> two{0b11000000, 0b00000101};
  r.Reset(two, 0);
  EXPECT_EQ(r.Read(6), 0u);
  EXPECT_EQ(r.Read(4), 0b0111u);  // two bits of the first byte, two of the second
  EXPECT_EQ(r.Read(2), 0b01u);
  // A start outside the buffer, and widths outside 1 to 8, read nothing.
  r.Reset(two, 7);
  EXPECT_EQ(r.Read(2), BitStreamReader::SkipValue);
  r.Reset(two, -3);
  EXPECT_EQ(r.Read(1), BitStreamReader::SkipValue);
  r.Reset(two, 0);
  EXPECT_EQ(r.Read(0), 0u);
  EXPECT_EQ(r.Read(9), 0u);
  EXPECT_EQ(r.Read(8), 0b11000000u);
}

TEST(PCVBakeDataTest, CellsDecodeIntoTheCallersSet) {
  PCVBakeData d;
  BitWriter w;
  w.Code(0, 1);
  w.Code(0, 1);
  w.Code(3, 15);
  w.Code(2, 3);
  const int second = static_cast<int>(w.bytes.size());
  w.used = 8;  // the next cell starts on a byte of its own
  w.Code(3, 15);
  const int third = static_cast<int>(w.bytes.size());
  w.used = 8;
  const uint16_t many = w.Mark({0, 7, 40, 41, 300});
  d.compressed = w.bytes;
  d.data = {{0, 4}, {second, 1}, {third, many}, {0, 0}};
  d.renderCount = 301;

  PCVBakeData::Indices set(301, false);
  d.SampleAtIndex(0, set);
  EXPECT_EQ(Marked(set), (std::set<int>{1, 2, 20}));
  EXPECT_EQ(d.SampleAtIndex2(1, set), 1);  // a lone 15 only moves on
  EXPECT_EQ(Marked(set), (std::set<int>{1, 2, 20}));
  EXPECT_EQ(d.SampleAtIndex2(2, set), many);
  EXPECT_EQ(Marked(set), (std::set<int>{0, 1, 2, 7, 20, 40, 41, 300}));
  d.SampleAtIndex(3, set);  // empty cell: cleared, nothing marked
  EXPECT_TRUE(Marked(set).empty());

  // Mapped: code index i marks map[i]; indexes past the map are left out.
  d.map = {0, 50, 60};
  PCVBakeData::Indices mapped(100, false);
  EXPECT_EQ(d.SampleAtIndexMap(0, mapped), 4);
  EXPECT_EQ(Marked(mapped), (std::set<int>{50, 60}));

  // Raw: len bytes as a bit set, cut at the set's size.
  d.compressed = {0b00000101, 0b10000000};
  d.data = {{0, 2}};
  PCVBakeData::Indices raw(12, false);
  EXPECT_EQ(d.SampleAtIndex3(0, raw), 2);
  EXPECT_EQ(Marked(raw), (std::set<int>{0, 2}));
  raw.assign(16, false);
  d.SampleAtIndex3(0, raw);
  EXPECT_EQ(Marked(raw), (std::set<int>{0, 2, 15}));
}

TEST(PCVBakeDataTest, HostileCellsReadNothingOutsideTheData) {
  PCVBakeData d;
  BitWriter w;
  w.Mark({3, 200});
  d.compressed = w.bytes;
  d.data = {{0, 60000}, {-5, 3}, {1 << 30, 9}, {0, 2}};
  PCVBakeData::Indices small(10, false);
  // A length past the stream: the codes that are there, then the end.
  EXPECT_LT(d.SampleAtIndex2(0, small), 60000);
  EXPECT_EQ(Marked(small), (std::set<int>{3}));  // 200 lies past the caller's set
  for (int index : {1, 2, -1, 4, 1 << 20}) {
    SCOPED_TRACE(index);
    PCVBakeData::Indices s(10, false);
    d.SampleAtIndex2(index, s);
    d.SampleAtIndex3(index, s);
    EXPECT_TRUE(Marked(s).empty());
  }
  EXPECT_EQ(d.SampleAtIndex2(7, small), 0);
}

// A 3 x 2 x 3 grid of unit cells, axis-aligned, its lower corner at the origin; cell n marks
// renderer n.
void Grid(PCVBakeData& d) {
  d.cellCount = {3, 2, 3};
  d.cellSize = {1, 1, 1};
  d.volumeSize = {3, 2, 3};
  d.gridOrigin = {1.5f, 1, 1.5f};
  BitWriter w;
  for (int n = 0; n < 18; ++n) {
    w.used = 8;
    const int at = static_cast<int>(w.bytes.size());
    const uint16_t codes = w.Mark({n});
    d.data.push_back({at, codes});
  }
  d.compressed = w.bytes;
  d.renderCount = 18;
}

TEST(PCVBakeDataTest, GridLookupsTruncateClampAndRound) {
  PCVBakeData d;
  Grid(d);
  EXPECT_EQ(d.SampleAtIndex(2, 1, 2), 2 + 3 * (1 + 2 * 2));
  EXPECT_EQ(d.SampleAtIndex(3, 0, 0), -1);
  EXPECT_EQ(d.SampleAtIndex(0, -1, 0), -1);
  bool out = true;
  // Less than a cell below the lower corner: still cell 0 (truncation towards zero).
  EXPECT_EQ(d.GetIndexForWorldPos(Vector3(-0.5f, 0.2f, 0.2f), out), 0);
  EXPECT_FALSE(out);
  EXPECT_EQ(d.GetIndexForWorldPos(Vector3(2.5f, 1.5f, 1.5f), out), PCVBakeData::FlattenXYZ(2, 1, 1, d.cellCount));
  EXPECT_FALSE(out);
  EXPECT_EQ(d.GetIndexForWorldPos(Vector3(7.5f, 0, 0), out), 2);  // clamped, and far out
  EXPECT_TRUE(out);
  // Rounded, halves to even; out of bounds also when no layer lies above.
  EXPECT_EQ(d.GetIndexForWorldPos2(Vector3(0.5f, 0.4f, 1.5f), out), Vector3Int(0, 0, 2));
  EXPECT_FALSE(out);
  EXPECT_EQ(d.GetIndexForWorldPos2(Vector3(2.5f, 1.2f, 0), out), Vector3Int(2, 1, 0));
  EXPECT_TRUE(out);
  EXPECT_EQ(PCVBakeData::GetRange(2.7f, 1), engine::Vector2Int(2, 3));
  EXPECT_EQ(PCVBakeData::GetRange(2.2f, 1), engine::Vector2Int(2, 1));
  // Rotated volume: world +x runs along the volume's -z.
  d.inverse = engine::Quaternion::Euler(0, 90, 0);
  d.gridOrigin = {0, 1, 0};
  EXPECT_EQ(d.GetIndexForWorldPos(Vector3(1.2f, 0.5f, 0), out), PCVBakeData::FlattenXYZ(1, 0, 0, d.cellCount));
  // Positions that are not numbers, and grids without size, find nothing and never crash.
  PCVBakeData::Indices s(18, false);
  d.cellSize = {0, 0, 0};
  EXPECT_EQ(d.SampleCell7(Vector3(1, 1, 1), s), 0);
  EXPECT_EQ(d.SampleCell8(Vector3(1e30f, -1e30f, 0), s), 0);
  EXPECT_TRUE(Marked(s).empty());
}

TEST(PCVBakeDataTest, NeighbourSamplersVisitTheirCells) {
  PCVBakeData d;
  Grid(d);
  PCVBakeData::Indices s(18, false);
  auto flat = [&](int x, int y, int z) { return PCVBakeData::FlattenXYZ(x, y, z, d.cellCount); };
  // The centre column, lower layer: the cell and its five face neighbours inside the grid.
  EXPECT_EQ(d.SampleCell7(Vector3(1.5f, 0.5f, 1.5f), s), 6);
  EXPECT_EQ(Marked(s), (std::set<int>{flat(1, 0, 1), flat(2, 0, 1), flat(0, 0, 1), flat(1, 0, 2), flat(1, 0, 0),
                                      flat(1, 1, 1)}));
  d.SampleCount = 11;
  d.SampleCell7(Vector3(1.5f, 0.5f, 1.5f), s);
  EXPECT_EQ(Marked(s).size(), 10u);
  EXPECT_TRUE(Marked(s).count(flat(0, 0, 0)) && Marked(s).count(flat(2, 0, 2)));
  d.SampleCount = 99;  // more than there are offsets: all of them
  EXPECT_EQ(d.SampleCell7(Vector3(1.5f, 0.5f, 1.5f), s), 10);

  // Eight cells towards the position's corner of its cell: upper half in x and z, lower in y.
  // Eight cells, ten codes: renderers 16 and 17 take a gap code of 15 each.
  EXPECT_EQ(d.SampleCell8(Vector3(1.7f, 1.2f, 1.8f), s), 10);
  EXPECT_EQ(Marked(s), (std::set<int>{flat(1, 1, 1), flat(1, 1, 2), flat(2, 1, 1), flat(2, 1, 2), flat(1, 0, 1),
                                      flat(1, 0, 2), flat(2, 0, 1), flat(2, 0, 2)}));
  const auto points = d.SampleProb8(Vector3(1.7f, 1.2f, 1.8f));
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points[0], Vector3(1.5f, 1.5f, 1.5f));
  EXPECT_EQ(points[1], Vector3(1.5f, 1.5f, 2.5f));
  EXPECT_EQ(points[7], Vector3(2.5f, 0.5f, 2.5f));
}

TEST(PCVBakeDataTest, RegisteredForBundlesAndTheHelperAnswersFixedValues) {
  ZRender::PCVHelper::RegisterType();
  PCVBakeData d;
  ASSERT_TRUE(engine::TypeRegistry::Set(&d, "PCVBakeData", "data",
                                        nlohmann::json::array({{{"offset", 3}, {"len", 2}}, {{"offset", 9}}})));
  ASSERT_EQ(d.data.size(), 2u);
  EXPECT_EQ(d.data[0].offset, 3);
  EXPECT_EQ(d.data[0].len, 2);
  EXPECT_EQ(d.data[1].len, 0);
  EXPECT_FALSE(engine::TypeRegistry::Set(&d, "PCVBakeData", "data", nlohmann::json::array({{{"len", 70000}}})));
  EXPECT_EQ(d.data.size(), 2u);
  EXPECT_EQ(d.SampleCount, 7);
  EXPECT_EQ(d.inverse, engine::Quaternion::identity);

  auto* go = engine::GameObject::Create("pcv");
  auto* helper = go->AddComponent<ZRender::PCVHelper>();
  auto* asset = engine::Object::New<PCVBakeData>();
  helper->bakeDatas = {asset, nullptr};
  EXPECT_EQ(helper->GetBakeAllData(), (std::vector<PCVBakeData*>{asset, nullptr}));
  EXPECT_EQ(helper->RenderCount(), 0);
  EXPECT_FALSE(helper->Check());
  EXPECT_EQ(helper->GetRenderIndex(nullptr), 0);
  engine::Object::DestroyImmediate(go);
  engine::Object::DestroyImmediate(asset);
}

}  // namespace
}  // namespace morvane::test
