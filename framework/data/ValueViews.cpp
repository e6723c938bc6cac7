/*
 * Formats the small split-value types as labelled decimal text, e.g. "a:1,b:2,c:3,d:4" for four
 * bytes.
 */
#include "framework/data/ValueViews.h"

namespace morvane::Data::Extension {

namespace {
template <class A, class B>
std::string Pair(A a, B b) {
  return "a:" + std::to_string(a) + ",b:" + std::to_string(b);
}
}  // namespace

std::string Byte2::ToString() const { return Pair(unsigned(a), unsigned(b)); }
// Signed halves: the bits 0xFFFF print as -1 here but as 65535 in the unsigned version below.
std::string Int162::ToString() const { return Pair(int(a), int(b)); }
std::string Uint162::ToString() const { return Pair(unsigned(a), unsigned(b)); }
std::string Byte4::ToString() const {
  return Pair(unsigned(a), unsigned(b)) + ",c:" + std::to_string(unsigned(c)) +
         ",d:" + std::to_string(unsigned(d));
}

}  // namespace morvane::Data::Extension
