/*
 * Checks how INI text is bound to plain structs. A struct lists its keys and member pointers in
 * IniFields, and ReadObject looks up each key in a section, converts the text by the member's type
 * and leaves the default where there is nothing to convert. Most tests go through Read, which
 * loads a text and binds its Option section. They separate the types that raise DataError on bad
 * text from those that fall back to zero, and follow arrays whose elements name other sections.
 */
#include <gtest/gtest.h>

#include <locale>

#include "framework/data/DataError.h"
#include "framework/ini/INIReader.h"

namespace {

using morvane::Data::Color;
using morvane::Data::Color32;
using morvane::Data::Vector2;
using morvane::Data::Vector2Int;
using morvane::Data::Vector3;
using morvane::Framework::DataError;
using morvane::Framework::INIReader;
using morvane::Framework::INISection;
using morvane::Framework::IniField;

// The values are bits: Fast | Safe is 1 | 2 = 3, which is Both.
enum class Mode { Off = 0, Fast = 1, Safe = 2, Both = 3 };

struct Server {
  std::string url;
  int32_t port = 80;
  // Pairs each key with the member it fills. A member left out of the tuple is never read from the
  // file.
  static constexpr auto IniFields() {
    return std::tuple{IniField{"url", &Server::url}, IniField{"port", &Server::port}};
  }
};

// Several defaults differ from zero, such as -1, '-' and 9, so that a field left alone can be told
// from one set to zero.
struct Options {
  std::string net = "default";
  bool aab = false;
  bool log = true;
  int32_t count = -1;
  uint8_t small = 0;
  double ratio = 0;
  char tag = '-';
  long double money = 0;
  Mode mode = Mode::Off;
  std::vector<int32_t> ids;
  std::vector<std::string> names;
  std::vector<Mode> modes;
  std::vector<std::optional<Server>> servers;
  Vector2 offset;
  Vector3 position{9, 9, 9};
  Color tint;
  Color32 shade;
  Vector2Int cell;
  static constexpr auto IniFields() {
    return std::tuple{IniField{"net", &Options::net},         IniField{"aab", &Options::aab},
                      IniField{"log", &Options::log},         IniField{"count", &Options::count},
                      IniField{"small", &Options::small},     IniField{"ratio", &Options::ratio},
                      IniField{"tag", &Options::tag},         IniField{"money", &Options::money},
                      IniField{"mode", &Options::mode},       IniField{"ids", &Options::ids},
                      IniField{"names", &Options::names},     IniField{"modes", &Options::modes},
                      IniField{"servers", &Options::servers}, IniField{"offset", &Options::offset},
                      IniField{"position", &Options::position}, IniField{"tint", &Options::tint},
                      IniField{"shade", &Options::shade},     IniField{"cell", &Options::cell}};
  }
};

}  // namespace

// A specialization must stand in a namespace that encloses the template's own, so the unnamed
// namespace is closed around it. It must also come before the first binding of a Mode.
template <>
struct morvane::Framework::IniEnumNames<Mode> {
  // Both has no name in the table; text reaches it only by joining the other two.
  static constexpr std::pair<std::string_view, Mode> names[] = {
      {"Off", Mode::Off}, {"Fast", Mode::Fast}, {"Safe", Mode::Safe}};
};

