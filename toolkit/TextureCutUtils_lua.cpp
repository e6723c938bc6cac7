/*
 * Opens the content type bindings first, then registers CutTexture, whose source and result are
 * both engine textures.
 */
#include "engine/graphics/Texture.h"
#include "engine/lua/ContentTypes.h"
#include "toolkit/TextureCutUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenTextureCutUtils(engine::lua::LuaState& state) {
  engine::lua::OpenContentTypes(state);
  state.Class<TextureCutUtils>("Game.TextureCutUtils").Static("CutTexture", &TextureCutUtils::CutTexture);
}

}  // namespace Game
