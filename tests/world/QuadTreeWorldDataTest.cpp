// Big-world data read from bundles written by the world writer: the table blob's records arrive
// field for field, and every index that would send the cull or the set-up outside a table is
// caught once, right after the read, with one error line per world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "tools/content/WorldWriter.h"
#include "world/ZScene.h"
#include "world/ZSceneMgr.h"
#include "world/bigworld/QTWorld.h"
#include "world/bigworld/QuadTreeSceneData.h"

namespace {

using morvane::tools::BundleWriter;
using morvane::tools::WorldBundle;
using morvane::tools::WorldTable;
using ZRender::EntityInfo;
using ZRender::QTInfo;
using ZRender::QuadTreeSceneData;
using ZRender::QuadTreeWorldData;

// Box centred on the x axis, with the same half size in x and z. The count comes before the offset
// in both pairs: Node(0, 50, 2, 1, 1, 0) has two children starting at node 1 and one entity
// starting at entity 0.
QTInfo Node(float cx, float half, uint16_t nodeCount, uint16_t nodeOffset, uint16_t eleCount,
            uint16_t eleOffset) {
  QTInfo n;
  n.aabb.center = {cx, 0, 0};
  n.aabb.extents = {half, 10, half};
  n.nodeCount = nodeCount;
  n.nodeOffset = nodeOffset;
  n.eleCount = eleCount;
  n.eleOffset = eleOffset;
  return n;
}

// The matrix translation and the box centre are set from the same x and y, so the two agree. What
// the entity refers to is the pair of type and index: a group and an instance in it, or an object
// render, or an effect slot.
EntityInfo Entity(float x, uint16_t type, uint16_t index, uint8_t flip = 0) {
  EntityInfo e;
  for (int i = 0; i < 4; ++i) e.matrix(i, i) = 1;
  e.matrix(0, 3) = x;
  e.matrix(1, 3) = 2;
  e.center = {x, 2, 0};
  e.extent = {1, 2, 3};
  e.lodsize = 4.5f;
  e.flip = flip;
  e.context.type = type;
  e.context.index = index;
  // A negative value, so the field test also shows that the sign survives the trip through the
  // blob.
  e.context.cullingIndex = -7;
  return e;
}

// A scene data pack with six empty tables.
const std::vector<uint8_t> kEmptyPack(12, 0);

// Two trees: the first a root with two leaves holding an instance-group entity of each group, an
// object entity and an effect entity; the second a single leaf with a mirrored group entity.
// Two object instances, each with one render.
struct Fixture {
  // The table becomes the binary blob and the JSON the authored fields. Both stay plain and
  // editable until Load builds the bundle, which is where a test puts its damage.
  WorldTable table;
  nlohmann::json world;

  Fixture() {
    // The root's children are nodes 1 and 2. The entities split by offset and count: the root has
    // entity 0, the first leaf 1 and 2, the second leaf 3. Types 0 and 1 are group numbers, 0x8000
    // marks an object entity and 0x7003 an effect entity. The indices are in range but mostly at
    // the upper end, so raising one by 1 is enough to break it.
    table.trees.push_back(
        {{Node(0, 50, 2, 1, 1, 0), Node(-25, 25, 0, 0, 2, 1), Node(25, 25, 0, 0, 1, 3)},
         {Entity(0, 0, 0), Entity(-20, 1, 1), Entity(-10, 0x8000, 1), Entity(20, 0x7003, 1)}});
    // Offsets count from the start of the tree's own lists, so this leaf starts at entity 0 again.
    table.trees.push_back({{Node(100, 10, 0, 0, 1, 0)}, {Entity(100, 1, 0, 1)}});
    ZRender::RenderInsData r0;
    r0.lightmapIndex = 3;
    r0.lightmapOffset = {0.5f, 0.25f, 0.125f, 0.0625f};
    r0.instanceID = 0;
    r0.renderID = 0;
    // Differs from r0 in its instance and in a negative lightmap index.
    ZRender::RenderInsData r1 = r0;
    r1.instanceID = 1;
    r1.lightmapIndex = -1;
    table.others = {r0, r1};
    PrefabInstance a;
    a.trans.pos = {1, 2, 3};
    a.trans.rotate = {0, 0.70710677f, 0, 0.70710677f};
    a.trans.scale = {1, 1, 2};
    a.parentID = 1;
    a.prefabID = 1;
    // Template and parent numbers are swapped between the two instances, so records read in the
    // wrong order would show.
    PrefabInstance b = a;
    b.prefabID = 0;
    b.parentID = 0;
    table.instances = {a, b};
    // Start and count into the object renders: instance 0 has render 0, instance 1 has render 1.
    table.ranges = {{0, 1}, {1, 1}};
    // "max" says how many of the four slots are in use, here two. "index" picks from the three
    // insRenders below, and "lightST" picks a light record among an instance's own.
    nlohmann::json lod = {
        {"max", 2}, {"index", {0, 2, 0, 0}}, {"lightST", {0, 1, 0, 0}}, {"matid", {5, 6, 0, 0}}};
    nlohmann::json light = {{"lightMod", 1}, {"lightMap", 2}, {"reflect", 0}, {"lightST", {1, 1, 0, 0}}};
    // The limits the checks work against: two effect slots, two templates, three renders. With
    // renderCount 2, group 0's two light records serve one instance and group 1's four serve two,
    // which is why the entities above may use index 1 in group 1 but not in group 0.
    world = {{"GrassEnd", 1},
             {"effCount", 2},
             {"PrefabGuids", {"guid-a", "guid-b"}},
             {"insRenders",
              {{{"layer", 0}, {"subMesh", 0}, {"state", 0}},
               {{"layer", 3}, {"subMesh", 1}, {"state", 2}},
               {{"layer", 3}, {"subMesh", 0}, {"state", 5}}}},
             {"insGroups",
              {{{"layer", 0},
                {"maxSD", 50.0},
                {"lod0", lod},
                {"lod1", lod},
                {"renderCount", 2},
                {"lights", {light, light}}},
               {{"layer", 3},
                {"maxSD", 40.0},
                {"lod0", lod},
                {"renderCount", 2},
                {"lights", {light, light, light, light}}}}}};
  }

