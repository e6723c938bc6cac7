/*
 * Registers the emoji functions with a Lua state, wrapping the table builder so that its C++ map
 * reaches scripts as a Lua table.
 */
#include "engine/lua/LuaState.h"
#include "toolkit/ChatEmojiHelp.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenChatEmojiHelp(engine::lua::LuaState& state) {
  using engine::ui::Emoji;
  // The emoji type is registered only if the state does not know it yet.
  if (engine::lua::detail::FindClass(state.L(), typeid(Emoji)) == nullptr)
    state.Class<Emoji>("engine.ui.Emoji")
        .Property("url", &Emoji::url)
        .Property("width", &Emoji::width)
        .Property("height", &Emoji::height);
  state.Class<ChatEmojiHelp>("Game.ChatEmojiHelp")
      // A table from code point to emoji.
      .Static("GetEmojiDic",
              [](lua_State* L, std::string_view emojiStr, std::string_view urlStr, int width, int height) {
                auto dic = ChatEmojiHelp::GetEmojiDic(emojiStr, urlStr, width, height);
                auto table = engine::lua::LuaTable::Create(L);
                // Keys are integers, not the hexadecimal text: code "1F600" is found under 128512.
                for (auto& [code, emoji] : dic) table.Set(static_cast<lua_Integer>(code), emoji);
                return table;
              })
      .Static("GetEmojiUnicode", &ChatEmojiHelp::GetEmojiUnicode);
}

}  // namespace Game
