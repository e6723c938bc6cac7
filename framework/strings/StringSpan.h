#pragma once
// A slice [start, end) of a string that can be compared, hashed and used as a map key without
// making a new string; its text is made (and cached) only when asked for. The span does not own
// its string: the string must outlive the span and must not change while spans look into it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::Framework {

class StringSpan {
 public:
  // A span over no string at all.
  StringSpan() = default;
  // The whole string.
  StringSpan(const std::string& str);  // NOLINT: implicit like a string key
  StringSpan(std::string&&) = delete;   // a temporary would dangle
  // The slice [start, end) of str (no checks beyond the invariant that end >= start is kept by
  // the callers).
  StringSpan(const std::string& str, int32_t start, int32_t end);

  // A copy looks at the same slice and starts with a cache of its own.
  StringSpan(const StringSpan& other) : _str(other._str), start(other.start), end(other.end) {}
  StringSpan& operator=(const StringSpan& other) {
    if (this != &other) {
      _str = other._str;
      start = other.start;
      end = other.end;
      Stale();
    }
    return *this;
  }
  StringSpan(StringSpan&&) noexcept = default;
  StringSpan& operator=(StringSpan&&) noexcept = default;

  bool IsNull() const { return _str == nullptr; }
  const std::string* Source() const { return _str; }
  int32_t Start() const { return start; }
  int32_t End() const { return end; }
  int32_t Length() const { return end - start; }

  void SetStart(int32_t s);
  // end = max(e, start).
  void SetEnd(int32_t e);
  // Looks for a in [start, end): found, end becomes its index and the result is true.
  bool SetEnd(char a);
  // Looks for a in [start, max): end becomes its index, or max when absent.
  void SetEnd(char a, int32_t max);
  // start moves just past the first c at or after start; to 0 when there is none.
  void AfterStart(char c);
  void Seek(int32_t s, int32_t e);

  bool StartsWith(std::string_view str) const;

  // The slice's characters without copying (empty for no string).
  std::string_view View() const;
  // The slice as text: the string itself when the span covers it whole, otherwise a copy made
  // once per change of the slice. No string gives the empty text (see IsNull).
  const std::string& ToString();

  int32_t GetHashCode() const;
  // The framework string hash of str[start .. start + len), taken over UTF-8 bytes. It is used in
  // memory only (map buckets), never stored.
  static int32_t Hash(std::string_view str, int32_t start, int32_t len);

  friend bool operator==(const StringSpan& a, const StringSpan& b) { return a.View() == b.View(); }
  bool operator==(std::string_view s) const { return View() == s; }
  bool Equals(const StringSpan& other) const { return *this == other; }

 private:
  void Stale() { _change = true; }
  // Index of c in [from, from + count) of the string, or -1; raises for a range outside it.
  int32_t IndexOf(char c, int32_t from, int32_t count) const;
  const std::string& Str() const;

  const std::string* _str = nullptr;
  int32_t start = 0;
  int32_t end = 0;
  bool _change = true;
  // Made on the first partial ToString; spans used only as keys never pay for it.
  std::unique_ptr<std::string> _tmp;
};

// Equality and hash of spans for hash maps; transparent, so maps keyed by spans are searched with
// plain string views without making a span or a string.
struct StringSpanComparer {
  using is_transparent = void;

  bool Equals(const StringSpan& x, const StringSpan& y) const { return x == y; }
  int32_t GetHashCode(const StringSpan& obj) const { return obj.GetHashCode(); }

  std::size_t operator()(const StringSpan& s) const { return static_cast<uint32_t>(s.GetHashCode()); }
  std::size_t operator()(std::string_view s) const {
    return static_cast<uint32_t>(StringSpan::Hash(s, 0, static_cast<int32_t>(s.size())));
  }
  bool operator()(const StringSpan& a, const StringSpan& b) const { return a == b; }
  bool operator()(const StringSpan& a, std::string_view b) const { return a.View() == b; }
  bool operator()(std::string_view a, const StringSpan& b) const { return a == b.View(); }
};

// The two ordinal matching routines of the span and shader lookups.
struct StringHelper {
  // a[start + i] == b[start2 + i] for every i below count; false when b is too short.
  static bool Match(std::string_view a, int32_t start, int32_t count, std::string_view b, int32_t start2);
  // src[start .. start + count) equals des ignoring the case of ASCII letters; false when count
  // differs from des's length.
  static bool MatchIgnoreCase(std::string_view src, int32_t start, int32_t count, std::string_view des);
};

}  // namespace morvane::Framework
