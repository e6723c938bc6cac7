// Scene inspection and remote edits from the tool over the loopback link: the scene tree, an
// object's description, active flags, member and material edits, relayed requests, and
// requests that do not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "debugconsole/DebugDataProc.h"
#include "debugconsole/ObjectInfoHandle.h"
#include "debugconsole/ProtobufDataPro.h"
#include "debugconsole/proto/ProtoDataSerializer.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/RegistryTypes.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "tests/debugconsole/ConsoleHarness.h"
#include "tools/content/BundleWriter.h"
#include "world/CustomRender.h"

namespace morvane::test {
namespace {

using engine::GameObject;
using engine::Vector3;

enum class ProbeMode { Slow = 0, Fast = 1 };
// A behaviour the registry does not describe.
class Bare : public engine::Behaviour {};

// Registered in SetUp under the short name Probe, yet described to the tool as morvane.test.Probe.
// Its members cover the kinds of value an edit or a description has to deal with: a plain number,
// an enum, a reference to another component and a struct nested by value.
class Probe : public engine::Behaviour {
 public:
  float speed = 1;
  ProbeMode mode = ProbeMode::Slow;
  // A handle and not a raw pointer, so a description made after the target is destroyed can still
  // list the key, without a value.
  engine::Handle<Probe> next;
  engine::Bounds area;
  // Read by the getter of tags and shared by every Probe. SetUp puts it back to false, since a
  // test that leaves it true would make tags throw in the next one.
  static inline bool failTags = false;
};

std::vector<uint8_t> Wire(const google::protobuf::Message& m) {
  const std::string s = m.SerializeAsString();
  return {s.begin(), s.end()};
}

struct Reply {
  DataSet::IpTransit transit;
};

// Each test starts with the scene Main holding Player, its child Panel, and a and b below Panel,
// with one Probe on Player. Tests that go over the link send lines through the tool and step
// frames until a reply shows up; the others call ProtobufDataPro or ObjectInfoHandle directly and
// need neither tool nor device.
class SceneRequestsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // These names are the text that edits send and descriptions show, so a new enumerator has to
    // be added here as well as in ProbeMode.
    engine::TypeRegistry::RegisterEnum({"ProbeMode", {{"Slow", 0}, {"Fast", 1}}});
    engine::TypeBuilder<Probe, engine::Behaviour>("Probe", "Behaviour")
        .Field("speed", &Probe::speed)
        .Field("mode", &Probe::mode, "ProbeMode")
        .Field("next", &Probe::next, "Probe")
        .Field("area", &Probe::area)
        .Property(
            "tags", "string[]",
            [](const Probe&) {
              if (Probe::failTags) throw std::runtime_error("tags unreadable");
              // The null in the middle must not end or break the list: the description test
              // expects a, three line breaks, then b.
              return nlohmann::json::array({"a", nullptr, "b"});
            },
            [](Probe&, const nlohmann::json&) {});
    Probe::failTags = false;
    engine::SceneManager::CreateScene("Main");
    player = GameObject::Create("Player");
    auto* panel = GameObject::Create("Panel");
    panel->transform()->SetParent(player->transform());
    // The order of creation counts, because tests reach a as child 0 and b as child 1.
    for (const char* name : {"a", "b"}) GameObject::Create(name)->transform()->SetParent(panel->transform());
    probe = player->AddComponent<Probe>();
  }
  void TearDown() override {
    ConsoleTest::TearDown();
    engine::TypeRegistry::Reset();
  }

