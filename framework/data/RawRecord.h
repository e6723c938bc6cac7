#pragma once
// What may be copied as a raw record image: a trivially copyable value whose bytes are its whole
// state. Packed records, math values and plain integers all qualify. bool does not: a stored byte
// other than 0 or 1 is no valid bool, so truth values are read as bytes.
#include <type_traits>

namespace morvane::Data::Extension {

template <class T>
concept RawRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_member_pointer_v<T> &&
                    !std::is_same_v<std::remove_cv_t<T>, bool>;

}  // namespace morvane::Data::Extension
