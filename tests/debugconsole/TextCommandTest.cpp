// Text commands from the tool, on real objects: over the loopback link for the main road, and
// straight through Cmd for the table of word rules.
#include <gtest/gtest.h>

#include <cmath>

#include "debugconsole/StringDataProc.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/Resources.h"
#include "tools/content/BundleWriter.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Shader.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaState.h"
#include "framework/device/DevicePerformanceUtil.h"
#include "framework/settings/LocalSetting.h"
#include "tests/debugconsole/ConsoleHarness.h"
#include "tests/support/TempDir.h"

namespace morvane::test {
namespace {

using engine::GameObject;
using engine::Vector3;
using NetLog::StringDataProc;

// Two types without members, so that a command aimed at one can be shown to leave the other alone.
// Only the activescript test registers them.
class Probe : public engine::Behaviour {};
class OtherProbe : public engine::Behaviour {};

// Poses pass through parent transforms and rotations, which round, so an exact comparison would be
// too strict.
void ExpectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Player stands at x = 10 with Panel and its children a, b and c below it; Holder stands at x =
// 100 with Ghost as its child. Commands change static state as well as objects, so the settings,
// fog and quality are reset both before and after each test.
class TextCommandTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    LocalSetting::Reset();
    // Commands such as active store values, and this points the storage at the test's temporary
    // directory.
    LocalSetting::persistentDataPath = dir.str();
    engine::RenderSettings::Reset();
    DevicePerformanceUtil::Reset();
    player = GameObject::Create("Player");
    player->transform()->setPosition(Vector3(10, 0, 0));
    auto* holder = GameObject::Create("Holder");
    holder->transform()->setPosition(Vector3(100, 0, 0));
    auto* panel = GameObject::Create("Panel");
    panel->transform()->SetParent(player->transform());
    // The order of creation gives the indices used in paths: a is 0, b is 1, c is 2, the same as
    // in kids.
    for (const char* name : {"a", "b", "c"}) {
      auto* kid = GameObject::Create(name);
      kid->transform()->SetParent(panel->transform());
      kids.push_back(kid);
    }
    // A child named like a root: paths start at parentless objects only.
    auto* fake = GameObject::Create("Ghost");
    fake->transform()->SetParent(holder->transform());
  }
  void TearDown() override {
    engine::RenderSettings::Reset();
    DevicePerformanceUtil::Reset();
    LocalSetting::Reset();
    engine::TypeRegistry::Reset();
    ConsoleTest::TearDown();
  }

  TempDir dir;
  GameObject* player = nullptr;
  std::vector<GameObject*> kids;
};

TEST_F(TextCommandTest, CommandsAndLuaFromTheToolRunOnTheDevice) {
  auto* client = GameObject::Create("lua")->AddComponent<engine::lua::LuaClient>();
  ASSERT_NE(client->luaState(), nullptr);
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));
  auto* t = player->transform();

  // Without a trailing w the position is local, and the missing third number becomes 0.
  ASSERT_TRUE(tool.SendLine("cmd moveto Player 1,2"));
  ASSERT_TRUE(StepFramesUntil([&] { return t->localPosition().x == 1; }));
  ExpectNear(t->localPosition(), Vector3(1, 2, 0));

  ASSERT_TRUE(tool.SendLine("cmd MoveTo Player 1,2,3 W"));
  // Waits on z because x and y are the same as after the previous command and would already match.
  // The upper-case command word and W show that the case of both is ignored.
  ASSERT_TRUE(StepFramesUntil([&] { return std::abs(t->position().z - 3) < 1e-4f; }));
  ExpectNear(t->position(), Vector3(1, 2, 3));
  // Below a parent, world and local differ.
  auto* panel = t->Find("Panel");
  ASSERT_TRUE(tool.SendLine("cmd moveto Player.Panel 0,0,1 w"));
  ASSERT_TRUE(StepFramesUntil([&] { return std::abs(panel->position().z - 1) < 1e-4f; }));
  ExpectNear(panel->position(), Vector3(0, 0, 1));
  // Player is at world (1, 2, 3) with no turn or scale, so world (0, 0, 1) is (0-1, 0-2, 1-3) =
  // (-1, -2, -2) below it.
  ExpectNear(panel->localPosition(), Vector3(-1, -2, -2));

  ASSERT_TRUE(tool.SendLine("cmd active Player.Panel.2 FALSE"));
  ASSERT_TRUE(StepFramesUntil([&] { return !kids[2]->activeSelf(); }));
  EXPECT_TRUE(kids[1]->activeSelf());
  // FALSE was sent, but the stored value is in lower case.
  EXPECT_EQ(LocalSetting::GetString("active", "Player.Panel.2"), "false");

  ASSERT_TRUE(tool.SendLine("cmd func x = 1+1"));
  ASSERT_TRUE(tool.SendLine("lua y = 3"));
  auto globals = client->luaState()->Globals();
  // The line that sets y is sent last, so once y exists, x should be there as well.
  ASSERT_TRUE(StepFramesUntil([&] { return globals.Get<std::optional<int>>("y").has_value(); }));
  EXPECT_EQ(globals.Get<std::optional<int>>("x"), 2);
  EXPECT_EQ(globals.Get<std::optional<int>>("y"), 3);
}

