// The editable INI dialect on arbitrary bytes: parse, bind every section to a record with fields
// of every kind, write back and parse again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/DataError.h"
#include "framework/ini/INIReader.h"

using morvane::Framework::DataError;
using morvane::Framework::INIReader;
using morvane::Framework::IniField;

namespace {

enum class Kind { A, B };

// One field for each kind of value the binder is given: scalars, an enumeration, lists, math types
// and a list of further records of this same type, which lets binding recurse.
struct Everything {
  std::string s;
  bool b = false;
  int32_t i = 0;
  uint8_t u8 = 0;
  double d = 0;
  char c = 0;
  long double dec = 0;
  Kind k = Kind::A;
  std::vector<int16_t> ints;
  std::vector<Kind> kinds;
  std::vector<std::optional<Everything>> nested;
  morvane::Data::Vector3 v;
  morvane::Data::Color col;
  morvane::Data::Color32 c32;
  morvane::Data::Vector3Int vi;
  // Pairs each key with the member it fills. A member left out here would not be bound, so a new
  // field needs an entry as well.
  static constexpr auto IniFields() {
    return std::tuple{IniField{"s", &Everything::s},       IniField{"b", &Everything::b},
                      IniField{"i", &Everything::i},       IniField{"u8", &Everything::u8},
                      IniField{"d", &Everything::d},       IniField{"c", &Everything::c},
                      IniField{"dec", &Everything::dec},   IniField{"k", &Everything::k},
                      IniField{"ints", &Everything::ints}, IniField{"kinds", &Everything::kinds},
                      IniField{"nested", &Everything::nested}, IniField{"v", &Everything::v},
                      IniField{"col", &Everything::col},   IniField{"c32", &Everything::c32},
                      IniField{"vi", &Everything::vi}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  INIReader ini;
  // Outside any try block, like the write and second load below: arbitrary text must parse without
  // raising, and an exception here ends the run as a failure.
  ini.LoadData(std::span<const uint8_t>(data, size));
  int n = 0;
  for (const auto& section : ini.sections) {
    // Binds at most the first 16 sections, which bounds the work on inputs with very many; the
    // 17th ends the loop.
    if (++n > 16) break;
    try {
      (void)section.ReadObject<Everything>(&ini);
    } catch (const DataError&) {
    }
    // Runs even when binding the section raised, so its raw values must still be readable by key.
    for (const auto& kv : section.Values) (void)section.GetValue(kv.key);
  }
  // Covers all sections, including those past the 16 bound above. The string is a named local
  // because the second load takes only a view of it.
  const std::string text = ini.GetString();
  INIReader again;
  again.LoadData(std::string_view(text));
  return 0;
}
