// Text that scripts read from files, and the chat emoji lists: any bytes decode to valid UTF-8
// lines (no line holds a line break), and the emoji parsers either answer or raise, never read
// past their input.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/strings/Utf8.h"
#include "toolkit/ByteHelp.h"
#include "toolkit/ChatEmojiHelp.h"
#include "toolkit/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = Game::FileUtils::DecodeText(bytes);
  if (!morvane::Framework::IsValidUtf8(text)) std::abort();
  for (const std::string& line : Game::FileUtils::SplitLines(text))
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();

  const std::size_t cut = bytes.find('|');
  std::string_view codes = bytes.substr(0, cut);
  std::string_view urls = cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);
  try {
    Game::ChatEmojiHelp::GetEmojiDic(codes, urls, 1, 1);
  } catch (const std::runtime_error&) {
  }
  try {
    if (!morvane::Framework::IsValidUtf8(Game::ChatEmojiHelp::GetEmojiUnicode(codes))) std::abort();
  } catch (const std::runtime_error&) {
  }
  int code = 0;
  std::string msg;
  Game::ByteHelp::ByteArr2String({data, size}, code, msg);
  if (!morvane::Framework::IsValidUtf8(msg)) std::abort();
  return 0;
}