TEST_F(TextCommandTest, PathsStartAtRootsThenNameOrIndex) {
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player"), player);
  // A step may be a child's name or its index from 0, and both the dot and the slash separate
  // steps.
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.Panel.1"), kids[1]);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.Panel/c"), kids[2]);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.0.b"), kids[1]);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.Panel.3"), nullptr);
  // A negative index finds nothing; it does not count back from the end.
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.Panel.-1"), nullptr);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.Panel.x"), nullptr);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Ghost"), nullptr);
  // Inactive roots are found too.
  player->SetActive(false);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player.Panel.0"), kids[0]);
}

TEST_F(TextCommandTest, PoseCommandsFollowTheirWordRules) {
  auto* t = player->transform();
  // A command line and the local pose expected after it, starting from position (10, 0, 0), scale
  // 1 and no turn.
  struct Case {
    const char* line;
    Vector3 position, scale, euler;
  };
  // The forms ending in "to" set a value, with 0 for each number that is missing or cannot be
  // read, so a bare scaleto gives scale 0. The plain forms add to the current value: scale 1,2
  // turns (1, 1, 1) into (1+1, 1+2, 1+0) = (2, 3, 1). A fourth number is ignored, and nan and inf
  // count as unreadable.
  const Case cases[] = {
      {"moveto Player", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
      {"moveto Player 1,x,3", {1, 0, 3}, {1, 1, 1}, {0, 0, 0}},
      {"moveto Player 1,nan,inf", {1, 0, 0}, {1, 1, 1}, {0, 0, 0}},
      {"moveto Player 4,5,6,7", {4, 5, 6}, {1, 1, 1}, {0, 0, 0}},
      {"scaleto Player", {10, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"scale Player", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}},
      {"scale Player 1,2", {10, 0, 0}, {2, 3, 1}, {0, 0, 0}},
      {"angle Player", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}},
      {"angleto Player 0,90", {10, 0, 0}, {1, 1, 1}, {0, 90, 0}},
      {"unknown Player 5", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}},
      {"moveto  Player 5", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}},  // two spaces: word 1 is empty
      {"moveto Nobody 5", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The pose is set again for every line, since the adding forms would otherwise build on the
    // case before.
    t->setLocalPosition(Vector3(10, 0, 0));
    t->setLocalScale(Vector3::one);
    t->setLocalEulerAngles(Vector3::zero);
    StringDataProc::Cmd(c.line);
    ExpectNear(t->localPosition(), c.position);
    ExpectNear(t->localScale(), c.scale);
    ExpectNear(t->localEulerAngles(), c.euler);
  }
  // Turns add up.
  StringDataProc::Cmd("angle Player 0,30");
  StringDataProc::Cmd("angle Player 0,30");
  ExpectNear(t->localEulerAngles(), Vector3(0, 60, 0));
}

TEST_F(TextCommandTest, FogQualityAndSnap) {
  // Each channel is divided by 255. A word that cannot be read gives 0, while a missing word gives
  // full strength: here red is 10/255, green 0 and blue 1.
  StringDataProc::Cmd("fogcolor 10 abc");
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.r, 10 / 255.0f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.g, 0);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.b, 1);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.a, 1);
  // Values outside 0 to 255 become 0 and are not clamped: 256 gives 0, not 1.
  StringDataProc::Cmd("fogcolor 256 -1 255");
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.r, 0);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.g, 0);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogColor.b, 1);

  StringDataProc::Cmd("fog off");
  EXPECT_FALSE(engine::RenderSettings::fog);
  // Only the lower-case word off turns the fog off; with any case of the command word itself,
  // other text or no text turns it on.
  StringDataProc::Cmd("fog OFF");
  EXPECT_TRUE(engine::RenderSettings::fog);
  StringDataProc::Cmd("fog off");
  StringDataProc::Cmd("FOG");
  EXPECT_TRUE(engine::RenderSettings::fog);

  StringDataProc::Cmd("quality 0");
  EXPECT_EQ(DevicePerformanceUtil::qualityLevel, QualityLevel::Low);
  StringDataProc::Cmd("quality 1");
  EXPECT_EQ(DevicePerformanceUtil::qualityLevel, QualityLevel::Mid);
  // A level above 2 and a missing level both leave the quality as it was, at Mid.
  StringDataProc::Cmd("quality 3");
  StringDataProc::Cmd("quality");
  EXPECT_EQ(DevicePerformanceUtil::qualityLevel, QualityLevel::Mid);
  StringDataProc::Cmd("quality 2");
  EXPECT_EQ(DevicePerformanceUtil::qualityLevel, QualityLevel::High);

  // Without an address the command still raises the flag and leaves the address empty.
  StringDataProc::Cmd("snap");
  EXPECT_TRUE(StringDataProc::snap);
  EXPECT_EQ(StringDataProc::snapUrl, "");
  StringDataProc::Cmd("snap http://x/y");
  EXPECT_EQ(StringDataProc::snapUrl, "http://x/y");
  // Names that would leave persistent storage are refused, not probed.
  StringDataProc::Cmd("upload ../../etc/passwd");
  StringDataProc::Cmd("abbrecord");
}

