/*
 * Turns a type name and a JSON value into text by testing the name against a chain of cases; a
 * value that no case accepts gives nullopt. Floating-point numbers go through std::to_chars, which
 * ignores the locale, after NaN and the infinities have been given fixed words. Float vectors,
 * quaternions and colours are read into floats and share one formatter, while the integer
 * component types print their JSON elements directly. Enumerations are looked up last, in the type
 * registry.
 */
#include "engine/core/ValueText.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {

// Text that does not fit the buffer gives an empty string. A finite float has at most 39 integer
// digits, so with sign, point and five decimals it needs 46 of the 64 characters.
std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

bool IsIntegerType(std::string_view t) {
  return t == "int" || t == "uint" || t == "long" || t == "ulong" || t == "short" || t == "ushort" || t == "byte" ||
         t == "sbyte";
}

// All or nothing: a wrong length or a single non-numeric element rejects the whole array.
std::optional<std::vector<float>> Floats(const nlohmann::json& v, std::size_t n) {
  if (!v.is_array() || v.size() != n) return std::nullopt;
  std::vector<float> out;
  for (const auto& e : v) {
    if (!e.is_number()) return std::nullopt;
    out.push_back(e.get<float>());
  }
  return out;
}

}  // namespace

std::string NumberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// The float overload of to_chars matters here: 0.1f gives "0.1", while the same value widened to
// double would give "0.10000000149011612".
std::string FloatText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string ComponentsText(std::string_view prefix, const float* values, int count, int decimals) {
  std::string out(prefix);
  out += '(';
  for (int i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += Fixed(values[i], decimals);
  }
  out += ')';
  return out;
}

std::optional<std::string> DefaultValueText(std::string_view type, const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  if (type == "string[]") {
    if (!value.is_array()) return std::nullopt;
    std::string out;
    bool first = true;
    for (const auto& e : value) {
      if (!first) out += '\n';
      first = false;
      // The separator is already written, so ["a", null, "b"] gives a, three newlines, then b.
      if (e.is_string()) out += e.get<std::string>();
      else out += '\n';
    }
    return out;
  }
  if (type == "bool" && value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (type == "string" && value.is_string()) return value.get<std::string>();
  // The JSON library counts unsigned numbers as integers too; reading those as uint64_t keeps
  // values above the int64_t maximum intact.
  if (IsIntegerType(type) && value.is_number_integer())
    return value.is_number_unsigned() ? std::to_string(value.get<uint64_t>()) : std::to_string(value.get<int64_t>());
  if ((type == "float" || type == "double") && value.is_number()) {
    return type == "float" ? FloatText(value.get<float>()) : NumberText(value.get<double>());
  }
  struct Form {
    std::string_view type, prefix;
    int count, decimals;
  };
  static constexpr Form forms[] = {{"Vector2", "", 2, 2}, {"Vector3", "", 3, 2},        {"Vector4", "", 4, 2},
                                   {"Quaternion", "", 4, 5}, {"Color", "RGBA", 4, 3}};
  for (const auto& f : forms) {
    if (type != f.type) continue;
    auto parts = Floats(value, static_cast<std::size_t>(f.count));
    // A known type name with the wrong shape stops here and never reaches the enum lookup.
    if (!parts) return std::nullopt;
    return ComponentsText(f.prefix, parts->data(), f.count, f.decimals);
  }
  // Elements keep their JSON spelling, without added decimals: [255, 0, 0, 255] as Color32 gives
  // "RGBA(255, 0, 0, 255)".
  if (type == "Color32" || type == "Vector2Int" || type == "Vector3Int") {
    if (!value.is_array()) return std::nullopt;
    std::string out = type == "Color32" ? "RGBA(" : "(";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ", ";
      out += value[i].dump();
    }
    return out + ")";
  }
  if (auto e = TypeRegistry::FindEnum(type); e && value.is_number_integer()) {
    const int64_t n = value.get<int64_t>();
    // When several members share a number, the first one in the registry's order gives the name.
    for (const auto& [name, number] : e->members)
      if (number == n) return name;
    return std::to_string(n);
  }
  return std::nullopt;
}

}  // namespace engine
