/*
 * Checks that a table of byte arrays packed into one blob is parsed, typed and cached as callers
 * expect. Blobs are written by hand or built by ArrayBufferWriter, loaded with Read, then fetched
 * by id through Get, Get2 and GetInfo. Fetches change the table: a successful one fixes what its
 * slot holds, so the order of the expectations matters.
 */
#include <gtest/gtest.h>

#include "framework/data/ArrayBuffer.h"
#include "framework/data/MathTypes.h"
#include "tools/content/BinaryWriter.h"

namespace {

using morvane::Data::Bounds;
using morvane::Data::Extension::ArrayBuffer;
using morvane::Framework::DataError;
using morvane::tools::ArrayBufferWriter;
using morvane::tools::BinaryWriter;
using Bytes = std::vector<uint8_t>;

// Runs the callable and hands back the kind of the DataError it raised; an exception of another
// type passes through and fails the test. When nothing is raised, ADD_FAILURE has already marked
// the test failed, so the Argument returned last merely satisfies the return type.
template <class F>
DataError::Kind KindOf(F&& f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no DataError raised";
  return DataError::Kind::Argument;
}

TEST(ArrayBuffer, HandWrittenTableOfTwoEntries) {
  BinaryWriter w;
  // The count is followed by one offset and length pair per entry: (0, 48) and (48, 4). That
  // header takes 4 + 2 * 8 = 20 bytes, and 20 + 48 + 4 gives the 72 bytes asserted below.
  w.Int32(2).Int32(0).Int32(48).Int32(48).Int32(4);
  for (int i = 0; i < 12; ++i) w.Float(static_cast<float>(i));  // two boxes
  w.UInt32(0xDEADBEEF);
  const Bytes blob = w.Take();
  ASSERT_EQ(blob.size(), 72u);

  ArrayBuffer table;
  table.Read(blob);
  EXPECT_EQ(table.count(), 2);
  const auto boxes = table.Get<Bounds>(0);
  ASSERT_TRUE(boxes);
  ASSERT_EQ(boxes->size(), 2u);
  EXPECT_EQ((*boxes)[0].center.x, 0.0f);
  EXPECT_EQ((*boxes)[1].extents.z, 11.0f);
  ArrayBuffer::Head head;
  ASSERT_TRUE(table.GetInfo(1, head));
  // Stored offsets count from the end of the header, while GetInfo reports them from the start of
  // the blob: 20 + 48 = 68.
  EXPECT_EQ(head.offset, 68);
  EXPECT_EQ(head.length, 4);
  EXPECT_EQ(table.Get<uint32_t>(1)->at(0), 0xDEADBEEFu);
}

TEST(ArrayBuffer, PartialRecordsAreDroppedAndArraysAreShared) {
  ArrayBufferWriter w;
  // A Bounds record takes 24 bytes, so 50 bytes hold two records and the last 2 bytes are ignored.
  const Bytes fifty(50, 1);
  w.Add(fifty);
  ArrayBuffer table;
  const Bytes blob = w.Build();
  table.Read(blob);
  const auto first = table.Get<Bounds>(0);
  EXPECT_EQ(first->size(), 2u);
  EXPECT_EQ(table.Get<Bounds>(0), first);          // the very same array
  EXPECT_EQ(table.Get<uint8_t>(0), nullptr);       // once handed out as boxes, never as bytes
  EXPECT_EQ(table.Get<Bounds>(-1), nullptr);
  EXPECT_EQ(table.Get2<Bounds>(-1), nullptr);
  ArrayBuffer::Head head;
  EXPECT_FALSE(table.GetInfo(-1, head));
}

TEST(ArrayBuffer, ListsOfLists) {
  ArrayBufferWriter w;
  const int16_t v0[] = {1, 2};
  const int16_t v3[] = {7, 8, 9};
  w.AddArray<int16_t>(v0);                    // 0
  w.Add(Bytes{1});                            // 1
  w.Add(Bytes{2});                            // 2
  w.AddArray<int16_t>(v3);                    // 3
  // Ids in a list may repeat, and -1 stands for a child that is absent and comes back as a null
  // entry.
  const int16_t children[] = {3, -1, 3};
  const int32_t list = w.AddList(children);   // 4
  const Bytes blob = w.Build();
  ArrayBuffer table;
  table.Read(blob);

  const auto lists = table.Get2<int16_t>(list);
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->size(), 3u);
  EXPECT_EQ((*lists)[1], nullptr);
  // Both entries name id 3, so they must share one array rather than hold equal copies.
  EXPECT_EQ((*lists)[0], (*lists)[2]);
  EXPECT_EQ((*lists)[0]->at(2), 9);
  EXPECT_EQ(table.Get<int16_t>(3), (*lists)[0]);   // the child keeps its own slot
  EXPECT_EQ(table.Get<int16_t>(list), nullptr);    // the list replaced the id array
  EXPECT_EQ(table.Get2<int16_t>(list), lists);
  // The slot now holds lists of int16_t, and asking for another element type gives null instead of
  // reinterpreting them.
  EXPECT_EQ(table.Get2<uint8_t>(list), nullptr);
}