TEST_F(TextCommandTest, ActiveAndActiveScriptStoreOnlyWhatTheSettingsFileCanHold) {
  StringDataProc::Cmd("active Player.Panel.0 false");
  EXPECT_FALSE(kids[0]->activeSelf());
  // Without a value the object is switched on, but nothing is stored: the setting still reads
  // false from the line before.
  StringDataProc::Cmd("active Player.Panel.0");
  EXPECT_TRUE(kids[0]->activeSelf());
  EXPECT_EQ(LocalSetting::GetString("active", "Player.Panel.0"), "false");

  engine::TypeBuilder<Probe, engine::Behaviour>("Probe", "Behaviour");
  engine::TypeBuilder<OtherProbe, engine::Behaviour>("OtherProbe", "Behaviour");
  auto* onRoot = player->AddComponent<Probe>();
  // The search has to reach components on inactive objects as well, so one of the two Probes is
  // placed on one.
  kids[1]->SetActive(false);
  auto* onInactive = kids[1]->AddComponent<Probe>();
  auto* other = kids[2]->AddComponent<OtherProbe>();
  // Game is not a known module, so it does not narrow the search. The setting is stored under the
  // name as typed, prefix included.
  StringDataProc::Cmd("activescript Game:Probe FALSE");
  EXPECT_FALSE(onRoot->enabled());
  EXPECT_FALSE(onInactive->enabled());
  EXPECT_TRUE(other->enabled());
  EXPECT_EQ(LocalSetting::GetString("activescript", "Game:Probe"), "false");
  StringDataProc::Cmd("activescript Probe");
  EXPECT_TRUE(onRoot->enabled());
  EXPECT_TRUE(onInactive->enabled());
  // A known module narrows the search to its own types, by short or full name.
  StringDataProc::Cmd("activescript engine:Probe false");
  EXPECT_TRUE(onRoot->enabled());
  StringDataProc::Cmd("activescript tests:morvane.test.Probe false");
  EXPECT_FALSE(onRoot->enabled());
  StringDataProc::Cmd("activescript morvane.test.Probe");
  EXPECT_TRUE(onRoot->enabled());
  ASSERT_NE(StringDataProc::FindType("tests:Probe"), nullptr);
  EXPECT_EQ(StringDataProc::FindType("tests:Probe")->name, "Probe");
  EXPECT_EQ(StringDataProc::FindType("engine:Behaviour")->name, "Behaviour");

  // A remote value with a line break stays one value (the settings file writes it as a
  // continuation line): no section of its own appears; the object still changes.
  StringDataProc::Cmd("active Player.Panel.0 false");
  StringDataProc::Cmd("active Player.Panel.0 on\n[evil]");
  EXPECT_TRUE(kids[0]->activeSelf());
  EXPECT_EQ(LocalSetting::GetString("active", "Player.Panel.0"), "on\n[evil]");
  EXPECT_EQ(LocalSetting::GetString("evil", "x"), std::nullopt);
}

TEST_F(TextCommandTest, RestartLoadsGameRootInPlaceOfTheOpenScenes) {
  auto* kept = GameObject::Create("Kept");
  GameObject::DontDestroyOnLoad(kept);
  int built = 0;
  engine::SceneManager::RegisterBuilder("gameroot", [&](const engine::Scene&) {
    ++built;
    GameObject::Create("Boot");
  });
  StringDataProc::Cmd("restart");
  EXPECT_EQ(built, 0);  // the load takes place at the end of the frame
  engine::Player::Frame();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "gameroot");
  // A count of one shows that gameroot replaced the open scene and was not added beside it.
  EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
  EXPECT_EQ(StringDataProc::FindObjectByPath("Player"), nullptr);
  EXPECT_NE(StringDataProc::FindObjectByPath("Boot"), nullptr);
  // The same pointer as before, so the kept object survived the load and was not built again.
  EXPECT_EQ(StringDataProc::FindObjectByPath("Kept"), kept);
}