  // Transits to the tool holding replies on channel 130 with this code.
  std::vector<DataSet::IpTransit> Replies(uint32_t code) const {
    // The list is built again from the messages held by the tool on each call, so an index counts
    // from the first reply of the test and not from the latest request.
    std::vector<DataSet::IpTransit> out;
    for (const auto& m : tool.Messages()) {
      if (m.header.DataType != 8 || m.header.CmdType != 128) continue;
      auto t = DataSet::Decode<DataSet::IpTransit>(m.payload);
      // Two layers have to match: the message header is 8/128, and the transit decoded from its
      // payload is itself 8/130 with the wanted code.
      if (t.cmdtype() == 130 && t.datatype() == 8 && t.cmd() == code) out.push_back(t);
    }
    return out;
  }
  // Here n is a total, not a number of new replies. A second request for the same code has to wait
  // for 2, as the relay test does.
  bool WaitReplies(uint32_t code, std::size_t n) {
    return StepFramesUntil([&] { return Replies(code).size() >= n; });
  }
  template <class T>
  T Inner(const DataSet::IpTransit& t) {
    // Protobuf keeps bytes in a string of char, hence the cast. The span only views the data
    // inside t, which is enough even for a temporary such as Replies(4)[0], as that lives until
    // the whole expression is done.
    return DataSet::Decode<T>(std::span(reinterpret_cast<const uint8_t*>(t.data().data()), t.data().size()));
  }
  // The edit always targets Player; other objects are reached through the path in key.
  NetLog::SetObjectInfo Edit(const std::string& comType, const std::string& key, const std::string& value) {
    NetLog::SetObjectInfo info;
    info.set_ins(player->GetInstanceID());
    info.set_comtype(comType);
    info.set_key(key);
    info.set_value(value);
    return info;
  }

  GameObject* player = nullptr;
  Probe* probe = nullptr;
};

std::vector<std::string> Names(const NetLog::ObjectTree& node) {
  std::vector<std::string> out;
  for (const auto& c : node.child()) out.push_back(c.name());
  return out;
}

TEST_F(SceneRequestsTest, TreeGroupsSceneRootsKeptObjectsAndTemplates) {
  tools::BundleWriter w("templates");
  const std::size_t go = w.AddGameObject("Template");
  w.AddAsset("assets/Template.prefab", go);
  auto* bundle = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(bundle, nullptr);
  // The template is loaded but never instantiated, and that alone has to put it in the prefabs
  // group of the tree.
  ASSERT_NE(bundle->LoadAsset<GameObject>("Template"), nullptr);
  StartToolAndDevice();
  auto* kept = GameObject::Create("Kept");
  GameObject::DontDestroyOnLoad(kept);
  // Switched off so that the tree has to list an inactive object too, with activeself false.
  kept->SetActive(false);
  // Waiting for the device's name first means that the link is known to carry messages before any
  // request is sent.
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));

  ASSERT_TRUE(tool.SendLine("tree"));
  ASSERT_TRUE(WaitReplies(4, 1));
  const auto tree = Inner<NetLog::SceneObjectTree>(Replies(4)[0]);
  EXPECT_EQ(tree.scene().name(), "Main");
  const auto roots = Names(tree.scene());
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots[0], "Player");
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "runtime"), 0);
  const auto& p = tree.scene().child(0);
  EXPECT_EQ(p.ins(), player->GetInstanceID());
  ASSERT_EQ(p.child_size(), 1);
  EXPECT_EQ(Names(p.child(0)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.child(0).child(0).child_size(), 0);
  EXPECT_EQ(tree.ddogos().name(), "DontDestroyOnLoad");
  const auto kept_ = Names(tree.ddogos());
  const auto runtimeAt = std::find(kept_.begin(), kept_.end(), "runtime");
  const auto keptAt = std::find(kept_.begin(), kept_.end(), "Kept");
  ASSERT_NE(runtimeAt, kept_.end());
  ASSERT_NE(keptAt, kept_.end());
  // Both iterators point into kept_, so this compares positions: runtime has to come before Kept.
  // The two checks above make sure that neither is the end iterator.
  EXPECT_LT(runtimeAt, keptAt);
  EXPECT_FALSE(tree.ddogos().child(static_cast<int>(keptAt - kept_.begin())).activeself());
  EXPECT_EQ(tree.prefabs().name(), "Prefabs");
  EXPECT_EQ(Names(tree.prefabs()), (std::vector<std::string>{"Template"}));
}

