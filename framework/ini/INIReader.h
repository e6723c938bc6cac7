#pragma once
// The editable INI dialect of the settings and language tables: sections in text order (repeated
// names kept), trimmed keys and values, continuation lines ("\n" written as backslash-n at the
// start of the next line), sub-groups (keys written "group\key"), change callbacks per key, a
// writer back to text, and the record binding that fills a record's fields from a section.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "framework/data/DataError.h"
#include "framework/data/MathTypes.h"
#include "framework/data/NumberText.h"
#include "framework/ini/IniBinding.h"
#include "framework/strings/Utf8.h"

namespace morvane::Framework {

struct KeyValue {
  std::string key;
  std::string value;
};

struct IniMate {
  std::string index;  // the sub-group name
  std::vector<KeyValue> values;
};

class INIReader;

class INISection {
 public:
  using Listener = std::function<void(INISection&)>;
  using ListenerMap = std::map<std::string, std::vector<Listener>, std::less<>>;

  std::string Name;
  // Read freely; change through Add so the key index stays right.
  std::vector<KeyValue> Values;
  std::vector<IniMate> Mates;
  // Change callbacks per plain key; absent unless a caller installs it.
  std::optional<ListenerMap> ValueListener;

  INISection() = default;
  explicit INISection(std::string name) : Name(std::move(name)) {}

  // Trims key and value; "group\key" goes to the sub-group; a changed or new plain key calls the
  // key's callbacks (each guarded: one that throws is logged and the others still run).
  void Add(std::string_view key, std::string_view value);
  // Adds or moves key to the end of sub-group index (key and value trimmed, index not).
  void Add(std::string_view index, std::string_view key, std::string_view value);

  // The value of the first plain key equal to key, or null; sub-groups are not searched.
  const std::string* GetValue(std::string_view key) const;
  const std::string* operator[](std::string_view key) const { return GetValue(key); }

  // A new record whose bound fields are filled from this section's keys (see IniBinding.h).
  // A field whose text is empty, or converts to nothing, keeps its default; a primitive field
  // whose text does not convert raises DataError (Format or Overflow).
  template <IniBindable T>
  T ReadObject(const INIReader* ini = nullptr) const;

  // One value text converted to a field type, or nothing when the field keeps its default.
  template <class F>
  static std::optional<F> ParseValue(std::string_view value, const INIReader* ini = nullptr);

 private:
  // Position of the first plain key equal to key, or Values.size(). Large sections keep a hash
  // index beside Values so that loading a long table stays linear; the index is rebuilt whenever
  // Values has been changed behind its back (size or key at the indexed position differ).
  std::size_t FindPlain(std::string_view key) const;
  void RebuildIndex() const;

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  mutable std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
  mutable std::size_t indexed_ = 0;
};

class INIReader {
 public:
  std::list<INISection> sections;

  // Clears, then reads the file when it exists (a byte-order mark is dropped, invalid UTF-8
  // becomes U+FFFD). Raises std::runtime_error when the file exists but cannot be read.
  void LoadFromFile(const std::filesystem::path& path);
  // Clears, then parses the bytes as UTF-8 (a leading byte-order mark is dropped).
  void LoadData(std::span<const uint8_t> bytes);
  // Parses str and appends what it finds to the sections already loaded.
  void LoadData(std::string_view str);

  INISection* FindSection(std::string_view sec);
  const INISection* FindSection(std::string_view sec) const;
  INISection& FindOrCreateSection(std::string_view sec);
  bool RemoveSection(std::string_view name);

  // The table as text: sections in order, plain keys then sub-group keys; a line break inside a
  // value is written as a continuation line, so the text reads back as the same values. Keys
  // with empty values are left out; no line feed after the last entry.
  std::string GetString() const;
  // GetString() as UTF-8 without byte-order mark, written to a temporary file and renamed over
  // the target. Raises std::runtime_error when the file cannot be written.
  void WriteToFile(const std::filesystem::path& path) const;

