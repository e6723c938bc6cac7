/*
 * Exercises the registry that lets code list, read and write C++ members by type and field name,
 * with JSON as the value form. The fixture clears the registry and the log, both shared by the
 * whole process, then registers Shape and Cube before each test and clears again afterwards. Two
 * parameterised suites send good and bad values through Set and Get. The other tests cover base
 * lookup, offset bases, replaced registrations, concurrent readers, factories and reflection data.
 * The last test needs no registry and pins the JSON layout of the math types.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/content/RegistryTypes.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/MathJson.h"

namespace {

using engine::TypeBuilder;
using engine::TypeRegistry;
using json = nlohmann::json;

// The gap before 7 matters: the round trip of 7 works only if the number itself is stored, not a
// position in the list of enumerators.
enum class Mode : int { Off = 0, On = 1, Auto = 7 };

struct Shape {
  std::string name = "shape";
  float speed = 1.0f;
  bool visible = true;
};

// Has a member for each field type name the tests expect, from int and byte to int[], on top of
// the three fields inherited from Shape.
struct Cube : Shape {
  int count = 0;
  std::uint8_t level = 0;
  std::int64_t big = 0;
  engine::Vector3 position;
  engine::Quaternion rotation = engine::Quaternion::identity;
  engine::Color32 tint;
  engine::Matrix4x4 matrix = engine::Matrix4x4::identity;
  std::vector<int> ids;
  Mode mode = Mode::Off;
  float legacy = 0.0f;
};

// A base class that does not start at the object's address.
struct Padding {
  double a = 0, b = 0;
  virtual ~Padding() = default;
};
struct Tagged {
  std::string tag = "none";
};
// Padding comes first and has a virtual destructor and two doubles, so Tagged starts at a non-zero
// offset: typically 8 + 16 = 24 bytes on a 64-bit platform.
struct Mixed : Padding, Tagged {
  int extra = 5;
};

// Safe to call repeatedly, which the race test relies on, because a name registered again replaces
// its entry. A modifier applies to the field added just before it, so Obsolete marks "legacy" and
// nothing else. "doubled" has a getter but no setter, which makes it read-only. Mode passes its
// type name by hand, while the other fields leave theirs to the builder.
void RegisterShapes() {
  TypeBuilder<Shape>("Shape").Field("name", &Shape::name).Field("speed", &Shape::speed).Field("visible", &Shape::visible);
  TypeBuilder<Cube, Shape>("Cube", "Shape")
      .Field("count", &Cube::count)
      .Field("level", &Cube::level)
      .Field("big", &Cube::big)
      .Field("position", &Cube::position)
      .Field("rotation", &Cube::rotation)
      .Field("tint", &Cube::tint)
      .Field("matrix", &Cube::matrix)
      .Field("ids", &Cube::ids)
      .Field("mode", &Cube::mode, "Mode")
      .Field("legacy", &Cube::legacy)
      .Obsolete()
      .Property("doubled", "int", [](const Cube& c) { return json(c.count * 2); })
      .DefaultFactory();
}

class TypeRegistryTest : public ::testing::Test {
 protected:
  // Clearing here as well as in TearDown keeps names and log entries of earlier tests out of the
  // exact name lists and error counts checked below.
  void SetUp() override {
    TypeRegistry::Reset();
    engine::Log::Reset();
    RegisterShapes();
  }
  void TearDown() override {
    TypeRegistry::Reset();
    engine::Log::Reset();
  }
};

std::vector<std::string> Names(const std::vector<const engine::FieldInfo*>& fields) {
  std::vector<std::string> names;
  for (const auto* f : fields) names.push_back(f->name);
  return names;
}

TEST_F(TypeRegistryTest, AllFieldsListsBaseFieldsFirst) {
  // Inherited fields lead, then Cube's own in the order they were registered. The property
  // "doubled" is listed like a field.
  EXPECT_EQ(Names(TypeRegistry::AllFields("Cube")),
            (std::vector<std::string>{"name", "speed", "visible", "count", "level", "big", "position", "rotation", "tint",
                                      "matrix", "ids", "mode", "legacy", "doubled"}));
  EXPECT_EQ(Names(TypeRegistry::AllFields("Shape")), (std::vector<std::string>{"name", "speed", "visible"}));
  EXPECT_TRUE(TypeRegistry::AllFields("Nothing").empty());

  const engine::FieldInfo* legacy = TypeRegistry::FindField("Cube", "legacy");
  ASSERT_NE(legacy, nullptr);
  EXPECT_TRUE(legacy->obsolete);
  EXPECT_EQ(legacy->owner, "Cube");
  // A field found through the derived type still names the declaring type as owner. Callers need
  // that to know which sub-object its accessors expect.
  const engine::FieldInfo* speed = TypeRegistry::FindField("Cube", "speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_FALSE(speed->obsolete);
  EXPECT_EQ(speed->owner, "Shape");

  struct Expect {
    const char* field;
    const char* type;
  };
  // Type names follow the C++ member type: uint8_t gives "byte", int64_t gives "long" and
  // vector<int> gives "int[]". "Mode" is the name handed over at registration.
  for (const Expect& e : {Expect{"name", "string"}, Expect{"speed", "float"}, Expect{"visible", "bool"},
                          Expect{"count", "int"}, Expect{"level", "byte"}, Expect{"big", "long"},
                          Expect{"position", "Vector3"}, Expect{"rotation", "Quaternion"}, Expect{"tint", "Color32"},
                          Expect{"matrix", "Matrix4x4"}, Expect{"ids", "int[]"}, Expect{"mode", "Mode"}}) {
    // Stops the test on a missing field, since the next line dereferences the same lookup.
    ASSERT_NE(TypeRegistry::FindField("Cube", e.field), nullptr) << e.field;
    EXPECT_EQ(TypeRegistry::FindField("Cube", e.field)->type, e.type) << e.field;
  }
}

TEST_F(TypeRegistryTest, IsAFollowsRegisteredBases) {
  // The same C++ class under a second name, which makes a chain of two steps: SmallCube, Cube,
  // Shape.
  TypeBuilder<Cube>("SmallCube", "Cube");
  struct Case {
    const char* type;
    const char* base;
    bool result;
  };
  // A registered type is also its own base, but an unregistered name is not even that: "Nothing"
  // is not a "Nothing". The relation never runs from base to derived.
  for (const Case& c : {Case{"Cube", "Shape", true}, Case{"SmallCube", "Shape", true}, Case{"Cube", "Cube", true},
                        Case{"Shape", "Cube", false}, Case{"Cube", "SmallCube", false}, Case{"Cube", "Nothing", false},
                        Case{"Nothing", "Nothing", false}, Case{"Cube", "", false}}) {
    EXPECT_EQ(TypeRegistry::IsA(c.type, c.base), c.result) << c.type << " is a " << c.base;
  }
}

struct RoundTripCase {
  const char* field;
  json value;
};

class FieldRoundTrip : public TypeRegistryTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Set converts JSON to the member and Get converts it back. The comparison is numeric, so an
// integer -2 written to a float member equals the -2.0 that is read.
TEST_P(FieldRoundTrip, SetThenGetGivesTheValueBack) {
  const RoundTripCase& c = GetParam();
  Cube cube;
  std::string error;
  ASSERT_TRUE(TypeRegistry::Set(&cube, "Cube", c.field, c.value, &error)) << error;
  auto back = TypeRegistry::Get(&cube, "Cube", c.field, &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(*back, c.value);
  // The value survives the binary form bundles use.
  auto cbor = json::to_cbor(*back);
  // A second Set with the decoded CBOR value shows that the setter accepts numbers and arrays as
  // the binary reader delivers them.
  ASSERT_TRUE(TypeRegistry::Set(&cube, "Cube", c.field, json::from_cbor(cbor), &error)) << error;
  EXPECT_EQ(*TypeRegistry::Get(&cube, "Cube", c.field), c.value);
}

// The fractions are exact in binary, so a float member returns them unchanged. 255 is the top of
// the byte range, and 9000000000000 needs more than 32 bits. The rotation has a squared length of
// 0.25 + 0.5625 = 0.8125, so the case would fail if Set normalised quaternions.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldRoundTrip,
    ::testing::Values(RoundTripCase{"name", "crate"}, RoundTripCase{"speed", 2.5}, RoundTripCase{"visible", false},
                      RoundTripCase{"count", -42}, RoundTripCase{"level", 255},
                      RoundTripCase{"big", 9000000000000LL}, RoundTripCase{"position", json::array({1.5, -2, 3})},
                      RoundTripCase{"rotation", json::array({0, 0.5, 0, 0.75})},
                      RoundTripCase{"tint", json::array({255, 128, 0, 64})},
                      RoundTripCase{"matrix", json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
                      RoundTripCase{"ids", json::array({3, 1, 2})}, RoundTripCase{"ids", json::array()},
                      RoundTripCase{"mode", 7}, RoundTripCase{"legacy", 0.25}));

TEST_F(TypeRegistryTest, SetReachesTheObjectAndGetReadsIt) {
  Cube cube;
  ASSERT_TRUE(TypeRegistry::Set(&cube, "Cube", "position", json::array({1, 2, 3})));
  // An integer is accepted for a float member, although a fraction is refused for an integer
  // member.
  ASSERT_TRUE(TypeRegistry::Set(&cube, "Cube", "speed", 4));
  ASSERT_TRUE(TypeRegistry::Set(&cube, "Cube", "mode", 1));
  ASSERT_TRUE(TypeRegistry::Set(&cube, "Cube", "matrix", json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})));
  EXPECT_EQ(cube.position, engine::Vector3(1, 2, 3));
  EXPECT_EQ(cube.speed, 4.0f);
  EXPECT_EQ(cube.mode, Mode::On);
  // Element 1 of the array is 2 and lands in row 1, column 0. Element 4 is 5 and starts the second
  // column, in m01.
  EXPECT_EQ(cube.matrix.m10, 2.0f);  // stored column by column
  EXPECT_EQ(cube.matrix.m01, 5.0f);
  // The member is changed directly, so the property must be computed at the time of the read: 21 *
  // 2 = 42.
  cube.count = 21;
  EXPECT_EQ(*TypeRegistry::Get(&cube, "Cube", "doubled"), 42);
  // The accessors of one field, called directly, work on an object of the declaring type.
  const engine::FieldInfo* name = TypeRegistry::FindField("Cube", "name");
  name->set(TypeRegistry::Upcast(&cube, "Cube", name->owner), "direct");
  EXPECT_EQ(cube.name, "direct");
}

struct BadValueCase {
  const char* field;
  json value;
};

class FieldRejects : public TypeRegistryTest, public ::testing::WithParamInterface<BadValueCase> {};

// A refused value must leave both an error text and the old value. The field is therefore read
// before and after the failed Set, and the two results are compared.
TEST_P(FieldRejects, BadValueFailsAndLeavesTheObjectAlone) {
  const BadValueCase& c = GetParam();
  Cube cube;
  // A non-empty list makes a partial write visible: if [1, "two", 3] were stored up to its bad
  // element, the field would no longer read [9].
  cube.ids = {9};
  json before = *TypeRegistry::Get(&cube, "Cube", c.field);
  std::string error;
  EXPECT_FALSE(TypeRegistry::Set(&cube, "Cube", c.field, c.value, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(*TypeRegistry::Get(&cube, "Cube", c.field), before);
}

// Nothing is rounded, wrapped or parsed from text. 3000000000 is above the int limit of
// 2147483647, 256 and -1 fall just outside a byte, 1e30 is beyond 64 bits, and 1e300 is a finite
// double that a float cannot hold. A bool takes neither "yes" nor 2. Arrays need the exact length
// and numeric elements.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldRejects,
    ::testing::Values(BadValueCase{"count", "12"}, BadValueCase{"count", 1.5}, BadValueCase{"count", 3000000000LL},
                      BadValueCase{"count", json()}, BadValueCase{"level", 256}, BadValueCase{"level", -1},
                      BadValueCase{"big", 1e30}, BadValueCase{"speed", "fast"}, BadValueCase{"speed", 1e300},
                      BadValueCase{"visible", "yes"}, BadValueCase{"visible", 2}, BadValueCase{"name", 5},
                      BadValueCase{"position", json::array({1, 2})},
                      BadValueCase{"position", json::array({1, 2, "3"})}, BadValueCase{"position", 1},
                      BadValueCase{"tint", json::array({0, 0, 0, 300})},
                      BadValueCase{"matrix", json::array({1, 2, 3})},
                      BadValueCase{"ids", json::array({1, "two", 3})}, BadValueCase{"ids", json::object()},
                      BadValueCase{"doubled", 4}));  // read-only

TEST_F(TypeRegistryTest, UnknownTypesFieldsAndObjectsFail) {
  Cube cube;
  std::string error;
  // The error text names the part that was not found: first the type, then the field.
  EXPECT_FALSE(TypeRegistry::Set(&cube, "Nothing", "count", 1, &error));
  EXPECT_NE(error.find("Nothing"), std::string::npos);
  EXPECT_FALSE(TypeRegistry::Set(&cube, "Cube", "missing", 1, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_FALSE(TypeRegistry::Get(&cube, "Shape", "count").has_value());  // a derived field is not the base's
  // A null object is refused before any member is touched. The error argument may be left out, as
  // here.
  EXPECT_FALSE(TypeRegistry::Get(nullptr, "Cube", "count").has_value());
  EXPECT_FALSE(TypeRegistry::Set(nullptr, "Cube", "count", 1));
  // Upcast goes from derived to base only; asking for the opposite direction gives null.
  EXPECT_EQ(TypeRegistry::Upcast(&cube, "Shape", "Cube"), nullptr);
}

TEST_F(TypeRegistryTest, BaseFieldsOfAnOffsetBaseReachTheRightSubObject) {
  TypeBuilder<Tagged>("Tagged").Field("tag", &Tagged::tag);
  TypeBuilder<Mixed, Tagged>("Mixed", "Tagged").Field("extra", &Mixed::extra);
  Mixed m;
  // Confirms the premise. If Tagged sat at offset 0, the checks below would pass even without a
  // pointer adjustment.
  ASSERT_NE(static_cast<void*>(static_cast<Tagged*>(&m)), static_cast<void*>(&m));
  EXPECT_EQ(*TypeRegistry::Get(&m, "Mixed", "tag"), "none");
  ASSERT_TRUE(TypeRegistry::Set(&m, "Mixed", "tag", "player"));
  EXPECT_EQ(m.tag, "player");
  // A write at the unadjusted address would run over the start of the object, where Padding and
  // its doubles live.
  EXPECT_EQ(m.a, 0.0);
  EXPECT_EQ(TypeRegistry::Upcast(&m, "Mixed", "Tagged"), static_cast<Tagged*>(&m));
}

TEST_F(TypeRegistryTest, ReRegisteringReplacesAndOldPointersStayValid) {
  const engine::TypeInfo* old = TypeRegistry::Find("Shape");
  ASSERT_NE(old, nullptr);
  const engine::FieldInfo* oldSpeed = TypeRegistry::FindField("Shape", "speed");
  // Replaces the entry instead of merging into it, so Shape drops from three fields to one.
  TypeBuilder<Shape>("Shape").Field("speed", &Shape::speed).Obsolete();
  const engine::TypeInfo* now = TypeRegistry::Find("Shape");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->fields.size(), 1u);
  EXPECT_TRUE(now->fields[0].obsolete);
  // Cube was not registered again, yet its list now starts with "speed" instead of "name". The
  // base is looked up by name at the time of the call, not copied into the derived type.
  EXPECT_EQ(Names(TypeRegistry::AllFields("Cube")).front(), "speed");
  // Earlier lookups still read.
  EXPECT_EQ(old->fields.size(), 3u);
  Shape s;
  s.speed = 3;
  EXPECT_EQ(oldSpeed->get(&s), 3.0);
  // Shape was registered first and twice, yet it appears once and after Cube, so the list does not
  // follow registration order.
  EXPECT_EQ(TypeRegistry::Names(), (std::vector<std::string>{"Cube", "Shape"}));
}

TEST_F(TypeRegistryTest, AClassFindsTheFirstNameThatStillDescribesIt) {
  // Two names now describe one C++ class, and the earlier one wins the lookup by class.
  TypeBuilder<Cube>("SmallCube", "Cube");
  ASSERT_NE(TypeRegistry::FindByCppType(typeid(Cube)), nullptr);
  EXPECT_EQ(TypeRegistry::FindByCppType(typeid(Cube))->name, "Cube");
  // "Cube" now describes another class: the class falls back to its other name.
  TypeBuilder<Tagged>("Cube").Field("tag", &Tagged::tag);
  ASSERT_NE(TypeRegistry::FindByCppType(typeid(Cube)), nullptr);
  EXPECT_EQ(TypeRegistry::FindByCppType(typeid(Cube))->name, "SmallCube");
  EXPECT_EQ(TypeRegistry::FindByCppType(typeid(Tagged))->name, "Cube");
  EXPECT_EQ(TypeRegistry::FindByCppType(typeid(Mixed)), nullptr);
  // Reset must clear the lookup by class along with the names, or it would still lead to removed
  // entries.
  TypeRegistry::Reset();
  EXPECT_EQ(TypeRegistry::FindByCppType(typeid(Cube)), nullptr);
}

TEST_F(TypeRegistryTest, FactoryCreatesAndDestroys) {
  const engine::TypeInfo* cube = TypeRegistry::Find("Cube");
  ASSERT_TRUE(cube->create);
  // The caller owns the object behind this untyped pointer and must give it back through destroy
  // of the same type entry, which knows the real class.
  void* made = cube->create();
  EXPECT_EQ(*TypeRegistry::Get(made, "Cube", "speed"), 1.0);
  cube->destroy(made);
  // Shape was registered without DefaultFactory, so its create is empty. Test it before calling.
  EXPECT_FALSE(TypeRegistry::Find("Shape")->create);
}

TEST_F(TypeRegistryTest, BadRegistrationsAreRefusedAndCyclesEnd) {
  // A type that names itself as base is refused outright, with one logged error and no entry.
  TypeBuilder<Shape>("Loop", "Loop");
  EXPECT_EQ(TypeRegistry::Find("Loop"), nullptr);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);

  // The base B does not exist yet, and that is accepted. The longer cycle A, B, A therefore gets
  // in, and the lookups have to end it: the walk from A takes B's field, then A's, and stops on
  // meeting A again.
  TypeBuilder<Shape>("A", "B").Field("a", &Shape::speed);
  TypeBuilder<Shape>("B", "A").Field("b", &Shape::speed);
  EXPECT_EQ(Names(TypeRegistry::AllFields("A")), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(TypeRegistry::IsA("A", "B"));
  // A base that is not in the cycle is the case that would loop forever without a stop.
  EXPECT_FALSE(TypeRegistry::IsA("A", "C"));
}

// Readers must never see a moment in which a type is absent or half built. The registration is
// repeated with the same content, so the right answers stay constant while the entries are
// swapped. Each reader has its own Cube, which leaves the registry as the shared state under test.
TEST_F(TypeRegistryTest, ReadsRaceWithReRegistration) {
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      Cube cube;
      cube.count = 3;
      while (!stop.load()) {
        auto value = TypeRegistry::Get(&cube, "Cube", "count");
        if (!value || *value != 3) failures.fetch_add(1);
        if (TypeRegistry::AllFields("Cube").empty() || !TypeRegistry::IsA("Cube", "Shape")) failures.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 200; ++i) RegisterShapes();
  // Stop first, then join, then read the count. Joining also keeps the readers from running into
  // the fixture's Reset.
  stop.store(true);
  for (auto& r : readers) r.join();
  EXPECT_EQ(failures.load(), 0);
}

struct Holder : engine::Object {
  engine::Handle<engine::Object> target;
  std::vector<engine::Handle<engine::Object>> targets;
};

TEST_F(TypeRegistryTest, ReflectionKnowsModulesFullNamesAndMemberKinds) {
  const engine::TypeInfo* cube = TypeRegistry::Find("Cube");
  ASSERT_NE(cube, nullptr);
  // Registered from a test file of an anonymous namespace: the module is the top folder.
  EXPECT_EQ(cube->module, "tests");
  EXPECT_EQ(cube->FullName(), "Cube");
  EXPECT_FALSE(cube->engineObject);
  EXPECT_EQ(TypeRegistry::FindInModule("tests", "Cube"), cube);
  EXPECT_EQ(TypeRegistry::FindInModule("engine", "Cube"), nullptr);
  EXPECT_TRUE(TypeRegistry::HasModule("tests"));
  EXPECT_FALSE(TypeRegistry::HasModule("nowhere"));
  EXPECT_EQ(TypeRegistry::ModuleFullName("tests"), "morvane.tests");

  const engine::FieldInfo* count = TypeRegistry::FindField("Cube", "count");
  const engine::FieldInfo* doubled = TypeRegistry::FindField("Cube", "doubled");
  const engine::FieldInfo* ids = TypeRegistry::FindField("Cube", "ids");
  ASSERT_TRUE(count && doubled && ids);
  EXPECT_EQ(count->kind, engine::FieldInfo::Kind::Field);
  EXPECT_TRUE(count->CanRead() && count->CanWrite());
  EXPECT_EQ(doubled->kind, engine::FieldInfo::Kind::Property);
  EXPECT_TRUE(doubled->CanRead());
  EXPECT_FALSE(doubled->CanWrite());
  EXPECT_TRUE(ids->isArray);
  // The engineObject flag of an array field speaks for its elements, so int[] does not have it
  // while "targets" below does.
  EXPECT_FALSE(count->isArray || ids->engineObject);

  // Handle fields pass the type name they refer to, with "[]" for a list. FullName sets a name of
  // its own but leaves the module alone: the type is still found in "tests" under "game.Holder".
  TypeBuilder<Holder, engine::Object>("Holder")
      .Field("target", &Holder::target, "Object")
      .Field("targets", &Holder::targets, "Object[]")
      .FullName("game.Holder");
  const engine::TypeInfo* holder = TypeRegistry::Find("Holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->engineObject);
  EXPECT_EQ(TypeRegistry::FindByAnyName("game.Holder"), holder);
  EXPECT_EQ(TypeRegistry::FindInModule("tests", "game.Holder"), holder);
  EXPECT_TRUE(TypeRegistry::FindField("Holder", "target")->engineObject);
  EXPECT_TRUE(TypeRegistry::FindField("Holder", "targets")->engineObject);
  // The array suffix is ignored, and GameObject counts although this test does not register it.
  // Cube is registered but does not derive from engine::Object, so it fails.
  EXPECT_TRUE(TypeRegistry::IsObjectType("Holder[]"));
  EXPECT_TRUE(TypeRegistry::IsObjectType("GameObject"));
  EXPECT_FALSE(TypeRegistry::IsObjectType("Cube"));
  EXPECT_FALSE(TypeRegistry::IsObjectType("float"));
}

TEST_F(TypeRegistryTest, ValueTypesDescribeTheMembersOfTheirJsonForms) {
  // The fixture registers just Shape and Cube, so the math types must be added before they can be
  // looked up.
  TypeRegistry::RegisterValueTypes();
  // For value types the object handed to Get and Set is the JSON value itself, not the C++ struct.
  json bounds = json(engine::Bounds(engine::Vector3(1, 2, 3), engine::Vector3(2, 2, 2)));
  auto center = TypeRegistry::Get(&bounds, "Bounds", "center");
  ASSERT_TRUE(center);
  // Get returns a separate value, so changing y inside it does not reach the bounds until the
  // whole centre is written back: (1, 2, 3) becomes (1, 9, 3).
  ASSERT_TRUE(TypeRegistry::Set(&*center, "Vector3", "y", json(9)));
  ASSERT_TRUE(TypeRegistry::Set(&bounds, "Bounds", "center", *center));
  EXPECT_EQ(bounds.get<engine::Bounds>().center, engine::Vector3(1, 9, 3));
  json tint = json(engine::Color32(1, 2, 3, 4));
  EXPECT_FALSE(TypeRegistry::Set(&tint, "Color32", "g", json(300)));  // a byte cannot hold it
  EXPECT_EQ(tint, json(engine::Color32(1, 2, 3, 4)));
  EXPECT_TRUE(TypeRegistry::Find("Quaternion")->valueType);
  EXPECT_EQ(TypeRegistry::FindField("Quaternion", "w")->type, "float");
}

TEST(MathJson, ShapesAndOrder) {
  json m = engine::Matrix4x4::TRS({7, 8, 9}, engine::Quaternion::identity, engine::Vector3::one);
  ASSERT_EQ(m.size(), 16u);
  EXPECT_EQ(m[12], 7.0);  // storage order: the translation column comes last
  EXPECT_EQ(m[15], 1.0);
  // Bounds are built from centre and size but written as centre and half size: (2, 4, 6) becomes
  // the trailing 1, 2, 3.
  EXPECT_EQ(json(engine::Bounds({1, 2, 3}, {2, 4, 6})), json::array({1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(json(engine::Color32(1, 2, 3, 4)), json::array({1, 2, 3, 4}));
  EXPECT_EQ(json(engine::Rect(1, 2, 3, 4)).get<engine::Rect>(), engine::Rect(1, 2, 3, 4));
  EXPECT_EQ(json(engine::Plane(engine::Vector3::up, 2.0f)).get<engine::Plane>().distance, 2.0f);
  EXPECT_EQ(json::array({1, -2}).get<engine::Vector2Int>(), engine::Vector2Int(1, -2));
  // Integer vectors refuse a fraction instead of cutting it off. Conversions report bad input by
  // throwing, whereas Set returns false.
  EXPECT_THROW(json::array({1.5, 2}).get<engine::Vector2Int>(), engine::JsonValueError);
  EXPECT_THROW(json("x").get<engine::Color>(), engine::JsonValueError);
}

}  // namespace
