/*
 * Moves a [start, end) window over a borrowed string and reads, compares or hashes it in place.
 * Moving a bound marks the cached text stale, View works from the current bounds on each call, and
 * ToString copies only a partial window. The hash depends on the bytes and not on their position,
 * so a span and a plain string view with equal text land in the same map bucket.
 */
#include "framework/strings/StringSpan.h"

#include <algorithm>

#include "framework/data/DataError.h"

namespace morvane::Framework {

namespace {

// ToString returns a reference, so its empty result needs storage that outlives the call.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

[[noreturn]] void OutOfRange(const char* what, int64_t start, int64_t count, std::size_t size) {
  ThrowData(DataError::Kind::ArgumentOutOfRange, std::string(what) + ": range " + std::to_string(start) + "+" +
                                                     std::to_string(count) + " outside a string of " +
                                                     std::to_string(size));
}

// The signed shift copies the top bit down, so it adds -16 to 15 and the rest wraps as unsigned.
// With h 1 and w 0x61 the result is 33 ^ 0x61, which is 0x40.
inline uint32_t Step(uint32_t h, uint32_t w) {
  return (h * 33u + static_cast<uint32_t>(static_cast<int32_t>(h) >> 27)) ^ w;
}

}  // namespace

StringSpan::StringSpan(const std::string& str) : _str(&str), start(0), end(static_cast<int32_t>(str.size())) {}

StringSpan::StringSpan(const std::string& str, int32_t s, int32_t e) : _str(&str), start(s), end(e) {}

const std::string& StringSpan::Str() const {
  if (_str == nullptr) ThrowData(DataError::Kind::NullReference, "string span over no string");
  return *_str;
}

void StringSpan::SetStart(int32_t s) {
  if (s != start) Stale();
  // end is not adjusted, so start may pass it. Length is then negative and View is empty.
  start = s;
}

void StringSpan::SetEnd(int32_t e) {
  const int32_t v = std::max(e, start);
  // Compares the clamped value, so a call that leaves end where it was keeps the cached text.
  if (v != end) Stale();
  end = v;
}

int32_t StringSpan::IndexOf(char c, int32_t from, int32_t count) const {
  const std::string& s = Str();
  if (from < 0 || count < 0 || static_cast<std::size_t>(from) + static_cast<std::size_t>(count) > s.size()) {
    OutOfRange("index-of", from, count, s.size());
  }
  const auto i = std::string_view(s).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)).find(c);
  // find counts from the slice, so from is added back: a hit at 2 in a search from 5 is index 7.
  return i == std::string_view::npos ? -1 : from + static_cast<int32_t>(i);
}

bool StringSpan::SetEnd(char a) {
  const int32_t i = IndexOf(a, start, end - start);
  if (i < 0) return false;
  SetEnd(i);
  return true;
}

void StringSpan::SetEnd(char a, int32_t max) {
  // The search may run past the current end, up to max. A max below start makes the count
  // negative, and IndexOf raises.
  const int32_t i = IndexOf(a, start, max - start);
  SetEnd(i < 0 ? max : i);
}

void StringSpan::AfterStart(char c) {
  const std::string& s = Str();
  const int32_t i = IndexOf(c, start, static_cast<int32_t>(s.size()) - start);
  // In "a=b" with '=' the start becomes 2. If c is the last character, start equals the string's
  // size.
  SetStart(i < 0 ? 0 : i + 1);
}

void StringSpan::Seek(int32_t s, int32_t e) {
  start = s;
  end = e;
  // Neither bound is clamped or checked here; a bad range shows up when View is called.
  Stale();
}

