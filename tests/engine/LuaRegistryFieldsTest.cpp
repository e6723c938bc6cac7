// Registered fields reach scripts from the type registry alone: the class binding adds methods
// only, and reads, writes, bases, references and refusals all follow the registry description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/ContentTypes.h"
#include "engine/lua/LuaState.h"

using namespace engine;
using namespace engine::lua;

namespace {

// Serves as the base type: its fields are registered for Unit alone, so a script that reads them
// on an Archer has to go through the base.
class Unit : public Behaviour {
 public:
  int level = 1;
  std::string title = "none";
  int Promote() { return ++level; }
};

// Carries fields that convert in different ways: number, flag, list, vector and reference. secret
// is registered like the others but covered by a member of the class binding.
class Archer : public Unit {
 public:
  float range = 2.5f;
  bool mounted = false;
  std::vector<int> arrows{3, 4};
  Vector3 aim{1, 2, 3};
  Handle<GameObject> target;
  std::string secret = "kept";
};

class LuaRegistryFields : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Log::Reset();
    // Registrations outlast a test, so old ones go before new ones are added. Unit is registered
    // ahead of Archer, which names it as its base.
    TypeRegistry::Reset();
    TypeBuilder<Unit>("Unit").Field("level", &Unit::level).Field("title", &Unit::title);
    // arrowCount has a getter and no setter, which makes it read-only to scripts.
    TypeBuilder<Archer, Unit>("Archer", "Unit")
        .Field("range", &Archer::range)
        .Field("mounted", &Archer::mounted)
        .Field("arrows", &Archer::arrows)
        .Field("aim", &Archer::aim)
        .Field("target", &Archer::target, "GameObject")
        .Property("arrowCount", "int", [](const Archer& a) { return static_cast<int>(a.arrows.size()); })
        .Field("secret", &Archer::secret);
    state.Class<Object>("Object");
    state.Class<GameObject, Object>("GameObject");
    state.Class<Component, Object>("Component");
    state.Class<Behaviour, Component>("Behaviour");
    state.Class<Unit, Behaviour>("Unit").Method("Promote", &Unit::Promote);
    // A script-only name over a registered one: the binding's own member wins.
    state.Class<Archer, Unit>("Archer").ReadOnly("secret", [](Archer&) { return std::string("hidden"); });
    go = GameObject::Create("hero");
    archer = go->AddComponent<Archer>();
    state.SetGlobal("archer", archer);
    state.SetGlobal("hero", go);
  }
  void TearDown() override {
    Player::Reset();
    Log::Reset();
    TypeRegistry::Reset();
  }
  void Run(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  std::string ErrorOf(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      return e.what();
    }
    // No error gives an empty text, in which the searched message is not found, so the caller's
    // check fails.
    return "";
  }

  LuaState state;
  // Plain pointers that own nothing; once a test destroys the game object, neither of them may be
  // used.
  GameObject* go = nullptr;
  Archer* archer = nullptr;
};

