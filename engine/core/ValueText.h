#pragma once
// The default text of a value, the same in every locale: booleans True/False, enumerations by
// member name (the number when none matches), integers in decimal, other numbers in their
// shortest round-trip form with ".", vectors "(x, y, z)" to two decimals, quaternions to five,
// colours "RGBA(r, g, b, a)" to three. Values come in the type registry's JSON form.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Nothing for a value that has no text form (null, references, records, arrays other than of
// strings). String arrays are joined with "\n", an absent element giving a further "\n".
std::optional<std::string> DefaultValueText(std::string_view type, const nlohmann::json& value);
std::string NumberText(double v);
// The shortest text that reads back as the same float.
std::string FloatText(float v);
// The components in parentheses, each with `decimals` decimals, prefixed by `prefix`.
std::string ComponentsText(std::string_view prefix, const float* values, int count, int decimals);

}  // namespace engine