std::string_view StringSpan::View() const {
  // Tested before the range check, so an empty or reversed window gives empty text even if its
  // bounds lie outside the string.
  if (_str == nullptr || end <= start) return {};
  if (start < 0 || static_cast<std::size_t>(end) > _str->size()) OutOfRange("span", start, end - start, _str->size());
  return std::string_view(*_str).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool StringSpan::StartsWith(std::string_view str) const {
  if (str.empty()) return true;
  const std::string_view v = View();
  return v.size() >= str.size() && v.substr(0, str.size()) == str;
}

const std::string& StringSpan::ToString() {
  if (_str == nullptr || start == end) return EmptyText();
  if (start == 0 && static_cast<std::size_t>(end) == _str->size()) return *_str;
  if (!_tmp) _tmp = std::make_unique<std::string>();
  // The cache is rewritten in place, so a reference from an earlier partial ToString shows the new
  // text after the slice moves and is asked for again.
  if (_change) {
    _tmp->assign(View());
    _change = false;
  }
  return *_tmp;
}

int32_t StringSpan::GetHashCode() const {
  // Hashes like an empty slice, because operator== treats the two as equal.
  if (_str == nullptr) return Hash({}, 0, 0);
  return Hash(*_str, start, Length());
}

int32_t StringSpan::Hash(std::string_view str, int32_t start, int32_t len) {
  uint32_t h1 = 0x15051505u, h2 = 0x15051505u;
  if (len > 0) {
    if (start < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > str.size()) {
      OutOfRange("hash", start, len, str.size());
    }
    const auto* c = reinterpret_cast<const unsigned char*>(str.data()) + start;
    int32_t i = 0;
    for (; len - i >= 4; i += 4) {
      // Each byte fills a 16-bit half and pairs alternate between the two sums: for "abcd" h1
      // takes 0x00620061 and h2 takes 0x00640063.
      h1 = Step(h1, c[i] + (static_cast<uint32_t>(c[i + 1]) << 16));
      h2 = Step(h2, c[i + 2] + (static_cast<uint32_t>(c[i + 3]) << 16));
    }
    // One to three bytes are left over. In "abcde" the final 'e' goes into h1 alone.
    switch (len - i) {
      case 3:
        h1 = Step(h1, c[i] + (static_cast<uint32_t>(c[i + 1]) << 16));
        h2 = Step(h2, c[i + 2]);
        break;
      case 2:
        h1 = Step(h1, c[i] + (static_cast<uint32_t>(c[i + 1]) << 16));
        break;
      case 1:
        h1 = Step(h1, c[i]);
        break;
      default:
        break;
    }
  }
  return static_cast<int32_t>((h1 + h2) ^ 0x5D588B65u);
}

bool StringHelper::Match(std::string_view a, int32_t start, int32_t count, std::string_view b, int32_t start2) {
  if (count <= 0) return static_cast<int64_t>(b.size()) >= static_cast<int64_t>(start2) + count;
  // A short b is an ordinary mismatch, while a range outside a raises below. The sum is taken in
  // 64 bits so that it cannot overflow.
  if (static_cast<int64_t>(b.size()) < static_cast<int64_t>(start2) + count) return false;
  if (start < 0 || start2 < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(count) > a.size()) {
    OutOfRange("match", start, count, a.size());
  }
  return a.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)) ==
         b.substr(static_cast<std::size_t>(start2), static_cast<std::size_t>(count));
}

bool StringHelper::MatchIgnoreCase(std::string_view src, int32_t start, int32_t count, std::string_view des) {
  if (count < 0 || static_cast<std::size_t>(count) != des.size()) return false;
  if (start < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(count) > src.size()) {
    OutOfRange("match", start, count, src.size());
  }
  for (int32_t i = 0; i < count; ++i) {
    const auto x = static_cast<unsigned char>(src[static_cast<std::size_t>(start + i)]);
    const auto y = static_cast<unsigned char>(des[static_cast<std::size_t>(i)]);
    if (x == y) continue;
    const unsigned hi = std::max(x, y), lo = std::min(x, y);
    // Upper and lower case lie 32 apart, as 'K' 75 and 'k' 107 do. The letter test is needed
    // because '@' 64 and '`' 96 are also 32 apart.
    if (hi < 'a' || hi > 'z' || hi - lo != 32) return false;
  }
  return true;
}

}  // namespace morvane::Framework