TEST_F(SceneRequestsTest, InfoDescribesComponentsAndUnknownIdsGetNoReply) {
  player->transform()->setLocalPosition(Vector3(1, 2, 3));
  // 0.1f has no exact binary form, and widened to double it would print as 0.10000000149. The
  // reply must hold the short text 0.1.
  probe->speed = 0.1f;
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));
  // The unknown id goes first and the valid one second. The five extra frames after the wait give
  // a stray reply time to arrive, so a count of one shows that the first request was left
  // unanswered.
  ASSERT_TRUE(tool.SendLine("info 987654"));
  ASSERT_TRUE(tool.SendLine("info " + std::to_string(player->GetInstanceID())));
  ASSERT_TRUE(WaitReplies(5, 1));
  for (int i = 0; i < 5; ++i) engine::Player::Frame();
  ASSERT_EQ(Replies(5).size(), 1u);
  const auto info = Inner<NetLog::ObjectInfo>(Replies(5)[0]);
  EXPECT_EQ(info.ins(), player->GetInstanceID());
  EXPECT_EQ(info.name(), "Player");
  ASSERT_EQ(info.coms_size(), 2);
  std::map<std::string, std::string> pose, probeValues;
  for (const auto& kv : info.coms(0).pps()) pose[kv.key()] = kv.value();
  // Properties and fields both: the names do not overlap.
  for (const auto& kv : info.coms(1).pps()) probeValues[kv.key()] = kv.value();
  for (const auto& kv : info.coms(1).fds()) probeValues[kv.key()] = kv.value();
  EXPECT_EQ(info.coms(0).typename_(), "engine.Transform");
  EXPECT_EQ(info.coms(0).assname(), "morvane.engine");
  EXPECT_EQ(pose["localPosition"], "(1.00, 2.00, 3.00)");
  EXPECT_EQ(pose["localRotation"], "(0.00000, 0.00000, 0.00000, 1.00000)");
  // References to other transforms must not be listed. Using count rather than the index operator
  // avoids adding the very keys being looked for.
  EXPECT_EQ(pose.count("parent") + pose.count("root"), 0u);
  EXPECT_EQ(info.coms(1).typename_(), "morvane.test.Probe");
  EXPECT_EQ(info.coms(1).assname(), "morvane.tests");
  EXPECT_EQ(probeValues["enabled"], "True");
  EXPECT_EQ(probeValues["speed"], "0.1");
  EXPECT_EQ(probeValues["mode"], "Slow");
}

TEST_F(SceneRequestsTest, MemberEditsSetWriteBackOrLogTheFailureLine) {
  using NetLog::ProtobufDataPro;
  // No type here has the prefix Game.X, yet the edit has to reach the Probe on Player.
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "speed", "2.5"));
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "mode", "Fast"));
  EXPECT_EQ(probe->mode, ProbeMode::Fast);
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "enabled", "false"));
  EXPECT_FALSE(probe->enabled());
  // The position is a value, so changing x on a copy is not enough: the whole vector has to be
  // written back through the transform for the next check to hold.
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "transform/position/x", "7"));
  EXPECT_FLOAT_EQ(player->transform()->position().x, 7);
  // Longer paths: value types inside value types, and through references to other objects.
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "area/center/y", "5"));
  // Here the write back passes two levels, the center into the area and the area into the probe,
  // while x and z keep their 0.
  EXPECT_EQ(probe->area.center, Vector3(0, 5, 0));
  auto* panel = player->transform()->Find("Panel")->gameObject();
  auto* other = panel->AddComponent<Probe>();
  probe->next = other;
  // The path crosses the handle, so the change lands on Panel's probe and next itself stays as it
  // was.
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "next/speed", "9"));
  EXPECT_FLOAT_EQ(other->speed, 9);
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "next/transform/localScale/z", "3"));
  EXPECT_EQ(panel->transform()->localScale(), Vector3(1, 1, 3));
  ProtobufDataPro::SetProperty(Edit("Game.X.Probe", "next/gameObject/name", "Renamed"));
  EXPECT_EQ(panel->name(), "Renamed");
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Error).empty());

  // Each pair must change nothing and log exactly one line. 1e39 is refused because the largest
  // float is about 3.4e38, and next/next/speed fails because it passes through Panel's probe,
  // whose own next was never set.
  const std::pair<const char*, const char*> refused[] = {
      {"mode", "Bogus"}, {"speed", "nan"}, {"speed", "1e39"}, {"nothing", "1"},
      {"transform/position/q", "1"}, {"transform/position/x", "inf"}, {"", "1"},
      // A read-only value cannot take its changed component back; an int has no members; a
      // reference is not parsed from text.
      {"transform/lossyScale/x", "2"}, {"transform/childCount/x", "1"}, {"next", "Panel"},
      {"area/center/x/y", "1"}, {"next/next/speed", "1"},
  };
  for (const auto& [key, value] : refused) {
    SCOPED_TRACE(key);
    // Cleared for each pair, so that the count of one belongs to this edit alone.
    engine::Log::Clear();
    ProtobufDataPro::SetProperty(Edit("Game.X.Probe", key, value));
    const auto errors = engine::Log::Messages(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The line repeats the object's name, then the type, key and value just as they were sent. For
    // the first pair it ends in Player->Game.X.Probe->mode:Bogus.
    EXPECT_EQ(errors[0], std::string("设置属性失败 Player->Game.X.Probe->") + key + ":" + value);
  }
  // A refused edit could log its line and still have written something, so the values set earlier
  // are checked again after the whole table.
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  EXPECT_EQ(probe->mode, ProbeMode::Fast);
  EXPECT_FLOAT_EQ(player->transform()->position().x, 7);
  EXPECT_EQ(player->transform()->lossyScale(), Vector3(1, 1, 1));
  EXPECT_EQ(probe->next.get(), other);
  // A component the object does not have: nothing, and no line.
  engine::Log::Clear();
  ProtobufDataPro::SetProperty(Edit("Game.X.Missing", "speed", "3"));
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Error).empty());
}

