#pragma once
// How a record describes its public fields to the INI record binding (INISection::ReadObject):
// a field table of (key name, member pointer) pairs in declaration order.
//
//   struct AssetsOption {
//     std::string net;
//     bool aab = false;
//     static constexpr auto IniFields() {
//       return std::tuple{IniField{"net", &AssetsOption::net}, IniField{"aab", &AssetsOption::aab}};
//     }
//   };
//
// A record that cannot be edited gets a specialisation of IniRecord<T> instead. Enumerations are
// named through IniEnumNames<E>; without names only their numbers parse.
#include <array>
#include <string_view>
#include <utility>

namespace morvane::Framework {

template <class T, class M>
struct IniField {
  std::string_view name;
  M T::*member;
};
template <class T, class M>
IniField(const char*, M T::*) -> IniField<T, M>;

template <class T>
struct IniRecord {};

template <class T>
  requires requires { T::IniFields(); }
struct IniRecord<T> {
  static constexpr auto Fields() { return T::IniFields(); }
};

template <class T>
concept IniBindable = requires { IniRecord<T>::Fields(); };

template <class E>
struct IniEnumNames {
  static constexpr std::array<std::pair<std::string_view, E>, 0> names{};
};

}  // namespace morvane::Framework
