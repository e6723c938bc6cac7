/*
 * Turns typed text into vectors, rotations and colours. Each converter fills a component array
 * with start values, lets a shared splitter overwrite the parts present in the text, and builds
 * the result from the array. Float types share one helper, while byte colours apply a stricter
 * digit check of their own.
 */
#include "framework/data/ValueParse.h"

#include <cstdint>
#include <string>

#include "framework/data/NumberText.h"

namespace morvane::Framework {

namespace {

// Trims, removes every occurrence of the prefix and of ")", and hands each of the first `n`
// comma-separated parts to `part(i, text)`.
template <class F>
void Parts(std::string_view str, std::string_view prefix, int n, F&& part) {
  std::string s(Data::TrimSpace(str));
  // The prefix goes first, then the brackets, wherever they occur: "(1.5, 2, 0)" becomes "1.5, 2,
  // 0". Spaces around the parts are left for the number parser to trim.
  for (std::string_view cut : {prefix, std::string_view(")")}) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      if (s.compare(i, cut.size(), cut) == 0) {
        i += cut.size();
      } else {
        out.push_back(s[i++]);
      }
    }
    s.swap(out);
  }
  std::string_view rest(s);
  for (int i = 0; i < n; ++i) {
    const std::size_t comma = rest.find(',');
    part(i, rest.substr(0, comma));
    // Stopping at the last comma leaves later components at their start values; parts beyond n are
    // ignored.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

// N is deduced from the array, so the part count always matches its size. Present but empty text
// still delivers one empty part, which sets component 0 to 0.
template <int N>
void Floats(ValueParse::Text str, std::string_view prefix, float (&c)[N]) {
  if (!str) return;
  Parts(*str, prefix, N, [&](int i, std::string_view p) { c[i] = Data::NumberOr(p, 0.0f); });
}

}  // namespace

Data::Vector2 ValueParse::StringToVector2(Text str) {
  float c[2] = {0, 0};
  Floats(str, "(", c);
  return {c[0], c[1]};
}

Data::Vector3 ValueParse::StringToVector3(Text str) {
  float c[3] = {0, 0, 0};
  Floats(str, "(", c);
  return {c[0], c[1], c[2]};
}

Data::Vector4 ValueParse::StringToVector4(Text str) {
  float c[4] = {0, 0, 0, 0};
  Floats(str, "(", c);
  return {c[0], c[1], c[2], c[3]};
}

Data::Quaternion ValueParse::StringToQuaternion(Text str) {
  const Data::Vector4 v = StringToVector4(str);
  return {v.x, v.y, v.z, v.w};
}

Data::Color32 ValueParse::StringToColor32(Text str) {
  uint8_t c[4] = {0, 0, 0, 0};
  if (str) {
    Parts(*str, "RGBA(", 4, [&](int i, std::string_view p) {
      // Optional sign and digits only; a value above 255 does not parse.
      std::string_view t = Data::TrimSpace(p);
      const std::string_view digits = !t.empty() && (t[0] == '+' || t[0] == '-') ? t.substr(1) : t;
      const bool plain = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
      uint8_t v = 0;
      // "255" is kept, while "256" and "-5" overflow uint8_t and give 0.
      c[i] = plain && Data::ParseInteger(t, v) == Data::NumberResult::Ok ? v : 0;
    });
  }
  return {c[0], c[1], c[2], c[3]};
}

Data::Color ValueParse::StringToColor(Text str) {
  float c[4] = {1, 1, 1, 1};
  // Starting from ones, "RGBA(0.5, 0.5)" gives (0.5, 0.5, 1, 1).
  Floats(str, "RGBA(", c);
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace morvane::Framework