TEST_F(TextCommandTest, FuncAndDispatchRules) {
  std::vector<std::string> ran;
  // ProLua gives access to the handler itself, so assigning to it replaces the Lua engine with a
  // recorder, and no LuaClient is needed.
  StringDataProc::ProLua() = [&](const std::string& text) { ran.push_back(text); };
  StringDataProc::Cmd("func print(1)");
  StringDataProc::Cmd("func");  // too short: nothing runs
  StringDataProc::HandleDebugMsg(3, std::string("z = 1"));
  // The low byte of 0x103 is 3, the code for Lua text, so a comparison of one byte alone would run
  // this.
  StringDataProc::HandleDebugMsg(0x103, std::string("not lua"));  // the whole code counts
  StringDataProc::HandleDebugMsg(3, std::nullopt);
  // Code 2 carries a command line, so this text goes through Cmd and only the part after func
  // reaches the recorder.
  StringDataProc::HandleDebugMsg(2, std::string("func w = 2"));
  EXPECT_EQ(ran, (std::vector<std::string>{"print(1)", "z = 1", "w = 2"}));
}

TEST_F(TextCommandTest, DestroyAndMaterialSwap) {
  StringDataProc::Cmd("destroy Player.Panel.1");
  // The destroy command only marks the object; the child count drops from 3 to 2 once pending
  // destroys are processed. From here on kids[1] must not be used, and c has moved to index 1,
  // while a keeps index 0.
  engine::Object::ProcessPendingDestroys();
  EXPECT_EQ(player->transform()->Find("Panel")->childCount(), 2);

  // The bundle material goes into the renderer's own copy of the slot; the shared one stays.
  tools::BundleWriter w("mats");
  const std::size_t shaderRec = w.AddShader("assets/shaders/glow.shader", "Game/Glow");
  // The reference ties the material to the shader record, which lets the test recognise the
  // swapped material by its shader name and by 0.75, a value that a float holds exactly.
  w.AddMaterial("assets/mats/swap.mat", tools::BundleWriter::Ref(shaderRec), {{"floats", {{"_Glow", 0.75}}}});
  ASSERT_NE(engine::AssetBundle::LoadFromMemory(w.Bytes()), nullptr);
  auto* shader = engine::Object::New<engine::Shader>("Test/Lit");
  auto* first = engine::Object::New<engine::Material>(shader);
  auto* second = engine::Object::New<engine::Material>(shader);
  auto* renderer = kids[0]->AddComponent<engine::MeshRenderer>();
  // The word joins two names with a dash: the bundle mats and the asset swap in it.
  StringDataProc::Cmd("mat Player.Panel.0 mats-swap");  // no materials: nothing
  EXPECT_TRUE(renderer->sharedMaterials().empty());
  renderer->setSharedMaterials({first, second});
  // An unknown bundle and an unknown asset both leave the slots alone, and comparing the pointers
  // shows that not even a copy was made.
  StringDataProc::Cmd("mat Player.Panel.0 nobundle-swap 1");
  StringDataProc::Cmd("mat Player.Panel.0 mats-none 1");
  EXPECT_EQ(renderer->sharedMaterials(), (std::vector<engine::Material*>{first, second}));

  StringDataProc::Cmd("mat Player.Panel.0 mats-swap 1");
  auto slots = renderer->sharedMaterials();
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_NE(slots[1], second);
  ASSERT_NE(slots[1]->shader(), nullptr);
  EXPECT_EQ(slots[1]->shader()->name(), "Game/Glow");
  EXPECT_FLOAT_EQ(slots[1]->GetFloat("_Glow"), 0.75f);
  // The shared material keeps its old shader, so other renderers using it would not see the swap.
  EXPECT_EQ(second->shader(), shader);
  EXPECT_EQ(first->shader(), shader);

  // An index past the list (or unparsable) takes the first slot's own copy.
  StringDataProc::Cmd("mat Player.Panel.0 mats-swap 9");
  slots = renderer->sharedMaterials();
  EXPECT_NE(slots[0], first);
  EXPECT_EQ(slots[0]->shader()->name(), "Game/Glow");
  EXPECT_EQ(first->shader(), shader);
}

}  // namespace
}  // namespace morvane::test