namespace {

// The result is dereferenced unchecked, so the text must contain an [Option] section.
Options Read(std::string_view text) {
  INIReader ini;
  ini.LoadData(text);
  return *ini.ReadObject<Options>("Option");
}

TEST(IniBinding, FillsFieldsByNameAndKeepsDefaults) {
  // Covers the accepted spellings: truth values in any case, spaces around a number, quotes around
  // an enumeration name, and names mixed with numbers in an enumeration list. The keys "empty" and
  // "unknown" match no field and are ignored.
  const Options o = Read(
      "[Option]\nnet=cn1\naab=True\nlog=FALSE\ncount= -42 \nsmall=255\nratio=2.5e1\ntag=x\nmoney=1.25\n"
      "mode=\"Safe\"\nids=1,2,3\nnames=a, b\nmodes=Fast,2\nempty=\nunknown=5");
  EXPECT_EQ(o.net, "cn1");
  EXPECT_TRUE(o.aab);
  EXPECT_FALSE(o.log);
  EXPECT_EQ(o.count, -42);
  EXPECT_EQ(o.small, 255);
  EXPECT_EQ(o.ratio, 25.0);
  EXPECT_EQ(o.tag, 'x');
  EXPECT_EQ(o.money, 1.25L);
  EXPECT_EQ(o.mode, Mode::Safe);
  EXPECT_EQ(o.ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(o.names, (std::vector<std::string>{"a", " b"}));  // parts are not trimmed
  EXPECT_EQ(o.modes, (std::vector<Mode>{Mode::Fast, Mode::Safe}));
  EXPECT_EQ(o.position.x, 9.0f);  // no key: default

  INIReader none;
  // A missing section gives no object at all, not one full of defaults.
  EXPECT_FALSE(none.ReadObject<Options>("Option").has_value());
}

TEST(IniBinding, EmptyAndNullTextsKeepDefaults) {
  const Options o = Read("[Option]\nnet=\naab=\nmode=null\nids=null\nposition=null\nnames=null");
  EXPECT_EQ(o.net, "default");
  EXPECT_FALSE(o.aab);
  EXPECT_EQ(o.mode, Mode::Off);
  EXPECT_TRUE(o.ids.empty());
  EXPECT_EQ(o.position.y, 9.0f);
  EXPECT_TRUE(o.names.empty());
  // A string field takes "null" literally.
  EXPECT_EQ(Read("[Option]\nnet=null").net, "null");
}

struct BadCase {
  const char* text;
  DataError::Kind kind;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IniBindingErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(IniBindingErrors, PrimitiveTextThatDoesNotConvertRaises) {
  // Caught by hand because EXPECT_THROW would check only the type, and the kind matters too.
  try {
    Read(GetParam().text);
    FAIL() << "no error for " << GetParam().text;
  } catch (const DataError& e) {
    EXPECT_EQ(e.kind(), GetParam().kind);
  }
}

// Format means the text is not a number or name of the type, and Overflow means a proper number
// that is too large: 256 is one past the uint8_t limit. An empty array element is an error, and so
// is an unknown enumeration name inside an array, although a single enumeration field accepts one.
INSTANTIATE_TEST_SUITE_P(Cases, IniBindingErrors,
                         ::testing::Values(BadCase{"[Option]\naab=yes", DataError::Kind::Format},
                                           BadCase{"[Option]\ncount=12x", DataError::Kind::Format},
                                           BadCase{"[Option]\ncount=99999999999", DataError::Kind::Overflow},
                                           BadCase{"[Option]\nsmall=256", DataError::Kind::Overflow},
                                           BadCase{"[Option]\nratio=1,5", DataError::Kind::Format},
                                           BadCase{"[Option]\ntag=xy", DataError::Kind::Format},
                                           BadCase{"[Option]\nids=1,,2", DataError::Kind::Format},
                                           BadCase{"[Option]\nmodes=Fast,Slow", DataError::Kind::Format}));

TEST(IniBinding, LenientFieldsGiveZeroInsteadOfFailing) {
  const Options o = Read("[Option]\nmode=Slow\nmoney=lots");
  EXPECT_EQ(o.mode, Mode::Off);
  EXPECT_EQ(o.money, 0.0L);
  EXPECT_EQ(Read("[Option]\nmode=fast").mode, Mode::Off);  // names are case-sensitive
  // The parts are trimmed and their bits joined: 1 | 2 = 3.
  EXPECT_EQ(Read("[Option]\nmode=Fast, Safe").mode, Mode::Both);
  EXPECT_EQ(Read("[Option]\nmode=2").mode, Mode::Safe);
}

TEST(IniBinding, VectorsAndColours) {
  EXPECT_EQ(Read("[Option]\noffset=(1.5, 2)").offset.x, 1.5f);
  EXPECT_EQ(Read("[Option]\noffset=(1.5, 2)").offset.y, 2.0f);
  const Vector2 three = Read("[Option]\noffset=3").offset;
  EXPECT_EQ(three.x, 3.0f);
  EXPECT_EQ(three.y, 0.0f);
  const Vector2 list = Read("[Option]\noffset=1,2,3").offset;
  EXPECT_EQ(list.x, 1.0f);
  EXPECT_EQ(list.y, 2.0f);
  // Negative components stay negative.
  const Vector3 neg = Read("[Option]\nposition=(-1.5, 2, -0.25)").position;
  EXPECT_EQ(neg.x, -1.5f);
  EXPECT_EQ(neg.z, -0.25f);
  // "1-2" is one unreadable part, not two numbers. The missing z becomes 0 and not the field's
  // default 9, because a text that is present replaces the whole vector.
  const Vector3 bad = Read("[Option]\nposition=(1-2, 3)").position;
  EXPECT_EQ(bad.x, 0.0f);  // a part that does not parse gives 0 ...
  EXPECT_EQ(bad.y, 3.0f);
  EXPECT_EQ(bad.z, 0.0f);  // ... and a missing one keeps the start value

  const Color tint = Read("[Option]\ntint=RGBA(0.5, 0.25)").tint;
  EXPECT_EQ(tint.r, 0.5f);
  EXPECT_EQ(tint.g, 0.25f);
  EXPECT_EQ(tint.b, 1.0f);
  EXPECT_EQ(tint.a, 1.0f);
  // 300 and -5 lie outside 0 to 255 and give 0. The missing alpha is 255, unlike in
  // ValueParse::StringToColor32, where it is 0.
  const Color32 shade = Read("[Option]\nshade=300,1,-5").shade;
  EXPECT_EQ(shade.r, 0);
  EXPECT_EQ(shade.g, 1);
  EXPECT_EQ(shade.b, 0);
  EXPECT_EQ(shade.a, 255);
  // 4.5 is not an integer and gives 0; it is not cut to 4.
  const Vector2Int cell = Read("[Option]\ncell=(4.5, -7)").cell;
  EXPECT_EQ(cell.x, 0);
  EXPECT_EQ(cell.y, -7);
}

TEST(IniBinding, NumbersIgnoreTheProcessLocale) {
  struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale object takes ownership of the facet. With a comma as decimal point, a parser that
  // follows the locale would stop "1.5" at 1.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const Options o = Read("[Option]\nratio=1.5\noffset=(0.5, 2.25)");
  // Restored before the checks, so a failing one can't leave the comma locale to later tests.
  std::locale::global(previous);
  EXPECT_EQ(o.ratio, 1.5);
  EXPECT_EQ(o.offset.y, 2.25f);
}

TEST(IniBinding, RecordArraysNameSections) {
  // Each element names a section to bind as a Server. The unknown name keeps its slot as an empty
  // optional, so positions still match the list, and [s1] has no port and keeps 80.
  INIReader ini;
  ini.LoadData(std::string_view("[Option]\nservers=s1,missing,s2\n[s1]\nurl=http://a\n[s2]\nport=8080"));
  const Options o = *ini.ReadObject<Options>("Option");
  ASSERT_EQ(o.servers.size(), 3u);
  EXPECT_EQ(o.servers[0]->url, "http://a");
  EXPECT_EQ(o.servers[0]->port, 80);
  EXPECT_FALSE(o.servers[1].has_value());
  EXPECT_EQ(o.servers[2]->port, 8080);

  // Without a reader to look sections up in, the elements keep their defaults.
  const Options alone = ini.FindSection("Option")->ReadObject<Options>();
  ASSERT_EQ(alone.servers.size(), 3u);
  EXPECT_FALSE(alone.servers[0].has_value());
}

struct Node {
  // Node is still incomplete at this point. std::vector allows that for its element type as long
  // as the type is complete before the vector's members are used.
  std::vector<std::optional<Node>> children;
  static constexpr auto IniFields() { return std::tuple{IniField{"children", &Node::children}}; }
};

TEST(IniBinding, SectionsThatNameThemselvesStopWithAnError) {
  INIReader ini;
  // Section a leads to b and b back to a, so the nesting would never end by itself. It must finish
  // with a DataError and not by exhausting the stack.
  ini.LoadData(std::string_view("[a]\nchildren=b\n[b]\nchildren=a"));
  EXPECT_THROW(ini.ReadObject<Node>("a"), DataError);
}

TEST(IniBinding, ParseValueOnItsOwn) {
  EXPECT_EQ(INISection::ParseValue<int16_t>("+12"), 12);
  // An unsigned type takes a minus sign when the value is zero.
  EXPECT_EQ(INISection::ParseValue<uint32_t>("-0"), 0u);
  EXPECT_EQ(INISection::ParseValue<float>(" 1e3 "), 1000.0f);
  // Truth values and enumeration parts trim Unicode spaces as keys and values do.
  EXPECT_EQ(INISection::ParseValue<bool>("\u3000True\u00A0"), true);
  EXPECT_EQ(INISection::ParseValue<Mode>("Fast,\u3000Safe"), Mode::Both);
  EXPECT_FALSE(INISection::ParseValue<Vector3>("null").has_value());
  // A type without a conversion compiles and gives no value.
  struct Opaque {};
  EXPECT_FALSE(INISection::ParseValue<Opaque>("anything").has_value());
}

}  // namespace
