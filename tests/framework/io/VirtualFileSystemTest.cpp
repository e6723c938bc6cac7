/*
 * Covers the store that packs many small files into a few disk files, from the unit map up to the
 * FileEx facade in front of it. DiskSpace hands out runs of units; VirtualFileSystem picks a disk
 * for the length of a file and reserves such a run; VirtualStream reads and writes inside it. The
 * index written by SaveAsync is what lets a later system over the same directory find the files
 * and mark their units as used again. The order is therefore to create the file, set its length,
 * and then write through Open.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "framework/core/MacroDefinition.h"
#include "framework/io/DiskSpace.h"
#include "framework/io/FileEx.h"
#include "framework/io/VirtualFileSystem.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace morvane::VirtualSystem;

namespace {

// A unit number is the plane times the byte count plus the byte, so with 4 bytes plane 1 starts at
// unit 4. A run has to fit into one plane, which is why the request for 3 units skips units 6 and
// 7 and lands at 8.
TEST(DiskSpaceTest, AllocatesRunsPlaneByPlaneAndReusesReleasedSpace) {
  DiskSpace map(4, 4);  // 4 bytes, 8 planes: units 0..31
  EXPECT_EQ(map.Alloc(2), 0);
  EXPECT_EQ(map.Alloc(2), 2);
  EXPECT_EQ(map.Alloc(2), 4);   // plane 0 is full: plane 1, byte 0
  EXPECT_EQ(map.Alloc(3), 8);   // plane 1 has only two free bytes left
  EXPECT_EQ(map.Alloc(5), -1);  // longer than the largest allocation
  EXPECT_EQ(map.Alloc(0), -1);
  map.Release(2, 2);
  EXPECT_FALSE(map.IsUsed(2));
  EXPECT_EQ(map.Alloc(2), 2);  // the hint for length 2 moved back
  // Units 0 to 5 are taken by now, so the first single free unit is 6, one of the two that the run
  // of 3 had to skip.
  EXPECT_EQ(map.Alloc(1), 6);
  map.Clear();
  EXPECT_FALSE(map.IsUsed(6));
  EXPECT_EQ(map.Alloc(4), 0);
}

// Each length keeps its own hint of where to start searching. A release for one length can free
// space that lies before another length's hint, so a search that fails from the hint must not be
// taken as a full disk.
TEST(DiskSpaceTest, SpaceFreedBehindAnotherLengthsHintIsFound) {
  DiskSpace map(2, 2);  // units 0..15
  EXPECT_EQ(map.Alloc(2), 0);
  EXPECT_EQ(map.Alloc(1), 2);
  EXPECT_EQ(map.Alloc(1), 3);
  for (int plane = 2; plane < 8; ++plane) EXPECT_EQ(map.Alloc(2), plane * 2);
  EXPECT_EQ(map.Alloc(1), -1);  // full
  map.Release(0, 2);
  // The hint for length 1 stands behind the freed run; the disk is not full.
  EXPECT_EQ(map.Alloc(1), 0);
  EXPECT_EQ(map.Alloc(1), 1);
  EXPECT_EQ(map.Alloc(1), -1);
}

TEST(DiskSpaceTest, RunsOutsideTheMapAreRefused) {
  DiskSpace map(4, 4);
  // The run would cover units 3 and 4, the end of plane 0 and the start of plane 1.
  EXPECT_THROW(map.Fill(3, 2), std::out_of_range);  // would cross into the next plane
  EXPECT_THROW(map.Release(-1, 1), std::out_of_range);
  EXPECT_THROW(map.Fill(32, 1), std::out_of_range);
}

class VirtualFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    MacroDefinition::Reset();
    MacroDefinition::IsDebug = true;  // CLog lines reach the engine log
  }
  void TearDown() override {
    engine::Log::Reset();
    MacroDefinition::Reset();
    // The facade test puts a file system and a root into static members of FileEx, which would
    // otherwise reach the next test.
    FileEx::Reset();
  }
  // Disk 0: 1 KiB units, 4 units per disk file; disk 1: 64-byte units.
  std::shared_ptr<VirtualFileSystem> Make() const {
    // Each call builds a new system over the same directory, so a second one can load the index
    // the first one saved.
    return VirtualFileSystem::Create(
        dir.str(), {VirtualDiskConfig{"big", 1024, 4, 4, 4}, VirtualDiskConfig{"small", 64, 16, 4, 4}});
  }
  static void Put(VirtualStream& s, const std::string& text) {
    s.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  }
  // The buffer shrinks to the count that Read returns, so reading near the end gives a short
  // string rather than one padded with zeros.
  static std::string Get(VirtualStream& s, int32_t count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    out.resize(static_cast<std::size_t>(s.Read(reinterpret_cast<uint8_t*>(out.data()), count)));
    return out;
  }
  morvane::test::TempDir dir;
};

TEST_F(VirtualFileSystemTest, SpaceGoesToTheFirstDiskWithSmallerUnits) {
  // Lengths are rounded up to whole units. 2000 bytes take two units of 1024 on disk 0, and 100
  // bytes take two units of 64 on disk 1. 50 bytes are below both unit sizes and fall back to disk
  // 0, where the next free unit is 2. 5000 bytes would need five units in a row, more than the
  // four a run may have, so no space is given.
  auto vfs = Make();
  struct Case {
    const char* path;
    int64_t len;
    uint8_t disk;
    int32_t offset;
    int32_t space;
  };
  // 1024 is no more than disk 0's unit, so it goes to disk 1 (16 units: too many).
  for (auto c : {Case{"a", 2000, 0, 0, 2048}, Case{"b", 100, 1, 0, 128}, Case{"c", 50, 0, 2, 1024},
                 Case{"d", 65, 1, 2, 128}, Case{"e", 5000, 0, -1, 0}, Case{"f", 1024, 1, -1, 0}}) {
    auto vf = vfs->OpenOrCreateFile(c.path);
    vfs->SetLength(*vf, c.len);
    EXPECT_EQ(vf->HeadData.disk, c.disk) << c.path;
    EXPECT_EQ(vf->HeadData.offset, c.offset) << c.path;
    EXPECT_EQ(vf->HeadData.space, c.space) << c.path;
  }
  // A failed reservation does not throw; it leaves offset -1 and a log line naming the file.
  EXPECT_TRUE(engine::Log::Contains("未能申请到磁盘空间:e"));
  EXPECT_TRUE(engine::Log::Contains("未能申请到磁盘空间:f"));
  // Space is reserved once: a second length for a file that already has its units is refused.
  EXPECT_THROW(vfs->SetLength(*vfs->Find("a"), 10), std::runtime_error);
  EXPECT_EQ(vfs->OpenOrCreateFile("a"), vfs->Find("a"));
}

TEST_F(VirtualFileSystemTest, StreamWritesIntoItsUnitsAndReadsBack) {
  auto vfs = Make();
  auto first = vfs->OpenOrCreateFile("first");
  vfs->SetLength(*first, 3000);  // disk 0 units 0..2
  auto second = vfs->OpenOrCreateFile("second");
  // Unit 3 alone cannot hold two units and a run does not cross into the next plane, so this file
  // starts at unit 4. With four units per disk file that is the beginning of big1.dat.
  vfs->SetLength(*second, 2000);  // units 4..5: the second disk file
  auto s = second->Open();
  // Opening the file again while its stream is alive gives the same stream, so position and length
  // are shared.
  EXPECT_EQ(second->Open(), s);
  EXPECT_FALSE(s->CanRead());
  Put(*s, "hello ");
  Put(*s, "world");
  EXPECT_EQ(s->Length(), 11);
  // The disk file reaches to the end of the two reserved units, although only 11 bytes have been
  // written.
  EXPECT_EQ(fs::file_size(dir / "big1.dat"), 2048u);
  EXPECT_EQ(morvane::test::ReadFileBytes(dir / "big1.dat").substr(0, 11), "hello world");

  s->Seek(6, 2);  // the origin is ignored
  EXPECT_EQ(Get(*s, 100), "world");
  EXPECT_TRUE(s->CanRead());
  s->Seek(1000, 0);
  // Seeking past the data stops at its end, so the position never leaves the 11 bytes written.
  EXPECT_EQ(s->Position(), 11);
  EXPECT_EQ(Get(*s, 10), "");

  auto t = first->Open();
  // The limit is the reserved space and not the requested length: 3000 bytes were asked for, but
  // three units hold 3072. One byte more has to throw, because it would run into the next unit.
  std::string big(3072, 'x');
  Put(*t, big);
  EXPECT_EQ(t->Length(), 3072);
  try {
    Put(*t, "y");
    FAIL() << "wrote past the reserved space";
  } catch (const std::ios_base::failure& e) {
    EXPECT_NE(std::string(e.what()).find("数据溢出，超过文件申请空间"), std::string::npos);
  }

  auto none = vfs->OpenOrCreateFile("none");
  // 1 MiB fits into no run on either disk, so the file exists without space. Writing to it must
  // fail loudly, while reading simply finds nothing.
  vfs->SetLength(*none, 1 << 20);
  EXPECT_EQ(none->HeadData.offset, -1);
  EXPECT_THROW(Put(*none->Open(), "lost"), std::ios_base::failure);
  EXPECT_EQ(Get(*none->Open(), 4), "");
}

TEST_F(VirtualFileSystemTest, DeleteMoveAndClearFreeTheirUnits) {
  auto vfs = Make();
  auto a = vfs->OpenOrCreateFile("a");
  vfs->SetLength(*a, 2048);
  // Kept open across the deletion. Its units may go to another file next, so a later write through
  // this stream would corrupt that file.
  auto stale = a->Open();
  EXPECT_TRUE(vfs->Delete("a"));
  EXPECT_FALSE(vfs->Delete("a"));
  EXPECT_THROW(Put(*stale, "x"), std::ios_base::failure);  // no writes into freed units
  auto b = vfs->OpenOrCreateFile("b");
  vfs->SetLength(*b, 2048);
  // Lands on the units that the deletion of "a" released.
  EXPECT_EQ(b->HeadData.offset, 0);

  auto c = vfs->OpenOrCreateFile("c");
  vfs->SetLength(*c, 1025);          // units 2..3
  EXPECT_TRUE(vfs->Move("c", "b"));  // replaces b and frees its units
  EXPECT_FALSE(vfs->Move("c", "d"));
  // Move keeps the file object and its units and changes only the path, so holders of the pointer
  // now see the new name.
  EXPECT_EQ(vfs->Find("b"), c);
  EXPECT_EQ(c->path, "b");
  EXPECT_EQ(vfs->FileCount(), 1u);
  auto d = vfs->OpenOrCreateFile("d");
  vfs->SetLength(*d, 2048);
  // Units 0 and 1 belonged to the replaced "b" and are free again, while the moved file still sits
  // on 2 and 3.
  EXPECT_EQ(d->HeadData.offset, 0);

  auto e = vfs->OpenOrCreateFile("e");
  vfs->SetLength(*e, 4096);  // units 4..7
  // Everything whose key is not in the set goes: the moved file and "d" give back units 0 to 3,
  // and "e" keeps 4 to 7.
  vfs->ClearFile({HashKey("e")});
  EXPECT_EQ(vfs->FileCount(), 1u);
  EXPECT_TRUE(vfs->Exists("e"));
  auto f = vfs->OpenOrCreateFile("f");
  vfs->SetLength(*f, 4096);
  EXPECT_EQ(f->HeadData.offset, 0);  // units 0..3 are free again, 4..7 still e's
  auto g = vfs->OpenOrCreateFile("g");
  vfs->SetLength(*g, 4096);
  // The first two planes are full, with "f" on 0 to 3 and "e" on 4 to 7, so the next run of four
  // starts at 8.
  EXPECT_EQ(g->HeadData.offset, 8);
}

TEST_F(VirtualFileSystemTest, IndexRoundTripRestoresFilesAndSpace) {
  auto vfs = Make();
  auto a = vfs->OpenOrCreateFile("ui/a.ab");
  vfs->SetLength(*a, 1500);
  Put(*a->Open(), "bundle bytes");
  auto b = vfs->OpenOrCreateFile("名字.txt");
  vfs->SetLength(*b, 100);
  // This file never gets a length, so the index must also carry entries without reserved space.
  vfs->OpenOrCreateFile("empty");

  auto saved = vfs->SaveAsync();
  ASSERT_EQ(saved.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  saved.get();
  EXPECT_FALSE(vfs->changed);
  // Nothing has changed since the save, so the second call has no work and its future is ready at
  // once.
  EXPECT_EQ(vfs->SaveAsync().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_FALSE(fs::exists(dir / "vfs.dat.tmp"));

  auto bytes = morvane::test::ReadFileBytes(dir / "vfs.dat");
  auto entries =
      VirtualFileSystem::ParseIndex(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) {
    auto vf = vfs->Find(e.path);
    ASSERT_TRUE(vf) << e.path;
    EXPECT_EQ(e.head, vf->HeadData) << e.path;
    EXPECT_EQ(e.head.hash, HashKey::Hash(e.path));
  }
  EXPECT_EQ(VirtualFileSystem::SerializeIndex(entries).size(), bytes.size());

  auto again = Make();
  again->LoadIndex();
  EXPECT_EQ(again->FileCount(), 3u);
  auto restored = again->Find("ui/a.ab");
  ASSERT_TRUE(restored);
  EXPECT_EQ(Get(*restored->Open(), 100), "bundle bytes");
  // Loading has to rebuild the unit map too, not just the file table, or this file would be placed
  // over the restored bundle.
  auto next = again->OpenOrCreateFile("next");
  again->SetLength(*next, 1025);
  EXPECT_EQ(next->HeadData.offset, 2);  // units 0..1 belong to ui/a.ab
}

TEST_F(VirtualFileSystemTest, MalformedIndexIsRefusedWhole) {
  auto vfs = Make();
  auto a = vfs->OpenOrCreateFile("a");
  vfs->SetLength(*a, 1025);
  auto bytes = VirtualFileSystem::SerializeIndex({{a->HeadData, "a"}});
  // Cuts the index at each length short of the full one, including zero bytes. None of these
  // prefixes may parse as a shorter but valid index.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(VirtualFileSystem::ParseIndex(std::span(bytes.data(), cut)), std::runtime_error) << cut;
  EXPECT_THROW(VirtualFileSystem::ParseIndex(std::vector<uint8_t>{0xff, 0xff, 0xff, 0x7f}),
               std::runtime_error);

  // Sits on unit 3, clear of the units 0 and 1 of "a", so the "twice" case can fail only because
  // the path is repeated.
  VFBase wide{.disk = 0, .offset = 3, .space = 1024, .dataLen = 0, .hash = 0};
  struct Case {
    const char* label;
    std::vector<VfsIndexEntry> entries;
  };
  // Each of these serialises without trouble but contradicts itself or the disks: units shared by
  // two files, a path listed twice, an unknown disk, a run past the last unit, 2000 data bytes in
  // 1024 reserved ones, and a space that is not a multiple of the unit.
  for (const auto& c :
       {Case{"overlap", {{a->HeadData, "a"}, {a->HeadData, "b"}}},
        Case{"twice", {{a->HeadData, "a"}, {wide, "a"}}},
        Case{"no disk", {{VFBase{.disk = 9, .offset = 0, .space = 64}, "a"}}},
        Case{"past the map", {{VFBase{.disk = 0, .offset = 15, .space = 2048}, "a"}}},
        Case{"long data", {{VFBase{.disk = 0, .offset = 0, .space = 1024, .dataLen = 2000}, "a"}}},
        Case{"part unit", {{VFBase{.disk = 0, .offset = 0, .space = 1000}, "a"}}}}) {
    auto target = Make();
    // Present only in memory. Still finding it after the failed load proves that the index is
    // checked in full before anything is replaced.
    target->OpenOrCreateFile("kept");
    auto data = VirtualFileSystem::SerializeIndex(c.entries);
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // LoadIndex reads them.
    std::ofstream(dir / "vfs.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    EXPECT_THROW(target->LoadIndex(), std::runtime_error) << c.label;
    EXPECT_TRUE(target->Exists("kept")) << c.label;
  }
}

// With a file system set, the facade sends files of small announced size into it and others to
// plain files under the root. ExistsState tells the two apart: 1 for the virtual store, 2 for a
// plain file and 0 for neither.
TEST_F(VirtualFileSystemTest, FacadeRoutesSmallFilesWhenASystemIsSet) {
  morvane::test::TempDir root;
  FileEx::RootFolder = root.str();
  FileEx::fileSystem = Make();
  {
    auto s = FileEx::OpenOrCreateFile("ui/a.ab", 100);
    *s << "small";
    s->flush();
    EXPECT_TRUE(s->good());
  }
  EXPECT_EQ(FileEx::ExistsState("ui/a.ab"), 1);
  EXPECT_TRUE(FileEx::Exists("ui/a.ab", 100));
  // The file is known to the facade but must not also appear under the root.
  EXPECT_FALSE(fs::exists(root / "ui/a.ab"));
  {
    auto s = FileEx::OpenOrCreateFile("ui/a.ab", 100);
    std::string word;
    *s >> word;
    EXPECT_EQ(word, "small");
  }
  FileEx::Move("ui/a.ab", "ui/b.ab");
  EXPECT_EQ(FileEx::ExistsState("ui/b.ab"), 1);
  EXPECT_EQ(FileEx::ExistsState("ui/a.ab"), 0);
  FileEx::Delete("ui/b.ab");
  EXPECT_EQ(FileEx::ExistsState("ui/b.ab"), 0);

  // Large files and unknown sizes stay plain.
  FileEx::OpenOrCreateFile("big.ab", FileEx::CriticalValue + 1);
  EXPECT_EQ(FileEx::ExistsState("big.ab"), 2);
}

}  // namespace
