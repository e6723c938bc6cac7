#pragma once
// The emoji table of the chat text: codes (hexadecimal) to pictures.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/ui/Emoji.h"

namespace Game {

class ChatEmojiHelp {
 public:
  // Codes and URLs are lists split at ","; code i gets URL i (the first occurrence of a code
  // wins). A code that is not hexadecimal (empty included), or fewer URLs than codes, raises
  // std::runtime_error.
  static std::map<uint32_t, engine::ui::Emoji> GetEmojiDic(std::string_view emojiStr, std::string_view urlStr,
                                                           int width, int height);
  // The UTF-8 text of one code point given in hexadecimal. Surrogates, values above U+10FFFF and
  // text that is not hexadecimal raise std::runtime_error.
  static std::string GetEmojiUnicode(std::string_view emoji);
};

}  // namespace Game
