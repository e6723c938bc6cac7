#pragma once
// The simple (unqualified) name of a C++ type, the name the by-type lookups of the module host
// and of the update-step list compare against a module's or step's own TypeName.
#include <string_view>

namespace morvane::Framework {

namespace detail {

template <class T>
constexpr std::string_view PrettyName() {
  return __PRETTY_FUNCTION__;
}

constexpr std::string_view StripToSimpleName(std::string_view pretty) {
  // GCC: "... [with T = ns::Foo; std::string_view = ...]", clang: "... [T = ns::Foo]".
  auto start = pretty.find("T = ");
  if (start == std::string_view::npos) return pretty;
  std::string_view name = pretty.substr(start + 4);
  auto end = name.find_first_of(";]");
  if (end != std::string_view::npos) name = name.substr(0, end);
  if (auto angle = name.find('<'); angle != std::string_view::npos) name = name.substr(0, angle);
  if (auto colon = name.rfind("::"); colon != std::string_view::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace detail

template <class T>
constexpr std::string_view SimpleTypeName() {
  return detail::StripToSimpleName(detail::PrettyName<T>());
}

}  // namespace morvane::Framework