// Keeps an entry without a value (nullopt) apart from one whose value is an empty string. If a key
// is repeated, the last entry wins.
std::map<std::string, std::optional<std::string>> Entries(const google::protobuf::RepeatedPtrField<NetLog::KeyValue>& list) {
  std::map<std::string, std::optional<std::string>> out;
  for (const auto& kv : list) out[kv.key()] = kv.has_value() ? std::optional<std::string>(kv.value()) : std::nullopt;
  return out;
}

TEST_F(SceneRequestsTest, InfoListsFieldsAndExpandsReferencedObjectsTwoLevelsDeep) {
  // Player's probe -> Panel's -> a's -> b's: three levels of description, b by name only.
  auto* panel = player->transform()->Find("Panel");
  std::vector<Probe*> chain{probe};
  for (auto* t : {panel, panel->GetChild(0), panel->GetChild(1)}) chain.push_back(t->gameObject()->AddComponent<Probe>());
  // With four probes this links 0 to 1, 1 to 2 and 2 to 3; the last one keeps an empty next.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->next = chain[i + 1];
  // Differs from the default of 1, so the nested description can be recognised as that of Panel's
  // probe.
  chain[1]->speed = 4;

  auto info = NetLog::ObjectInfoHandle::LoadFromScene(player->GetInstanceID());
  ASSERT_TRUE(info);
  // Component 0 is the transform. This reference and those taken from it below point into the
  // message held by info, so they must not be used once info is assigned again; the later checks
  // start from info anew.
  const NetLog::ComInfo& com = info->coms(1);
  auto fields = Entries(com.fds());
  EXPECT_EQ(fields["next"], "Panel");
  EXPECT_EQ(Entries(com.pps())["tags"], "a\n\n\nb");
  ASSERT_EQ(com.subobjects_size(), 1);
  const NetLog::ComInfo& second = com.subobjects(0);
  EXPECT_EQ(second.key(), "next");
  EXPECT_EQ(second.typename_(), "morvane.test.Probe");
  EXPECT_EQ(Entries(second.fds())["speed"], "4");
  ASSERT_EQ(second.subobjects_size(), 1);
  const NetLog::ComInfo& third = second.subobjects(0);
  EXPECT_EQ(Entries(third.fds())["next"], "b");
  // The third level still names b as its next but does not open it, which is where the expansion
  // stops.
  EXPECT_EQ(third.subobjects_size(), 0);

  // A destroyed object gives no value; an array property that cannot be read is left out with
  // its line, and the rest of the description stands.
  engine::Object::DestroyImmediate(chain[1]);
  Probe::failTags = true;
  engine::Log::Clear();
  info = NetLog::ObjectInfoHandle::LoadFromScene(player->GetInstanceID());
  ASSERT_TRUE(info);
  fields = Entries(info->coms(1).fds());
  // The key has to be looked up before it is indexed: on a missing key, the index operator would
  // insert nullopt and the next check would pass for the wrong reason.
  ASSERT_TRUE(fields.count("next"));
  EXPECT_EQ(fields["next"], std::nullopt);
  EXPECT_EQ(info->coms(1).subobjects_size(), 0);
  EXPECT_EQ(Entries(info->coms(1).pps()).count("tags"), 0u);
  const auto errors = engine::Log::Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the line.
  EXPECT_EQ(errors[0].rfind("string[]:tags\n", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("tags unreadable"), std::string::npos);
}

TEST_F(SceneRequestsTest, AnUnregisteredBehaviourIsDescribedAsOne) {
  auto* go = GameObject::Create("Plain");
  go->AddComponent<Bare>()->setEnabled(false);
  auto info = NetLog::ObjectInfoHandle::LoadFromScene(go->GetInstanceID());
  ASSERT_TRUE(info);
  ASSERT_EQ(info->coms_size(), 2);
  EXPECT_EQ(info->coms(1).typename_(), "morvane.test.Bare");
  // No registry entry means no assembly name, yet the members that come from Behaviour, such as
  // enabled and name, must still be listed.
  EXPECT_FALSE(info->coms(1).has_assname());
  auto props = Entries(info->coms(1).pps());
  EXPECT_EQ(props["enabled"], "False");
  EXPECT_EQ(props["name"], "Plain");
}

TEST_F(SceneRequestsTest, CustomRendererMaterialIsDescribedAndEdited) {
  auto* shader = engine::Object::New<engine::Shader>("Test/Custom");
  shader->AddProperty({"_Tint", engine::ShaderPropertyType::Color});
  auto* mat = engine::Object::New<engine::Material>(shader);
  auto* custom = player->AddComponent<ZRender::CustomRender>();
  custom->material = mat;
  NetLog::SetObjectInfo edit;
  edit.set_ins(player->GetInstanceID());
  edit.set_key("_Tint");
  edit.set_value("RGBA(0,1,0,1)");
  // No component type is set on this edit; the object's id and the property name are enough to
  // find the material.
  NetLog::ProtobufDataPro::SetShader(edit);
  // Read from mat itself: the edit has to change the material that was assigned, not a copy of it.
  EXPECT_EQ(mat->GetColor("_Tint"), engine::Color(0, 1, 0, 1));
  auto info = NetLog::ObjectInfoHandle::LoadFromScene(player->GetInstanceID());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->shader().key(), "Test/Custom");
  ASSERT_EQ(info->shader().kvs_size(), 1);
  EXPECT_EQ(info->shader().kvs(0).value(), "RGBA(0.000, 1.000, 0.000, 1.000)");
}