TEST_F(LuaRegistryFields, ScriptsReadAndWriteRegisteredFieldsOfTheClassAndItsBases) {
  archer->target = Handle<GameObject>(go);
  // math.type separates an integer from a float, which == alone would not. Promote raises level to
  // 2 before the assignment cuts 7.9 down to 7, and the number 12 is stored as the text "12".
  Run(R"(
    assert(archer.level == 1 and math.type(archer.level) == "integer")
    assert(archer.title == "none")
    assert(math.abs(archer.range - 2.5) < 1e-6)
    assert(archer.mounted == false)
    assert(#archer.arrows == 2 and archer.arrows[2] == 4)
    assert(archer.aim.x == 1 and archer.aim.z == 3)
    assert(archer.target == hero)
    assert(archer.arrowCount == 2)
    assert(archer.secret == "hidden")
    assert(archer:Promote() == 2)
    archer.level = 7.9          -- integer fields truncate, as bound setters do
    archer.title = 12           -- string fields take numbers
    archer.range = 10
    archer.mounted = true
    archer.arrows = {9, 8, 7}
    archer.aim = {x = 4, y = 5, z = 6}
    archer.target = nil
  )");
  EXPECT_EQ(archer->level, 7);
  EXPECT_EQ(archer->title, "12");
  EXPECT_FLOAT_EQ(archer->range, 10.0f);
  EXPECT_TRUE(archer->mounted);
  EXPECT_EQ(archer->arrows, (std::vector<int>{9, 8, 7}));
  EXPECT_FLOAT_EQ(archer->aim.y, 5.0f);
  EXPECT_FALSE(archer->target);
  Run("archer.target = hero");
  EXPECT_EQ(archer->target.get(), go);
  // The script read "hidden" from the binding, while the C++ field kept its own value.
  EXPECT_EQ(archer->secret, "kept");
}

TEST_F(LuaRegistryFields, BadValuesAndReadOnlyFieldsRaiseAndLeaveTheFieldAlone) {
  struct Case {
    const char* chunk;
    const char* message;
  };
  // 2^40 does not fit an int. The list is bad only at its second element, so together with the
  // check on arrows below it shows that a half-converted list never replaces the field.
  const Case cases[] = {
      {"archer.level = 'high'", "Archer.level"},
      {"archer.level = 2^40", "Archer.level"},
      {"archer.arrows = {1, 'x'}", "Archer.arrows"},
      {"archer.mounted = 3", "Archer.mounted"},
      {"archer.arrowCount = 4", "read-only"},
      {"archer.secret = 'x'", "read-only"},
      {"archer.target = print", "Archer.target"},
      {"archer.nothing = 1", "no member 'nothing'"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.chunk);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.chunk << " -> " << error;
  }
  EXPECT_EQ(archer->level, 1);
  EXPECT_EQ(archer->arrows, (std::vector<int>{3, 4}));
  EXPECT_FALSE(archer->mounted);
  // Reading an unknown name gives nil, although writing it raises.
  Run("assert(archer.nothing == nil)");
}

TEST_F(LuaRegistryFields, DestroyedObjectsAndVanishedReferencesReadSafely) {
  GameObject* other = GameObject::Create("other");
  archer->target = Handle<GameObject>(other);
  Object::DestroyImmediate(other);
  Run("assert(archer.target == nil)");
  // Destroying the game object takes its Archer with it. The script value archer remains, and
  // using it raises, whereas the vanished target above simply read as nil.
  Object::DestroyImmediate(go);
  EXPECT_NE(ErrorOf("return archer.level").find("destroyed"), std::string::npos);
  EXPECT_NE(ErrorOf("archer.level = 3").find("destroyed"), std::string::npos);
}

TEST_F(LuaRegistryFields, ARegistrationMadeAfterBindingIsSeenByScripts) {
  struct Late : Behaviour {
    int hp = 5;
  };
  state.Class<Late, Behaviour>("Late");
  auto* late = go->AddComponent<Late>();
  state.SetGlobal("late", late);
  // hp is not registered yet and reads as nil. The same object finds it right after the
  // registration, so neither a field list nor this miss may be fixed at the time the class is
  // bound.
  Run("assert(late.hp == nil)");
  TypeBuilder<Late>("Late").Field("hp", &Late::hp);
  Run("assert(late.hp == 5); late.hp = 6");
  EXPECT_EQ(late->hp, 6);
}

TEST_F(LuaRegistryFields, EngineTexturesShowTheirRegisteredFieldsReadOnly) {
  // A state of its own, so the content types are opened without the fixture's bindings in it.
  LuaState content;
  OpenContentTypes(content);  // registers the texture types again after the fixture's reset
  auto* tex = Object::New<Texture2D>(8, 4);
  tex->setReadable(false);
  content.SetGlobal("tex", tex);
  content.Run("assert(tex.width == 8 and tex.height == 4 and tex.isReadable == false)");
  try {
    content.Run("tex.width = 2");
    ADD_FAILURE() << "width was writable";
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("'width' of engine.Texture2D is read-only"), std::string::npos) << e.what();
  }
  EXPECT_EQ(tex->width(), 8);
}

}  // namespace
