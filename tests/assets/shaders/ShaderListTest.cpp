/*
 * Checks how shader lists are looked up, read from bundles and warmed up over several frames.
 * ShaderList warms its variants in batches of a given size, while VariantBundle parses a binary
 * list, resolves its shaders through a ShaderList and warms them within a time budget. Both
 * warm-ups run as routines on a host component, so their first step happens inside StartRoutine
 * and the rest need Player::Frame. Results are read from the static journal of
 * ShaderVariantCollection, which the fixture clears before each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "assets/shaders/ShaderList.h"
#include "assets/shaders/VariantBundle.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/graphics/ShaderVariantCollection.h"
#include "framework/data/DataError.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/ContentWriters.h"

using namespace engine;
using morvane::tools::BundleWriter;
using morvane::tools::Json;

namespace {

// Routines need a component to run on; this one adds nothing of its own.
class Host : public Behaviour {};

// A clock that moves on by a fixed step every time it is read, so a time budget is spent after
// a known number of reads.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(double step) : step_(step) {}
  // Steps before returning, so the first read already gives one step. The count is mutable because
  // the interface makes reading const.
  double NowSeconds() const override { return now_ += step_; }
  int64_t UtcTicks() const override { return 0; }

 private:
  double step_;
  mutable double now_ = 0;
};

// RegisterType has to run before a bundle holding a "ShaderList" object is read, since the object
// is built through the type registry.
class ShaderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Log::Reset();
    ShaderVariantCollection::ResetJournal();
    ShaderList::RegisterType();
  }
  void TearDown() override {
    AssetBundle::Reset();
    Player::Reset();
  }

  // Returns the batch sizes in the order they were warmed. Other journal actions are skipped, so
  // creating or destroying a collection does not disturb the comparison.
  static std::vector<std::size_t> WarmUpSizes() {
    std::vector<std::size_t> sizes;
    for (const auto& e : ShaderVariantCollection::Journal())
      if (e.action == ShaderVariantCollection::Action::WarmUp) sizes.push_back(e.variants);
    return sizes;
  }
};

// Find searches shaders and FindA searches allShader, so Game/Lit is unknown to the second. The
// destroyed shader stands first in the list, which makes the search for Game/Lit pass over it: one
// error is logged and the search goes on.
TEST_F(ShaderListTest, LookupsIgnoreAsciiCaseAndReportLostEntries) {
  auto* list = Object::New<ShaderList>();
  auto* lit = Object::New<Shader>("Game/Lit");
  auto* umlaut = Object::New<Shader>("Game/Ä");
  auto* lost = Object::New<Shader>("Lost");
  list->shaders = {lost, lit, umlaut};
  list->allShader = {umlaut};
  Object::DestroyImmediate(lost);
  EXPECT_EQ(list->Find("game/LIT"), lit);
  EXPECT_EQ(Log::Count(LogType::Error), 1u);
  EXPECT_TRUE(Log::Contains("着色器列表丢失引用,需重新收集打包!"));
  EXPECT_EQ(list->Find("Game/ä"), nullptr);  // only ASCII letters fold
  EXPECT_EQ(list->FindA("GAME/Ä"), umlaut);
  EXPECT_EQ(list->FindA("Game/Lit"), nullptr);
}

TEST_F(ShaderListTest, LoadsFromABundleThroughTheTypeRegistry) {
  BundleWriter w("basis/shaders.ab");
  std::size_t lit = w.AddShader("assets/shaders/lit.shader", "Game/Lit");
  std::size_t unlit = w.AddShader("assets/shaders/unlit.shader", "Game/Unlit");
  std::size_t list = w.AddObject(
      "ShaderList", "shaderlist",
      {{"allShader", {BundleWriter::Ref(lit), BundleWriter::Ref(unlit)}},
       {"shaders", {BundleWriter::Ref(unlit)}},
       {"variants", {{{"shader", BundleWriter::Ref(lit)}, {"passType", 13}, {"items", {{{"kws", {"FOG"}}}, {{"kws", Json::array()}}}}}}},
       {"totalNum", "not a number"}});
  w.AddAsset("assets/shaders/shaderlist.asset", list);
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(b, nullptr);
  auto* sl = b->LoadAsset<ShaderList>("shaderlist.asset");
  ASSERT_NE(sl, nullptr);
  // References in the bundle resolve to the bundle's own objects, so both ways lead to the same
  // shader.
  EXPECT_EQ(sl->FindA("game/unlit"), b->LoadAsset<Shader>("unlit"));
  EXPECT_EQ(sl->Find("Game/Lit"), nullptr);
  ASSERT_EQ(sl->variants.size(), 1u);
  EXPECT_EQ(sl->variants[0].shader.get(), b->LoadAsset<Shader>("lit"));
  EXPECT_EQ(sl->variants[0].passType, 13);
  ASSERT_EQ(sl->variants[0].items.size(), 2u);
  EXPECT_EQ(sl->variants[0].items[0].kws, std::vector<std::string>{"FOG"});
  EXPECT_EQ(sl->totalNum, 0);  // a value that does not fit leaves the field alone
  EXPECT_TRUE(Log::Contains("totalNum"));
}

// Each entry is warmed on its own, and batches never mix shaders. With a maximum of 2, five items
// give 2, 2, 1, while four give 2, 2, 0: an entry ends with a batch that is not full, even if it
// is empty. Zero means no limit, so the batches are 5 and 4. A negative maximum yields one empty
// batch per entry and leaves currNum at 0.
TEST_F(ShaderListTest, ShaderListWarmsUpInBatches) {
  struct Case {
    int max;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {{2, {2, 2, 1, 2, 2, 0}}, {0, {5, 4}}, {-1, {0, 0}}};
  auto* shader = Object::New<Shader>("S");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    ShaderVariantCollection::ResetJournal();
    auto* list = Object::New<ShaderList>();
    list->variants = {{shader, 4, std::vector<VariantItem>(5)}, {shader, 8, std::vector<VariantItem>(4)}};
    for (std::size_t i = 0; i < 5; ++i) list->variants[0].items[i].kws = {"K" + std::to_string(i)};
    for (std::size_t i = 0; i < 4; ++i) list->variants[1].items[i].kws = {"J" + std::to_string(i)};
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    host->StartRoutine(list->WarmUpAll(c.max));
    // One batch per frame: the routine waits after each batch.
    EXPECT_EQ(WarmUpSizes().size(), 1u);
    // The first batch ran in StartRoutine, so this is one frame more than the batches need; it
    // carries the routine past its last wait and would reveal an extra batch.
    for (std::size_t f = 0; f < c.sizes.size(); ++f) Player::Frame();
    EXPECT_EQ(WarmUpSizes(), c.sizes);
    const int items = c.max < 0 ? 0 : 9;
    EXPECT_EQ(list->currNum, items);
    EXPECT_EQ(list->totalNum, 9);
    EXPECT_FLOAT_EQ(list->GetProgress(), static_cast<float>(items) / 9.0f);
  }
}

TEST_F(ShaderListTest, VariantListReadsKnownShadersAndStopsOnBadData) {
  auto* list = Object::New<ShaderList>();
  auto* lit = Object::New<Shader>("Game/Lit");
  list->allShader = {lit};
  morvane::tools::VariantListSpec spec;
  spec.keywords = {"FOG", "SHADOW"};
  // Keywords are indexes into the table above, in the order given: {1, 0} reads as SHADOW, FOG.
  // The two variants of "Missing" must still be read past to reach game/lit, though they are not
  // kept.
  spec.shaders = {{"Missing", 4, {{0}, {1, 0}}}, {"game/lit", 13, {{}, {1, 0}}}};
  auto bytes = morvane::tools::VariantListBytes(spec);

  auto vb = std::make_shared<VariantBundle>();
  vb->shaderList = list;
  vb->Load(bytes);
  ASSERT_TRUE(vb->all.has_value());
  ASSERT_EQ(vb->all->size(), 2u);
  EXPECT_EQ((*vb->all)[0].shader.get(), lit);
  EXPECT_EQ((*vb->all)[0].passType, 13);
  EXPECT_FALSE((*vb->all)[0].keywords.has_value());
  EXPECT_EQ((*vb->all)[1].keywords, (std::vector<std::string>{"SHADOW", "FOG"}));

  // A keyword index past the table: the read stops, what came before stays.
  auto bad = bytes;
  // The last byte belongs to the final keyword index, and the table has just two words. The lit
  // variant without keywords was read before it and is the one that stays; a count of 1 also shows
  // that Load dropped the earlier result.
  bad.back() = 7;
  EXPECT_THROW(vb->Load(bad), morvane::Framework::DataError);
  EXPECT_EQ(vb->all->size(), 1u);
  // Shorter than its counts say.
  EXPECT_THROW(vb->Load(std::span<const uint8_t>(bytes.data(), bytes.size() - 2)), morvane::Framework::DataError);
  EXPECT_THROW(vb->Load({}), morvane::Framework::DataError);
}

TEST_F(ShaderListTest, VariantWarmUpKeepsToItsBudget) {
  auto* list = Object::New<ShaderList>();
  list->allShader = {Object::New<Shader>("S")};
  morvane::tools::VariantListSpec spec;
  spec.keywords = {"A", "B", "C"};
  for (int s = 0; s < 4; ++s) {
    morvane::tools::VariantListSpec::Shader rec{"S", 4, {}};
    // Odd variants get one keyword and even ones none: variant 1 gets index 1, "B", and variant 3
    // gets index 0, "A".
    for (int v = 0; v < 250; ++v) rec.variants.push_back(v % 2 ? std::vector<int>{v % 3} : std::vector<int>{});
    spec.shaders.push_back(rec);
  }
  auto vb = std::make_shared<VariantBundle>();
  vb->shaderList = list;
  vb->Load(morvane::tools::VariantListBytes(spec));
  ASSERT_EQ(vb->all->size(), 1000u);

  // Each read of the clock costs 1 ms: a 20 ms budget spends 20 variants per frame.
  Time::SetClock(std::make_shared<SteppingClock>(0.001));
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  host->StartRoutine(vb->WarmUpAll(20));
  int frames = 0;
  std::size_t lastCount = ShaderVariantCollection::Warmed().size();
  EXPECT_GE(lastCount, 1u);
  // WarmUpAll clears all when it is done, which serves as the end signal. The frame limit keeps a
  // stalled routine from hanging the test.
  while (vb->all.has_value() && frames < 2000) {
    Player::Frame();
    ++frames;
    const std::size_t now = ShaderVariantCollection::Warmed().size();
    // The frame that finishes the work may have nothing left to warm, so the progress check is
    // skipped for it.
    if (vb->all.has_value()) {
      EXPECT_GE(now, lastCount + 1);  // at least one per frame
    }
    lastCount = now;
  }
  EXPECT_FALSE(vb->all.has_value());
  EXPECT_FALSE(vb->table.has_value());
  EXPECT_EQ(ShaderVariantCollection::Warmed().size(), 1000u);
  // At 20 variants a frame, 1000 take about 50 frames. The wide bounds allow for extra clock reads
  // but still rule out warming everything at once or one variant per frame.
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 500);
  EXPECT_EQ(ShaderVariantCollection::Journal().back().action, ShaderVariantCollection::Action::Destroy);
  // The warmed variants carry their keywords (none for N = 0).
  EXPECT_TRUE(ShaderVariantCollection::Warmed()[0].keywords.empty());
  EXPECT_EQ(ShaderVariantCollection::Warmed()[1].keywords, std::vector<std::string>{"B"});
}

// The only shader is unknown, so Load leaves a list that exists but is empty. The routine must
// clear it during StartRoutine, without waiting for a frame.
TEST_F(ShaderListTest, EmptyVariantListEndsOnTheFirstPass) {
  auto vb = std::make_shared<VariantBundle>();
  vb->shaderList = Object::New<ShaderList>();
  morvane::tools::VariantListSpec spec;
  spec.keywords = {"A"};
  spec.shaders = {{"Nowhere", 4, {{0}}}};
  vb->Load(morvane::tools::VariantListBytes(spec));
  EXPECT_TRUE(vb->all->empty());
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  host->StartRoutine(vb->WarmUpAll(20));
  EXPECT_FALSE(vb->all.has_value());  // ended before the first frame
  EXPECT_TRUE(ShaderVariantCollection::Warmed().empty());
}

}  // namespace