TEST_F(SceneRequestsTest, MaterialEditsOverTheLinkSetColoursAndLeaveTextures) {
  auto* shader = engine::Object::New<engine::Shader>("Test/Lit");
  shader->AddProperty({"_Color", engine::ShaderPropertyType::Color});
  shader->AddProperty({"_MainTex", engine::ShaderPropertyType::Texture});
  shader->AddProperty({"_Glow", engine::ShaderPropertyType::Float});
  auto* mat = engine::Object::New<engine::Material>(shader);
  mat->SetFloat("_Glow", 0.5f);
  mat->SetColor("_Color", engine::Color(1, 1, 1, 1));
  auto* renderer = player->AddComponent<engine::MeshRenderer>();
  renderer->setSharedMaterial(mat);
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));
  const std::string ins = std::to_string(player->GetInstanceID());
  // The two edits that must be refused are sent before the good one. Once the colour has changed,
  // they have had their turn, and the checks on the texture and on _Glow mean something.
  ASSERT_TRUE(tool.SendLine("shader " + ins + " _MainTex RGBA(1,0,0,1)"));
  ASSERT_TRUE(tool.SendLine("shader " + ins + " _Glow inf"));
  ASSERT_TRUE(tool.SendLine("shader " + ins + " _Color RGBA(1,0,0,1)"));
  // Green starts at 1 and only the third edit brings it to 0, which makes it the sign that the
  // edit has arrived.
  ASSERT_TRUE(StepFramesUntil([&] { return renderer->material()->GetColor("_Color").g == 0; }));
  engine::Material* own = renderer->material();
  EXPECT_EQ(own->GetColor("_Color"), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(own->GetTexture("_MainTex"), nullptr);
  EXPECT_FLOAT_EQ(own->GetFloat("_Glow"), 0.5f);

  ASSERT_TRUE(tool.SendLine("info " + ins));
  ASSERT_TRUE(WaitReplies(5, 1));
  const auto info = Inner<NetLog::ObjectInfo>(Replies(5)[0]);
  EXPECT_EQ(info.shader().key(), "Test/Lit");
  // Entries follow the order in which the properties were added to the shader: colour, texture,
  // float. The texture entry gives its type but no value.
  ASSERT_EQ(info.shader().kvs_size(), 3);
  EXPECT_EQ(info.shader().kvs(0).type(), 0);
  EXPECT_EQ(info.shader().kvs(0).value(), "RGBA(1.000, 0.000, 0.000, 1.000)");
  EXPECT_EQ(info.shader().kvs(1).type(), 4);
  EXPECT_FALSE(info.shader().kvs(1).has_value());
  EXPECT_EQ(info.shader().kvs(2).value(), "0.5");

  ASSERT_TRUE(tool.SendLine("active " + ins + " 0"));
  ASSERT_TRUE(StepFramesUntil([&] { return !player->activeSelf(); }));
}