TEST(ArrayBuffer, AListWhoseChildFailsRaisesAgainWhenRetried) {
  ArrayBufferWriter w;
  w.Add(Bytes{1, 2, 3, 4});               // 0
  w.Add(Bytes{5});                        // 1: too short for a 4-byte record
  const int16_t children[] = {0, 1};
  const int32_t list = w.AddList(children);  // 2
  const Bytes blob = w.Build();
  ArrayBuffer table;
  table.Read(blob);
  // Child 0 reads well before child 1 fails. The failure must leave the list slot unconverted, or
  // the second call could return a half-built list instead of raising.
  EXPECT_EQ(KindOf([&] { table.Get2<uint32_t>(list); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { table.Get2<uint32_t>(list); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(table.Get<uint32_t>(0)->at(0), 0x04030201u);  // the child that read keeps its slot
}

TEST(ArrayBuffer, MalformedTablesRaise) {
  ArrayBuffer fresh;
  // A table that was never read raises, which differs from the null given for id -1 on a loaded
  // one.
  EXPECT_EQ(KindOf([&] { fresh.Get<uint8_t>(0); }), DataError::Kind::NullReference);
  // Two bytes cannot hold the 4-byte count.
  EXPECT_EQ(KindOf([&] { fresh.Read(Bytes{1, 0}); }), DataError::Kind::IndexOutOfRange);

  // A count whose table cannot fit the blob raises before anything is allocated.
  EXPECT_EQ(KindOf([&] { fresh.Read(BinaryWriter().Int32(0x7FFFFFFF).Int32(0).Take()); }),
            DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { fresh.Read(BinaryWriter().Int32(-1).Take()); }), DataError::Kind::Overflow);

  ArrayBufferWriter w;
  for (int i = 0; i < 5; ++i) w.Add(Bytes{1, 2, 3, 4});
  w.SetHead(1, -4, 4);   // negative offset
  w.SetHead(2, 0, -1);   // negative length
  w.SetHead(3, 18, 4);   // runs past the blob
  w.SetHead(4, 0, 0);    // empty
  const Bytes blob = w.Build();
  ArrayBuffer table;
  // Read accepts these heads without complaint; a bad range is reported when its entry is fetched.
  table.Read(blob);
  EXPECT_EQ(KindOf([&] { table.Get<uint64_t>(0); }), DataError::Kind::IndexOutOfRange);  // less than one record
  // The failed 8-byte fetch above must not spoil the slot, so the same 4 bytes still read as one
  // uint32_t.
  EXPECT_EQ(table.Get<uint32_t>(0)->at(0), 0x04030201u);
  for (int id : {1, 2, 3, 4}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(KindOf([&] { table.Get<uint8_t>(id); }), DataError::Kind::IndexOutOfRange);
  }
  EXPECT_EQ(KindOf([&] { table.Get<uint8_t>(5); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { table.Get2<uint8_t>(5); }), DataError::Kind::IndexOutOfRange);
  ArrayBuffer::Head head;
  // An id past the end makes GetInfo return false, whereas a bad head under a valid id makes it
  // raise.
  EXPECT_FALSE(table.GetInfo(5, head));
  EXPECT_EQ(KindOf([&] { table.GetInfo(3, head); }), DataError::Kind::IndexOutOfRange);

  // A failed second read leaves the table it had.
  EXPECT_THROW(table.Read(Bytes{9}), DataError);
  EXPECT_EQ(table.count(), 5);
  EXPECT_NE(table.Get<uint32_t>(0), nullptr);
}

}  // namespace
