/*
 * Follows scene meshes from a blob of group ids and names, through the shared mesh cache, to a
 * mesh picked by name. A pack stores the cache's own array for each group, so purging the cache is
 * visible through the pack. Answers carry group and name index packed into one integer, and the
 * tests check whether they arrive inside the call or after a load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "framework/data/DataError.h"
#include "resources/packs/MeshPack.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/SceneMeshPack.h"
#include "tests/resources/PackFixture.h"
#include "tools/content/SceneMeshBlobWriter.h"

using ZFramework::Data::MeshArray;
using ZFramework::Data::MeshPack;
using ZFramework::Data::PackManager;
using ZFramework::Data::SceneMeshPack;

namespace morvane::test {
namespace {

constexpr float kPoint[] = {0, 0, 0};

class SceneMeshPackTest : public PackTest {
 protected:
  // The base setup resets the pack manager, so the cache has to be installed after it.
  void SetUp() override {
    PackTest::SetUp();
    PackManager::sceneMesh = std::make_shared<MeshPack>();
    PackManager::sceneMesh->Initial(4);
  }
  // Without names a text asset is added instead, giving a bundle that loads correctly but contains
  // no mesh.
  void AddMeshes(const Framework::ShortGuid& g, std::vector<std::string> names) {
    tools::BundleWriter w;
    for (auto& n : names) w.AddMesh(n, kPoint);
    if (names.empty()) w.AddText("assets/none.txt", "no meshes");
    Place("mesh/" + HexOf(g), std::move(w));
  }
  SceneMeshPack Pack(std::vector<Framework::ShortGuid> groups, std::vector<std::string> names) {
    SceneMeshPack p;
    p.Initial(tools::SceneMeshBlob{std::move(groups), std::move(names)}.Build());
    return p;
  }
};

TEST_F(SceneMeshPackTest, ALoadedGroupAnswersInsideTheCallAndGroupsOutsideTheTableStartNothing) {
  const auto g = Guid(1);
  AddMeshes(g, {"rock"});
  SceneMeshPack pack = Pack({Guid(0), Guid(9), g}, {"a", "b", "c", "d", "e", "f", "g", "rock"});
  Answers answers;
  pack.LoadMeshAsync(2, 7, Into(answers), 9);
  ASSERT_TRUE(PackFramesUntil([&] { return !answers.empty(); }));
  pack.LoadMeshAsync(2, 7, Into(answers), 9);
  // The group is in the upper 16 bits and the name index in the lower: 2 * 65536 + 7 = 131079.
  EXPECT_EQ(answers, (Answers{{9, 131079}, {9, 131079}}));  // the second inside the call
  ASSERT_NE(pack.MatchMesh(2, 7), nullptr);
  EXPECT_EQ(pack.MatchMesh(2, 7)->name(), "rock");
  // Cache slots are handed out on request, so group 2 of the pack occupies slot 0.
  EXPECT_EQ(pack.meshs[2], PackManager::sceneMesh->GetMeshs(0));  // the cache's own array

  answers.clear();
  pack.LoadMeshAsync(3, 1, Into(answers), 4);
  pack.LoadMeshAsync(-1, 1, Into(answers), 5);
  // A group outside the table is still answered at once with its packed value; for -1 the upper
  // half is all ones. Callers must look the mesh up to learn that there is none.
  EXPECT_EQ(answers, (Answers{{4, 3 << 16 | 1}, {5, static_cast<int32_t>(0xFFFF0001u)}}));
  EXPECT_EQ(PackManager::sceneMesh->top(), 1);  // no slot taken
  EXPECT_EQ(pack.MatchMesh(3, 0), nullptr);
  EXPECT_EQ(pack.MatchMesh(-1, 0), nullptr);
  EXPECT_EQ(PackManager::sceneMesh->GetMeshs(-1), nullptr);
}

TEST_F(SceneMeshPackTest, NameLookupsReportTheRejectedIndexAndMissingNames) {
  SceneMeshPack pack = Pack({Guid(1)}, {"rock", "tree"});
  auto* rock = engine::Object::New<engine::Mesh>("rock");
  // Placing the array directly lets the name lookup run without a bundle or cache.
  pack.meshs[0] = std::make_shared<MeshArray>(MeshArray{rock});
  engine::Log::Clear();
  EXPECT_EQ(pack.MatchMesh(0, 5), rock);  // name 0 in its place
  EXPECT_TRUE(engine::Log::Contains("网格名称数据错误:5"));
  EXPECT_EQ(pack.MatchMesh(0, 1), nullptr);
  EXPECT_TRUE(engine::Log::Contains("未能匹配名称:tree"));
  EXPECT_EQ(SceneMeshPack::MatchMesh(nullptr, "rock"), nullptr);

  // Without names even the fallback to name 0 has nothing to use, so the result is null despite a
  // loaded mesh.
  SceneMeshPack unnamed = Pack({Guid(1)}, {});
  unnamed.meshs[0] = pack.meshs[0];
  EXPECT_EQ(unnamed.MatchMesh(0, 0), nullptr);
}

TEST_F(SceneMeshPackTest, AShortBlobRaisesAndChangesNothing) {
  SceneMeshPack pack = Pack({Guid(1), Guid(2)}, {"rock"});
  auto bytes = tools::SceneMeshBlob{{Guid(3)}, {"tree"}}.Build();
  bytes.pop_back();
  EXPECT_THROW(pack.Initial(bytes), Framework::DataError);
  // The old groups and names survive, so the blob must be read completely before anything is
  // replaced.
  EXPECT_EQ(pack.msg.size(), 2u);
  EXPECT_EQ(pack.names, std::vector<std::string>{"rock"});
}

TEST_F(SceneMeshPackTest, AGroupWithoutMeshesIsAnEmptyAnswerAndAPurgedGroupIsLoadedAgain) {
  const auto empty = Guid(1), full = Guid(2);
  AddMeshes(empty, {});
  AddMeshes(full, {"rock"});
  SceneMeshPack pack = Pack({empty, full}, {"rock"});
  Answers answers;
  pack.LoadMeshAsync(0, 0, Into(answers), 1);
  pack.LoadMeshAsync(1, 0, Into(answers), 2);
  ASSERT_TRUE(PackFramesUntil([&] { return answers.size() == 2; }));
  ASSERT_TRUE(pack.meshs[0]);
  EXPECT_TRUE(pack.meshs[0]->empty());
  EXPECT_TRUE(PackManager::sceneMesh->caches()[0].IsDone());  // an empty array counts as done
  pack.LoadMeshAsync(0, 0, Into(answers), 3);
  EXPECT_EQ(answers.back(), (std::pair<int32_t, int32_t>{3, 0}));  // still an answer, inside the call

  // A purge empties the shared array; the next request waits for the reload.
  engine::Handle<engine::Mesh> before = pack.MatchMesh(1, 0);
  ASSERT_TRUE(before);
  // The new id is stamped on the slot by the reload, as the last check shows.
  PackManager::CacheID = 4;
  PackManager::Clear(1);
  engine::Object::ProcessPendingDestroys();
  EXPECT_FALSE(before);
  // The array keeps its size but its handle is dead. Testing for a non-empty array is therefore
  // not enough to call a group loaded.
  ASSERT_EQ(pack.meshs[1]->size(), 1u);
  EXPECT_FALSE((*pack.meshs[1])[0]);
  EXPECT_FALSE(PackManager::sceneMesh->caches()[1].IsDone());
  answers.clear();
  pack.LoadMeshAsync(1, 0, Into(answers), 4);
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(PackFramesUntil([&] { return !answers.empty(); }));
  // Group 1 with name 0 packs to 65536.
  EXPECT_EQ(answers, (Answers{{4, 65536}}));
  ASSERT_NE(pack.MatchMesh(1, 0), nullptr);
  EXPECT_EQ(PackManager::sceneMesh->caches()[1].cid, 4);
}

}  // namespace
}  // namespace morvane::test