TEST_F(SceneRequestsTest, RelaysCarryRepliesAndLogsUntilATransitNamesNone) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));
  ASSERT_TRUE(tool.SendLine("relay 127.0.0.1:7777"));
  ASSERT_TRUE(tool.SendLine("tree"));
  ASSERT_TRUE(WaitReplies(4, 1));
  // The first number of the address sits in the highest byte: 127 is 0x7F and the final 1 is the
  // lowest byte, which gives 0x7F000001.
  EXPECT_EQ(static_cast<uint32_t>(Replies(4)[0].ip()), 0x7F000001u);
  EXPECT_EQ(Replies(4)[0].port(), 7777u);
  // A line at info level reaches the tool only while a relay is in force.
  engine::Log::Info("relayed info");
  ASSERT_TRUE(WaitMessages([](const tools::ToolMessage& m) {
    auto line = tools::DebugTool::Describe(m);
    return line && *line == "log log relayed info";
  }));

  // A transit naming no relay source: errors only again.
  tool.SetRelay(0, 0);
  DataSet::IpTransit none;
  none.set_cmd(4);
  none.set_cmdtype(130);
  none.set_datatype(8);
  ASSERT_TRUE(tool.SendMessage(8, 128, 2, Wire(none)));
  // The reply from the relayed request still counts, so the new one is the second, at index 1.
  ASSERT_TRUE(WaitReplies(4, 2));
  EXPECT_EQ(Replies(4)[1].ip(), 0);
  EXPECT_EQ(NetLog::DebugDataProc::RIP(), 0);
}

TEST_F(SceneRequestsTest, UndecodableAndTooDeepRequestsAreLoggedAndTheNextIsServed) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));
  engine::Log::Clear();
  // 0x08 announces field 1 as a varint, and the top bit of 0x80 promises another byte that never
  // comes.
  ASSERT_TRUE(tool.SendMessage(8, 130, 5, {0x08, 0x80}));  // cut inside a varint
  ASSERT_TRUE(StepFramesUntil([] { return !engine::Log::Messages(engine::LogType::Error).empty(); }));
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error).size(), 1u);

  // Builds a tree request wrapped until it is the given number of transits deep. The request is a
  // transit too and counts as level 1, so nested(9) has eight wrappers around it and nested(8) has
  // seven.
  auto nested = [](int levels) {
    DataSet::IpTransit t;
    t.set_cmd(4);
    t.set_cmdtype(130);
    t.set_datatype(8);
    std::string wire = t.SerializeAsString();
    for (int i = 1; i < levels; ++i) {
      DataSet::IpTransit outer;
      outer.set_cmd(2);
      outer.set_cmdtype(128);
      outer.set_datatype(8);
      outer.set_data(wire);
      wire = outer.SerializeAsString();
    }
    return std::vector<uint8_t>(wire.begin(), wire.end());
  };
  engine::Log::Clear();
  ASSERT_TRUE(tool.SendMessage(8, 128, 2, nested(9)));
  ASSERT_TRUE(StepFramesUntil([] { return engine::Log::Contains("nested deeper than 8"); }));
  // One level less is exactly at the limit and has to be served. The single reply counted below
  // also shows that the deeper request produced none.
  ASSERT_TRUE(tool.SendMessage(8, 128, 2, nested(8)));
  ASSERT_TRUE(WaitReplies(4, 1));
  EXPECT_EQ(Replies(4).size(), 1u);
  ASSERT_TRUE(tool.SendLine("info " + std::to_string(player->GetInstanceID())));
  EXPECT_TRUE(WaitReplies(5, 1));
}

}  // namespace
}  // namespace morvane::test
