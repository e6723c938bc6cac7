#pragma once
// Locale-independent number parsing for text tables and typed-in values: the whole text must be
// the number, white space around it is allowed and so is a leading "+". The same text gives the
// same number whatever the process locale is.
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace morvane::Data {

enum class NumberResult { Ok, Format, Overflow };

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Integers: optional sign, decimal digits.
template <class T>
  requires std::is_integral_v<T>
NumberResult ParseInteger(std::string_view text, T& out) {
  std::string_view s = TrimSpace(text);
  if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
  if (s.empty()) return NumberResult::Format;
  // A lone "-0" is zero for unsigned types too.
  if constexpr (std::is_unsigned_v<T>) {
    if (s.front() == '-') {
      std::string_view rest = s.substr(1);
      if (!rest.empty() && rest.find_first_not_of('0') == std::string_view::npos) {
        out = 0;
        return NumberResult::Ok;
      }
      return rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos ? NumberResult::Format
                                                                                           : NumberResult::Overflow;
    }
  }
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range && end == s.data() + s.size()) return NumberResult::Overflow;
  if (ec != std::errc() || end != s.data() + s.size()) return NumberResult::Format;
  out = v;
  return NumberResult::Ok;
}

// Floating point: optional sign, digits with a decimal point, optional exponent; "inf" and "nan".
template <class T>
  requires std::is_floating_point_v<T>
NumberResult ParseFloating(std::string_view text, T& out) {
  std::string_view s = TrimSpace(text);
  if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
  if (s.empty()) return NumberResult::Format;
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && end == s.data() + s.size()) return NumberResult::Overflow;
  if (ec != std::errc() || end != s.data() + s.size()) return NumberResult::Format;
  out = v;
  return NumberResult::Ok;
}

// The number or `fallback` when the text does not parse.
template <class T>
T NumberOr(std::string_view text, T fallback) {
  T v{};
  if constexpr (std::is_floating_point_v<T>) {
    return ParseFloating(text, v) == NumberResult::Ok ? v : fallback;
  } else {
    return ParseInteger(text, v) == NumberResult::Ok ? v : fallback;
  }
}

}  // namespace morvane::Data