  template <IniBindable T>
  std::optional<T> ReadObject(std::string_view section) const {
    const INISection* s = FindSection(section);
    if (s == nullptr) return std::nullopt;
    return s->ReadObject<T>(this);
  }
};

// ---- record binding --------------------------------------------------------------------------

namespace ini_detail {

// Sections naming each other through record-array fields must not recurse without end.
inline constexpr int kMaxRecordDepth = 32;

template <class T>
struct VectorOf : std::false_type {};
template <class T, class A>
struct VectorOf<std::vector<T, A>> : std::true_type {
  using Elem = T;
};

template <class T>
struct OptionalOf : std::false_type {};
template <class T>
struct OptionalOf<std::optional<T>> : std::true_type {
  using Elem = T;
};

// Vector and colour fields: component type, count, start value, and how to build the value.
template <class F>
struct Compound {
  static constexpr bool known = false;
};
template <>
struct Compound<Data::Vector2> {
  static constexpr bool known = true;
  using C = float;
  static constexpr int N = 2;
  static constexpr C start = 0;
  static Data::Vector2 Make(const C* c) { return {c[0], c[1]}; }
};
template <>
struct Compound<Data::Vector3> {
  static constexpr bool known = true;
  using C = float;
  static constexpr int N = 3;
  static constexpr C start = 0;
  static Data::Vector3 Make(const C* c) { return {c[0], c[1], c[2]}; }
};
template <>
struct Compound<Data::Color> {
  static constexpr bool known = true;
  using C = float;
  static constexpr int N = 4;
  static constexpr C start = 1;
  static Data::Color Make(const C* c) { return {c[0], c[1], c[2], c[3]}; }
};
template <>
struct Compound<Data::Color32> {
  static constexpr bool known = true;
  using C = uint8_t;
  static constexpr int N = 4;
  static constexpr C start = 255;
  static Data::Color32 Make(const C* c) { return {c[0], c[1], c[2], c[3]}; }
};
template <>
struct Compound<Data::Vector2Int> {
  static constexpr bool known = true;
  using C = int32_t;
  static constexpr int N = 2;
  static constexpr C start = 0;
  static Data::Vector2Int Make(const C* c) { return {c[0], c[1]}; }
};
template <>
struct Compound<Data::Vector3Int> {
  static constexpr bool known = true;
  using C = int32_t;
  static constexpr int N = 3;
  static constexpr C start = 0;
  static Data::Vector3Int Make(const C* c) { return {c[0], c[1], c[2]}; }
};

std::vector<std::string_view> Split(std::string_view text, char sep);
bool ParseBool(std::string_view text);
// Keeps digits, ",", "." and "-" (so negative components stay negative), splits at ",".
std::vector<std::string> CompoundParts(std::string_view text);
[[noreturn]] void ThrowNumber(Data::NumberResult r, std::string_view text, const char* type);
[[noreturn]] void ThrowEnum(std::string_view text);
[[noreturn]] void ThrowTooDeep();
const INISection* FindSection(const INIReader* ini, std::string_view name);

template <class F>
F ParsePrimitive(std::string_view text) {
  if constexpr (std::is_same_v<F, bool>) {
    return ParseBool(text);
  } else if constexpr (std::is_same_v<F, char>) {
    if (text.size() != 1) ThrowNumber(Data::NumberResult::Format, text, "character");
    return text[0];
  } else if constexpr (std::is_floating_point_v<F>) {
    F v{};
    const auto r = Data::ParseFloating(text, v);
    if (r != Data::NumberResult::Ok) ThrowNumber(r, text, "floating-point number");
    return v;
  } else {
    F v{};
    const auto r = Data::ParseInteger(text, v);
    if (r != Data::NumberResult::Ok) ThrowNumber(r, text, "integer");
    return v;
  }
}

// Enumeration text: a leading double quote drops the first and last characters; then a name (case
// matters), a number, or names and numbers joined by "," (combined flags).
template <class E>
std::optional<E> ParseEnum(std::string_view text) {
  if (!text.empty() && text.front() == '"') text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
  using U = std::underlying_type_t<E>;
  U acc = 0;
  const auto parts = Split(text, ',');
  for (std::string_view raw : parts) {
    const std::string_view p = TrimUnicodeSpace(raw);
    if (p.empty()) return std::nullopt;
    bool found = false;
    for (const auto& [name, value] : IniEnumNames<E>::names) {
      if (name == p) {
        acc = static_cast<U>(acc | static_cast<U>(value));
        found = true;
        break;
      }
    }
    if (!found) {
      U v{};
      if (Data::ParseInteger(p, v) != Data::NumberResult::Ok) return std::nullopt;
      acc = static_cast<U>(acc | v);
    }
  }
  return static_cast<E>(acc);
}

template <IniBindable T>
T ReadRecord(const INISection& section, const INIReader* ini, int depth);

template <class F>
std::optional<F> ParseAt(std::string_view value, const INIReader* ini, int depth);

template <class E>
void ParseElement(std::string_view part, const INIReader* ini, int depth, E& out) {
  if constexpr (std::is_same_v<E, std::string>) {
    out = std::string(part);
  } else if constexpr (std::is_enum_v<E>) {
    const auto v = ParseEnum<E>(part);
    if (!v) ThrowEnum(part);
    out = *v;
  } else if constexpr (std::is_arithmetic_v<E> && !std::is_same_v<E, long double>) {
    out = ParsePrimitive<E>(part);
  } else if constexpr (OptionalOf<E>::value) {
    using R = typename OptionalOf<E>::Elem;
    if constexpr (IniBindable<R>) {
      if (ini == nullptr) return;
      if (const INISection* s = FindSection(ini, part)) out = ReadRecord<R>(*s, ini, depth + 1);
    }
  } else if constexpr (IniBindable<E>) {
    if (ini == nullptr) return;
    if (const INISection* s = FindSection(ini, part)) out = ReadRecord<E>(*s, ini, depth + 1);
  }
  // Elements of any other type keep their defaults.
}

template <class F>
std::optional<F> ParseAt(std::string_view value, const INIReader* ini, int depth) {
  if constexpr (std::is_same_v<F, std::string>) {
    return std::string(value);
  } else if constexpr (std::is_same_v<F, long double>) {
    // The wide decimal kind: 0 when the text does not parse.
    return Data::NumberOr<long double>(value, 0.0L);
  } else if constexpr (std::is_arithmetic_v<F>) {
    return ParsePrimitive<F>(value);
  } else {
    if (value == "null") return std::nullopt;
    if constexpr (std::is_enum_v<F>) {
      return ParseEnum<F>(value).value_or(static_cast<F>(0));
    } else if constexpr (VectorOf<F>::value) {
      using E = typename VectorOf<F>::Elem;
      const auto parts = Split(value, ',');
      F out(parts.size());
      for (std::size_t i = 0; i < parts.size(); ++i) ParseElement<E>(parts[i], ini, depth, out[i]);
      return out;
    } else if constexpr (Compound<F>::known) {
      using K = Compound<F>;
      typename K::C c[K::N];
      for (auto& x : c) x = K::start;
      const auto parts = CompoundParts(value);
      for (std::size_t i = 0; i < parts.size() && i < static_cast<std::size_t>(K::N); ++i) {
        typename K::C v{};
        Data::NumberResult r;
        if constexpr (std::is_floating_point_v<typename K::C>) {
          r = Data::ParseFloating(parts[i], v);
        } else {
          r = Data::ParseInteger(parts[i], v);
        }
        c[i] = r == Data::NumberResult::Ok ? v : typename K::C{0};
      }
      return K::Make(c);
    } else {
      return std::nullopt;
    }
  }
}

template <IniBindable T>
T ReadRecord(const INISection& section, const INIReader* ini, int depth) {
  if (depth > kMaxRecordDepth) ThrowTooDeep();
  T record{};
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              const std::string* text = section.GetValue(field.name);
              if (text == nullptr || text->empty()) return;
              using M = std::remove_cvref_t<decltype(record.*(field.member))>;
              auto v = ParseAt<M>(*text, ini, depth);
              if (v) record.*(field.member) = std::move(*v);
            }(),
            ...);
      },
      IniRecord<T>::Fields());
  return record;
}

}  // namespace ini_detail

template <IniBindable T>
T INISection::ReadObject(const INIReader* ini) const {
  return ini_detail::ReadRecord<T>(*this, ini, 0);
}

template <class F>
std::optional<F> INISection::ParseValue(std::string_view value, const INIReader* ini) {
  return ini_detail::ParseAt<F>(value, ini, 0);
}

}  // namespace morvane::Framework
