/*
 * Registers the content classes with a script state by chaining getters and methods onto each
 * class. Bases come before the classes that name them: the engine types are opened first, and
 * Texture precedes Texture2D.
 */
#include "engine/lua/ContentTypes.h"

#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/TextureTypes.h"
#include "engine/lua/EngineTypes.h"
#include "engine/ui/Loader.h"

namespace engine::lua {

void OpenContentTypes(LuaState& state) {
  OpenEngineTypes(state);
  // AssetBundle is the first class registered below, so its presence stands for the whole set, and
  // a repeated call returns before defining anything twice.
  if (detail::FindClass(state.L(), typeid(AssetBundle)) != nullptr) return;
  state.Class<AssetBundle, Object>("engine.AssetBundle")
      .ReadOnly("bundleName", &AssetBundle::bundleName)
      .ReadOnly("isUnloaded", &AssetBundle::isUnloaded)
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("Contains", [](AssetBundle& b, std::string_view name) { return b.Contains(name); })
      .Method("LoadAsset", [](AssetBundle& b, std::string_view name) { return b.LoadAsset(name); })
      .Method("Unload", &AssetBundle::Unload);
  // Their fields come from the registry.
  RegisterTextureTypes();
  state.Class<Texture, Object>("engine.Texture");
  state.Class<Texture2D, Texture>("engine.Texture2D");
  // Each read of bytes builds a new string from the whole range, zero bytes included, so a script
  // that needs it repeatedly should keep the result.
  state.Class<TextAsset, Object>("engine.TextAsset")
      .ReadOnly("text", &TextAsset::text)
      .ReadOnly("bytes", [](TextAsset& t) { return std::string(t.bytes().begin(), t.bytes().end()); });
  state.Class<AudioClip, Object>("engine.AudioClip")
      .ReadOnly("channels", &AudioClip::channels)
      .ReadOnly("frequency", &AudioClip::frequency)
      .ReadOnly("samples", &AudioClip::samples)
      .ReadOnly("length", &AudioClip::length);
  state.Class<ui::UITexture>("engine.ui.UITexture")
      .ReadOnly("width", &ui::UITexture::width)
      .ReadOnly("height", &ui::UITexture::height)
      .ReadOnly("nativeTexture", &ui::UITexture::nativeTexture);
  // Assigning loader.url in a script runs setUrl with the new string, while texture and errorState
  // have no setter.
  state.Class<ui::Loader, ui::UIObject>("engine.ui.Loader")
      .Property("url", &ui::Loader::url, [](ui::Loader& l, std::string url) { l.setUrl(std::move(url)); })
      .ReadOnly("texture", &ui::Loader::texture)
      .ReadOnly("errorState", &ui::Loader::errorState);
}

}  // namespace engine::lua
