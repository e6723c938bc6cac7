/*
 * Pins down the binary layout of two tables, scene mesh groups and materials, by writing them with
 * the content tools and reading them back. Both readers must also reject input that ends early, at
 * whatever byte it is cut. The tests share no state and need no fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/data/DataError.h"
#include "resources/materials/MatData.h"
#include "resources/packs/SceneMeshBlob.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"

using morvane::Framework::DataError;
using morvane::Framework::ShortGuid;
using ZFramework::Data::MatTable;
using ZFramework::Data::SceneMeshBlob;

namespace {

TEST(PackBlobsTest, SceneMeshBlobBytesAndRoundTrip) {
  morvane::tools::SceneMeshBlob w{{ShortGuid(0x0102030405060708, -1)}, {"rock", ""}};
  const auto bytes = w.Build();
  // Counts take two bytes and each name has a one-byte length, so the total is 2 + 16 + 2 + 5 + 1
  // = 26 bytes.
  const std::vector<uint8_t> expected{1, 0,                                   // one group
                                      8, 7, 6, 5, 4, 3, 2, 1,                 // low, little-endian
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // high
                                      2, 0, 4, 'r', 'o', 'c', 'k', 0};        // two names
  EXPECT_EQ(bytes, expected);
  const auto blob = SceneMeshBlob::Read(bytes);
  ASSERT_EQ(blob.msg.size(), 1u);
  EXPECT_EQ(blob.msg[0], ShortGuid(0x0102030405060708, -1));
  EXPECT_EQ(blob.msg[0].ToString(), "0102030405060708ffffffffffffffff");
  EXPECT_EQ(blob.names, (std::vector<std::string>{"rock", ""}));

  // Tries each proper prefix, the empty one included. A reader that returned partial data for any
  // length would fail here with that length printed.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(SceneMeshBlob::Read(std::span(bytes.data(), cut)), DataError) << cut;
}

TEST(PackBlobsTest, MaterialTableRecordsAndLimits) {
  morvane::tools::MaterialTable t;
  t.shaders = {"game/lit"};
  t.kws = {"_EMISSION"};
  t.floats = {"_Glossiness"};
  t.vectors = {"_Color"};
  t.textures = {"_MainTex"};
  morvane::tools::MaterialRecord m;
  m.key = {0};
  m.values = {0.25f};
  m.key4 = {0};
  m.vectors = {{1, 2, 3, 4}};
  m.tks = {0};
  m.texs = {ShortGuid(7, 8)};
  // One index byte and four floats of 4 bytes make 17 bytes, so the second record starts
  // unaligned; reading it as a padded struct would give wrong values.
  m.sts = {{0, 2, 3, 0.5f, 0.25f}, {0, 1, 1, 0, 0}};
  m.kws = {0};
  m.cull = 0x06;
  m.renderQueue = 2450;
  // A default record follows the full one, so its empty lists show that the first record was
  // consumed to its exact end.
  t.materials = {m, {}};
  const auto bytes = t.Build();
  const MatTable read = MatTable::Read(bytes);
  EXPECT_EQ(read.end, static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(read.mats.size(), 2u);
  const auto& r = read.mats[0];
  EXPECT_EQ(read.shaders, t.shaders);
  EXPECT_EQ(read.Table_Tex, t.textures);
  EXPECT_EQ(r.values, std::vector<float>{0.25f});
  EXPECT_EQ(r.vectors.at(0).w, 4.0f);
  EXPECT_EQ(r.texs.at(0), ShortGuid(7, 8));
  ASSERT_EQ(r.sts.size(), 2u);  // records at a stride of 17 bytes
  EXPECT_EQ(r.sts[0].tiling.y, 3.0f);
  EXPECT_EQ(r.sts[0].offset.y, 0.25f);
  EXPECT_EQ(r.sts[1].tiling.x, 1.0f);
  EXPECT_EQ(r.cull, 0x06);
  EXPECT_EQ(r.renderQueue, 2450);
  EXPECT_TRUE(read.mats[1].tks.empty());

  // All tables empty and no materials: five count bytes and the 16-bit count.
  morvane::tools::MaterialTable empty;
  EXPECT_EQ(MatTable::Read(empty.Build()).end, 7);
  // A negative count must read as no materials, with the end still at 5 + 2 = 7.
  empty.countOverride = -2;
  const auto negative = MatTable::Read(empty.Build());
  EXPECT_EQ(negative.end, 7);
  EXPECT_TRUE(negative.mats.empty());

  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(MatTable::Read(std::span(bytes.data(), cut)), DataError) << cut;
}

}  // namespace
