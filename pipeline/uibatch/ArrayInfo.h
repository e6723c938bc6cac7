#pragma once
namespace morvane::Core::ZGUI {

// A range of a triangle index array.
struct ArrayInfo {
  int Start = 0;
  int Length = 0;
};

}  // namespace morvane::Core::ZGUI
