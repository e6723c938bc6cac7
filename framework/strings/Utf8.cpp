/*
 * Validates, repairs, trims and lower-cases UTF-8 text. Utf8SequenceLength judges one sequence at
 * the front of a view, and the loops of the other functions advance by its result, each with its
 * own answer to a 0. Decode checks nothing and relies on a length accepted there. Utf8ToLower
 * decodes each valid character, maps it and encodes it again with AppendUtf8.
 */
#include "framework/strings/Utf8.h"

#include <cstdint>
#include <cstring>

namespace morvane::Framework {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool InRange(unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

}  // namespace

std::size_t Utf8SequenceLength(std::string_view s, std::size_t* bad) {
  if (s.empty()) {
    if (bad) *bad = 0;
    return 0;
  }
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong forms of ASCII, so they fall to the last branch, together
  // with stray continuation bytes and F5 upwards.
  if (InRange(b0, 0xC2, 0xDF)) {
    need = 1;
  } else if (b0 == 0xE0) {
    // A second byte below A0 would spell a value under U+0800, which has a shorter form.
    need = 2, lo = 0xA0;
  } else if (InRange(b0, 0xE1, 0xEC) || InRange(b0, 0xEE, 0xEF)) {
    need = 2;
  } else if (b0 == 0xED) {
    need = 2, hi = 0x9F;  // no surrogates
  } else if (b0 == 0xF0) {
    // Below 90 the value would be under U+10000, which fits in three bytes.
    need = 3, lo = 0x90;
  } else if (InRange(b0, 0xF1, 0xF3)) {
    need = 3;
  } else if (b0 == 0xF4) {
    // F4 8F BF BF is U+10FFFF, the last code point.
    need = 3, hi = 0x8F;
  } else {
    if (bad) *bad = 1;
    return 0;
  }
  std::size_t i = 1;
  // For E2 82 41 the loop accepts 82 and stops at 41 with i at 2, so two bytes are reported bad
  // and the 'A' is left for the next call.
  for (; i <= need; ++i) {
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    const bool ok = i == 1 ? InRange(c, lo, hi) : InRange(c, 0x80, 0xBF);
    if (!ok) break;
  }
  if (i == need + 1) return need + 1;
  if (bad) *bad = i;  // the lead byte and the continuation bytes that were still valid
  return 0;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII eight bytes at a time: the usual text is nothing else.
    while (i + 8 <= s.size()) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      // The mask picks the top bit of each byte, so byte order does not matter. On a hit the code
      // below goes on one character at a time.
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= s.size()) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Utf8Sanitize(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  // A replacement takes three bytes, so text with many bad bytes can outgrow this and the string
  // then reallocates.
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad = 0;
    const std::size_t n = Utf8SequenceLength(s.substr(i), &bad);
    if (n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      // The rest is not empty here, so bad is at least 1 and the loop moves on.
      i += bad;
    }
  }
  return out;
}

std::string_view StripBom(std::string_view s) {
  // substr shortens itself at the end of the text, so input under three bytes just fails to match.
  // One mark is removed, not a run of them.
  if (s.substr(0, kBom.size()) == kBom) s.remove_prefix(kBom.size());
  return s;
}

namespace {

// Decodes the valid sequence of length n at the start of s.
char32_t Decode(std::string_view s, std::size_t n) {
  // Goes through unsigned char because a signed char would spread its sign bit over the code
  // point.
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (n) {
    case 1: return b(0);
    // C3 89 gives 3 << 6 | 9, which is U+00C9.
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}


bool IsUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

char32_t ToLower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  // D7 is the multiplication sign, which sits among the capitals and has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    // This capital's partner lies back in Latin-1, so the pair rule below would give a wrong
    // letter.
    if (c == 0x178) return 0xFF;
    // Pairs start on an even code point, except in the two runs that start on an odd one.
    const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // 0x100 is even and becomes 0x101; 0x139 is in an odd run and becomes 0x13A.
    return (c % 2 == (oddRun ? 1u : 0u)) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) && c % 2 == 0)
    return c + 1;
  if (c == 0x4C0) return 0x4CF;
  // Capitals are odd in this run, the reverse of the Cyrillic runs above, because 0x4C0 pairs with
  // 0x4CF instead of its neighbour.
  if (c >= 0x4C1 && c <= 0x4CD && c % 2 == 1) return c + 1;
  if (c >= 0x531 && c <= 0x556) return c + 48;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = Utf8SequenceLength(s);
    // The zero test comes first, as Decode needs a valid length. Invalid bytes count as text and
    // end the trimming.
    if (n == 0 || !IsUnicodeSpace(Decode(s, n))) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // The last sequence starts at the last byte that is not a continuation byte.
    std::size_t at = s.size() - 1;
    while (at > 0 && s.size() - at < 4 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    const std::string_view last = s.substr(at);
    const std::size_t n = Utf8SequenceLength(last);
    // For a text ending in E3 80 80, at steps back to E3, n is 3 and U+3000 is dropped. A broken
    // tail gives a length that differs from last.size() and stays.
    if (n != last.size() || !IsUnicodeSpace(Decode(last, n))) break;
    s.remove_suffix(n);
  }
  return s;
}

std::string Utf8ToLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::string_view rest = s.substr(i);
    const std::size_t n = Utf8SequenceLength(rest);
    if (n == 0) {
      // Copies one byte, not the whole bad stretch, and the next byte is then judged afresh.
      out.push_back(s[i]);
      ++i;
      continue;
    }
    AppendUtf8(out, ToLower(Decode(rest, n)));
    i += n;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC splits into 2, 2 and 2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace morvane::Framework
