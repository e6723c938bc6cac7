/*
 * Parses hexadecimal emoji codes, either as a list paired with picture URLs or singly into UTF-8
 * text. Both public functions go through ParseHex, which reports failure by its return value, and
 * they turn that into an exception naming the offending text.
 */
#include "toolkit/ChatEmojiHelp.h"

#include <stdexcept>
#include <vector>

#include "framework/strings/Utf8.h"

namespace Game {

namespace {

// The pieces are views into s, so they are valid only as long as its text. Empty pieces are kept:
// "a,,b" gives three and an empty text gives one, which keeps codes and URLs aligned by index.
std::vector<std::string_view> Split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
}

// Hexadecimal digits only (no sign, no "0x"), at most 32 bits.
bool ParseHex(std::string_view s, uint32_t& out) {
  if (s.empty() || s.size() > 8) {
    // Leading zeros may make a longer text still fit.
    while (s.size() > 8 && s.front() == '0') s.remove_prefix(1);
    if (s.empty() || s.size() > 8) return false;
  }
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Each digit moves the earlier ones up four bits, so "1F" gives 1 * 16 + 15 = 31. With at most
    // eight digits, no set bit is shifted out.
    v = v << 4 | static_cast<uint32_t>(d);
  }
  // Written only on success; a failed parse leaves the caller's value alone.
  out = v;
  return true;
}

}  // namespace

std::map<uint32_t, engine::ui::Emoji> ChatEmojiHelp::GetEmojiDic(std::string_view emojiStr, std::string_view urlStr,
                                                                 int width, int height) {
  const auto codes = Split(emojiStr);
  const auto urls = Split(urlStr);
  // Surplus URLs are accepted and ignored, since the loop below runs over the codes.
  if (urls.size() < codes.size())
    throw std::runtime_error("GetEmojiDic: " + std::to_string(codes.size()) + " codes but only " +
                             std::to_string(urls.size()) + " URLs");
  std::map<uint32_t, engine::ui::Emoji> dic;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    uint32_t code = 0;
    if (!ParseHex(codes[i], code))
      throw std::runtime_error("GetEmojiDic: code \"" + std::string(codes[i]) + "\" is not hexadecimal");
    // Keys are compared as numbers, so "1F600" and "01f600" are the same code and the later one is
    // dropped.
    dic.try_emplace(code, engine::ui::Emoji{std::string(urls[i]), width, height});
  }
  return dic;
}

std::string ChatEmojiHelp::GetEmojiUnicode(std::string_view emoji) {
  uint32_t cp = 0;
  if (!ParseHex(emoji, cp)) throw std::runtime_error("GetEmojiUnicode: \"" + std::string(emoji) + "\" is not hexadecimal");
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
    throw std::runtime_error("GetEmojiUnicode: \"" + std::string(emoji) + "\" is not a code point");
  std::string out;
  morvane::Framework::AppendUtf8(out, cp);
  return out;
}

}  // namespace Game
