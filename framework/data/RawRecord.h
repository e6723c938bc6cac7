#pragma once
// What may be copied as a raw record image: a trivially copyable value whose bytes are its whole
// state. Packed records, math values and plain integers all qualify.
#include <type_traits>

namespace morvane::Data::Extension {

template <class T>
concept RawRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> &&
                    !std::is_member_pointer_v<T>;

}  // namespace morvane::Data::Extension