  // The world data as a scene loads it: from a bundle, then launched.
  QuadTreeWorldData* Load() const {
    BundleWriter w;
    WorldBundle content;
    content.world = world;
    // The blob is built here and not in the constructor, so changes made to the table after
    // construction are included.
    content.blob = morvane::tools::BuildWorldTable(table);
    content.blobs = {{"srpIns", kEmptyPack}};
    morvane::tools::AddWorldScene(w, content);
    return LoadBundle(w);
  }

  // Separate from Load so that tests which alter the finished blob take the same path. Gives null
  // when the bundle does not open or its first asset is not quad-tree scene data, so callers
  // assert on the result first.
  static QuadTreeWorldData* LoadBundle(const BundleWriter& w) {
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
    if (!bundle) return nullptr;
    auto all = bundle->LoadAllAssets();
    auto* scene = all.empty() ? nullptr : dynamic_cast<QuadTreeSceneData*>(all.front());
    if (!scene) return nullptr;
    // This world ends with the function, while the returned pointer belongs to the scene data. The
    // tests read it after the world is gone.
    ZRender::QTWorld world;
    world.data = scene;
    world.Launch(nullptr);
    return scene->worldData.get();
  }
};

class QuadTreeWorldDataTest : public ::testing::Test {
 protected:
  // The log is shared between tests and the error counts are exact, so it starts empty. The types
  // are registered before a load because the authored fields are read through the registry.
  void SetUp() override {
    engine::Log::Reset();
    ZRender::RegisterWorldTypes();
  }
};

TEST_F(QuadTreeWorldDataTest, RecordsArriveFieldForField) {
  Fixture f;
  QuadTreeWorldData* w = f.Load();
  ASSERT_NE(w, nullptr);
  // The undamaged fixture logs nothing. The one-error counts in the other tests rest on this.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
  ASSERT_EQ(w->qtrees.size(), 2u);
  ASSERT_EQ(w->entities.size(), 2u);
  // The slots are pointers and a rejected tree leaves its slot null, so they are tested before
  // being followed.
  ASSERT_TRUE(w->qtrees[0] && w->qtrees[1] && w->entities[0] && w->entities[1]);
  ASSERT_EQ(w->qtrees[0]->size(), 3u);
  const QTInfo& leaf = (*w->qtrees[0])[1];
  EXPECT_EQ(leaf.aabb.center.x, -25);
  EXPECT_EQ(leaf.aabb.extents.z, 25);
  EXPECT_EQ(leaf.eleCount, 2);
  EXPECT_EQ(leaf.eleOffset, 1);
  EXPECT_EQ((*w->qtrees[0])[0].nodeOffset, 1);
  ASSERT_EQ(w->entities[0]->size(), 4u);
  const EntityInfo& obj = (*w->entities[0])[2];
  EXPECT_EQ(obj.matrix(0, 3), -10);  // column by column: translation last
  EXPECT_EQ(obj.matrix(1, 3), 2);
  EXPECT_EQ(obj.extent.z, 3);
  // Exact float comparison is fine here: the values are stored and read back without arithmetic.
  EXPECT_EQ(obj.lodsize, 4.5f);
  EXPECT_EQ(obj.context.type, 0x8000);
  EXPECT_EQ(obj.context.index, 1);
  EXPECT_EQ(obj.context.cullingIndex, -7);
  EXPECT_EQ((*w->entities[1])[0].flip, 1);
  ASSERT_TRUE(w->others && w->others->size() == 2);
  EXPECT_EQ((*w->others)[0].lightmapIndex, 3);
  EXPECT_EQ((*w->others)[0].lightmapOffset.w, 0.0625f);
  EXPECT_EQ((*w->others)[1].instanceID, 1);
  ASSERT_TRUE(w->InsData && w->InsData->size() == 2);
  EXPECT_EQ((*w->InsData)[0].trans.rotate.y, 0.70710677f);
  EXPECT_EQ((*w->InsData)[0].trans.scale.z, 2);
  EXPECT_EQ((*w->InsData)[0].parentID, 1);
  EXPECT_EQ((*w->InsData)[0].prefabID, 1);
  ASSERT_TRUE(w->InsRC && w->InsRC->size() == 2);
  EXPECT_EQ((*w->InsRC)[1].renderStart, 1);
  // The authored fields came through the registry.
  ASSERT_EQ(w->insGroups.size(), 2u);
  EXPECT_EQ(w->insGroups[1].layer, 3);
  EXPECT_EQ(w->insGroups[0].lod0.matid.buf[1], 6);
  EXPECT_EQ(w->insGroups[0].lights[1].lightMap, 2);
  EXPECT_EQ(w->insRenders[2].state, 5);
  EXPECT_EQ(w->srpIns, kEmptyPack);
  EXPECT_TRUE(w->GroupUsable(0) && w->GroupUsable(1) && w->OtherUsable(1) && w->InstanceUsable(1) &&
              w->RangeUsable(1));
}

TEST_F(QuadTreeWorldDataTest, WithoutRangeEntryObjectInstancesHaveNoRanges) {
  Fixture f;
  f.table.ranges.clear();
  QuadTreeWorldData* w = f.Load();
  ASSERT_NE(w, nullptr);
  // Missing ranges show as entry 0 and a null array, not as an empty array. The instances
  // themselves are still read.
  EXPECT_EQ(w->insrcs, 0);
  EXPECT_EQ(w->InsRC, nullptr);
  EXPECT_TRUE(w->InsData && w->InsData->size() == 2);
}

TEST_F(QuadTreeWorldDataTest, NegativeTreeEntryGivesNoTrees) {
  Fixture f;
  BundleWriter bw;
  WorldBundle content;
  content.world = f.world;
  content.blob = morvane::tools::BuildWorldTable(f.table);
  // Set on the finished blob, since the writer fills in the entry itself. A negative entry means
  // the world has no trees, which is a valid state and logs no error.
  content.blob.qtreesID = -1;
  morvane::tools::AddWorldScene(bw, content);
  QuadTreeWorldData* w = Fixture::LoadBundle(bw);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->qtrees.empty());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(QuadTreeWorldDataTest, TruncatedTableLogsOnceAndLeavesNothingToDraw) {
  Fixture f;
  BundleWriter bw;
  WorldBundle content;
  content.world = f.world;
  content.blob = morvane::tools::BuildWorldTable(f.table);
  // Thirty bytes are a small part of the tables, yet all of those checked below are gone: a failed
  // read keeps no partial result. The world data object itself still exists, with readOk false.
  content.blob.bytes.resize(content.blob.bytes.size() - 30);
  morvane::tools::AddWorldScene(bw, content);
  QuadTreeWorldData* w = Fixture::LoadBundle(bw);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_FALSE(w->readOk);
  EXPECT_TRUE(w->qtrees.empty());
  EXPECT_TRUE(w->entities.empty());
  EXPECT_EQ(w->others, nullptr);
  EXPECT_EQ(w->InsData, nullptr);
}

// A rejected entity keeps its place in the array, so the offsets of the nodes stay right, and its
// centre is moved to infinity. Only for trees that were kept: a dropped tree has no entity array
// to look into.
bool Parked(const QuadTreeWorldData& w, std::size_t tree, std::size_t i) {
  return std::isinf((*w.entities[tree])[i].center.x);
}

// One bad index per case: it is logged in one line, and exactly its tree, entity, group or
// record is put out of use.
TEST_F(QuadTreeWorldDataTest, EachBadIndexIsSkippedAndLoggedOnce) {
  // The spoil step edits the fixture before the bundle is built; the check sees the data after the
  // launch.
  struct Case {
    const char* name;
    std::function<void(Fixture&)> spoil;
    std::function<void(const QuadTreeWorldData&)> check;
  };
  // The tree cases break the rule that children come after their parent, have one parent and lie
  // inside the node list. Three children from node 1 would need nodes 1 to 3 where the last is 2;
  // node 1 claiming node 2 takes a child the root already has.
  const std::vector<Case> cases = {
      {"node is its own child", [](Fixture& f) { f.table.trees[0].nodes[0] = Node(0, 50, 1, 0, 1, 0); },
       [](const QuadTreeWorldData& w) {
         // One child at offset 0 is the root itself, a walk without end. The whole tree goes,
         // entities included, and the other tree stays.
         EXPECT_FALSE(w.qtrees[0]);
         EXPECT_FALSE(w.entities[0]);
         EXPECT_TRUE(w.qtrees[1]);
       }},
      {"child before its parent", [](Fixture& f) { f.table.trees[0].nodes[2] = Node(25, 25, 1, 1, 1, 3); },
       [](const QuadTreeWorldData& w) { EXPECT_FALSE(w.qtrees[0]); }},
      {"node with two parents", [](Fixture& f) { f.table.trees[0].nodes[1] = Node(-25, 25, 1, 2, 2, 1); },
       [](const QuadTreeWorldData& w) { EXPECT_FALSE(w.qtrees[0]); }},
      {"children past the nodes", [](Fixture& f) { f.table.trees[0].nodes[0].nodeCount = 3; },
       [](const QuadTreeWorldData& w) { EXPECT_FALSE(w.qtrees[0]); }},
      {"entities past the tree's", [](Fixture& f) { f.table.trees[1].nodes[0].eleCount = 2; },
       [](const QuadTreeWorldData& w) {
         // Two entities from offset 0, where this tree holds one.
         EXPECT_FALSE(w.qtrees[1]);
         EXPECT_TRUE(w.qtrees[0]);
       }},
      {"group not there", [](Fixture& f) { f.table.trees[0].entities[1].context.type = 2; },
       [](const QuadTreeWorldData& w) {
         // Groups are 0 and 1, so type 2 names none. Here only the entity is put out of use, not
         // its tree.
         EXPECT_TRUE(Parked(w, 0, 1));
         EXPECT_FALSE(Parked(w, 0, 0));
       }},
      {"object render not there", [](Fixture& f) { f.table.trees[0].entities[2].context.index = 2; },
       [](const QuadTreeWorldData& w) { EXPECT_TRUE(Parked(w, 0, 2)); }},
      {"effect slot not there", [](Fixture& f) { f.table.trees[0].entities[3].context.index = 2; },
       [](const QuadTreeWorldData& w) {
         // effCount is 2, so the slots are 0 and 1.
         EXPECT_TRUE(Parked(w, 0, 3));
         EXPECT_FALSE(Parked(w, 0, 2));
       }},
      {"instance without light records", [](Fixture& f) { f.table.trees[0].entities[0].context.index = 1; },
       [](const QuadTreeWorldData& w) { EXPECT_TRUE(Parked(w, 0, 0)); }},
      {"layer 32", [](Fixture& f) { f.world["insGroups"][1]["layer"] = 32; },
       [](const QuadTreeWorldData& w) {
         // Layers run from 0 to 31. Losing a group also parks the entities that use it, here one
         // in each tree, and still gives a single error line.
         EXPECT_FALSE(w.GroupUsable(1));
         EXPECT_TRUE(w.GroupUsable(0));
         EXPECT_TRUE(Parked(w, 0, 1));
         EXPECT_TRUE(Parked(w, 1, 0));
       }},
      {"five renders in a LOD", [](Fixture& f) { f.world["insGroups"][0]["lod0"]["max"] = 5; },
       [](const QuadTreeWorldData& w) {
         // A LOD has four slots, so a count of five would read past them.
         EXPECT_FALSE(w.GroupUsable(0));
         EXPECT_TRUE(Parked(w, 0, 0));
       }},
      {"LOD render not there",
       [](Fixture& f) {
         // The second slot is in use, as "max" is 2, and names render 3 where the last is 2.
         f.world["insGroups"][0]["lod0"]["index"] = {0, 3, 0, 0};
       },
       [](const QuadTreeWorldData& w) { EXPECT_FALSE(w.GroupUsable(0)); }},
      {"light slot past the records",
       [](Fixture& f) {
         // Group 1 has four light records, so slot 2 alone would still fall inside them. But each
         // instance has just two, and for the second instance it would be record 2 + 2 = 4, past
         // the end.
         f.world["insGroups"][1]["lod0"]["lightST"] = {2, 0, 0, 0};
       },
       [](const QuadTreeWorldData& w) { EXPECT_FALSE(w.GroupUsable(1)); }},
      {"render names no instance", [](Fixture& f) { f.table.others[1].instanceID = 2; },
       [](const QuadTreeWorldData& w) {
         // Two instances exist, numbered 0 and 1. Only the render that names a third is lost.
         EXPECT_FALSE(w.OtherUsable(1));
         EXPECT_TRUE(w.OtherUsable(0));
       }},
      {"instance names no template", [](Fixture& f) { f.table.instances[0].prefabID = 2; },
       [](const QuadTreeWorldData& w) {
         EXPECT_FALSE(w.InstanceUsable(0));
         EXPECT_TRUE(w.InstanceUsable(1));
       }},
      {"render range past the renders",
       [](Fixture& f) {
         // Start 1 and count 2 end at 3, with two object renders in the table.
         f.table.ranges[1] = {1, 2};
       },
       [](const QuadTreeWorldData& w) {
         EXPECT_FALSE(w.RangeUsable(1));
         EXPECT_TRUE(w.RangeUsable(0));
       }},
      {"grass end past the renders", [](Fixture& f) { f.world["GrassEnd"] = 9; },
       [](const QuadTreeWorldData& w) { EXPECT_EQ(w.GrassEnd, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, as otherwise the errors of earlier cases would add to the count. The
    // fixture is new each time for the same reason.
    engine::Log::Clear();
    Fixture f;
    c.spoil(f);
    QuadTreeWorldData* w = f.Load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
    // A bad index is not a failed read: the rest of the world stays in use.
    EXPECT_TRUE(w->readOk);
    // A dropped tree leaves an empty slot, so the other tree keeps its number. The checks index by
    // that number, so the size is asserted before they run.
    ASSERT_EQ(w->qtrees.size(), 2u);
    c.check(*w);
  }
}

TEST_F(QuadTreeWorldDataTest, ManyFaultsInOneWorldGiveOneLine) {
  Fixture f;
  // Four separate faults: an unknown group, a negative instance, an unknown template and a node
  // that is its own child. Entity 2 of the first tree names the bad render 1, but such a
  // consequence does not raise the number in the message.
  f.table.trees[0].entities[1].context.type = 9;
  f.table.others[1].instanceID = -1;
  f.table.instances[1].prefabID = 7;
  f.table.trees[1].nodes[0] = Node(0, 1, 1, 0, 0, 0);
  QuadTreeWorldData* w = f.Load();
  ASSERT_NE(w, nullptr);
  const auto errors = engine::Log::Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("4 bad"), std::string::npos) << errors[0];
}

TEST_F(QuadTreeWorldDataTest, SceneTakesQuadTreeDataAndNothingElse) {
  Fixture f;
  BundleWriter bw;
  WorldBundle content;
  content.world = f.world;
  content.blob = morvane::tools::BuildWorldTable(f.table);
  morvane::tools::AddWorldScene(bw, content);
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(bw.Bytes());
  ASSERT_NE(bundle, nullptr);
  auto scene = std::make_shared<ZRender::ZScene>("bw");
  // The asset goes in directly, without a scene load, so this covers just the choice made from the
  // asset's type.
  scene->DataCompelete(bundle->LoadAllAssets().front());
  auto* qt = dynamic_cast<ZRender::QTWorld*>(scene->world.get());
  ASSERT_NE(qt, nullptr);
  EXPECT_NE(qt->data.get(), nullptr);
  auto other = std::make_shared<ZRender::ZScene>("plain");
  auto* plain = engine::Object::New<engine::DataAsset>();
  other->DataCompelete(plain);
  // Other data still gives a quad-tree world, but one that holds no data.
  auto* none = dynamic_cast<ZRender::QTWorld*>(other->world.get());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->data.get(), nullptr);
  // The test made this asset itself, outside a bundle, so it also removes it.
  engine::Object::DestroyImmediate(plain);
}

}  // namespace
