// Script bindings of the script-facing loaders.
#include <string>

#include "engine/lua/ContentTypes.h"
#include "engine/ui/UIObject.h"
#include "startup/Startup_lua.h"
#include "startup/loaders/AudioLoader.h"
#include "startup/loaders/ImageLoader.h"
#include "startup/loaders/LocalLoader.h"
#include "startup/loaders/SingleAssetLoader.h"

namespace Game {

using engine::lua::LuaFunction;
using engine::lua::LuaState;

// Binds the static loaders. LoadSingleABAsync is registered twice under one name, so a script
// chooses by its arguments: (key, function, flag) reads the "ui" bucket, and (type, key, function,
// flag) reads the bucket it names.
void OpenLocalLoader(LuaState& state) {
  // Each opener makes this call itself, so any one of them can be used alone. OpenLoaders
  // therefore runs it four times on the same state, and it has to tolerate the repeats.
  engine::lua::OpenContentTypes(state);
  // The casts further down pick one overload each, because the address of an overloaded function
  // has no single type the binder could deduce. Changing a signature in LocalLoader means changing
  // its cast too.
  state.Class<LocalLoader>("Game.LocalLoader")
      .Constructor<>()
      .Static("LoadTextAsync", &LocalLoader::LoadTextAsync)
      .Static("LoadBytesAsync", &LocalLoader::LoadBytesAsync)
      .Static("LoadTextrueAsync", &LocalLoader::LoadTextrueAsync)
      .Static("LoadPrefabAsync", &LocalLoader::LoadPrefabAsync)
      .Static("LoadSingleABAsync",
              static_cast<void (*)(const std::string&, LuaFunction, bool)>(&LocalLoader::LoadSingleABAsync))
      .Static("LoadSingleABAsync", static_cast<void (*)(const std::string&, const std::string&, LuaFunction, bool)>(
                                       &LocalLoader::LoadSingleABAsync))
      .Static("LoadABAsync", &LocalLoader::LoadABAsync)
      .Static("LoadSceneAB", &LocalLoader::LoadSceneAB)
      .Static("LoadAssetAsync", &LocalLoader::LoadAssetAsync)
      .Static("LoadLocal", &LocalLoader::LoadLocal)
      .Static("LoadResources", &LocalLoader::LoadResources)
      .Static("UnLoadPrefab", &LocalLoader::UnLoadPrefab)
      .Static("UnLoadAB", &LocalLoader::UnLoadAB)
      .Static("UnLoadSingleAB", &LocalLoader::UnLoadSingleAB)
      .Static("LoadAsset", &LocalLoader::LoadAsset)
      .Static("FindAssetsBundle", &LocalLoader::FindAssetsBundle)
      .Static("LoadBuildInIni", &LocalLoader::LoadBuildInIni)
      .Static("ClearLuaTemplate", &LocalLoader::ClearLuaTemplate)
      .Static("AddTexture", &LocalLoader::AddTexture)
      .Static("FindTexture", &LocalLoader::FindTexture)
      .Static("FindAndUseTexture", &LocalLoader::FindAndUseTexture)
      .Static("ReleaseTexture", &LocalLoader::ReleaseTexture)
      .Static("ClearAllTexture", &LocalLoader::ClearAllTexture)
      .Static("LoadDataBase", &LocalLoader::LoadDataBase)
      .Static("LoadScene", &LocalLoader::LoadScene)
      .Static("Instantiate", &LocalLoader::Instantiate);
}

// Binds the widget loader with engine::ui::Loader as its base. Scripts obtain instances from the
// factory, which goes through UIObject::Create instead of a plain constructor.
void OpenImageLoader(LuaState& state) {
  engine::lua::OpenContentTypes(state);
  state.Class<ImageLoader, engine::ui::Loader>("Game.ImageLoader")
      .Factory([] { return engine::ui::UIObject::Create<ImageLoader>(); })
      .Static("ClearTexture", &ImageLoader::ClearTexture)
      .Method("AddCompletCallBack", &ImageLoader::AddCompletCallBack)
      .Method("ClearCompletCallBack", &ImageLoader::ClearCompletCallBack)
      .Method("onExternalLoadSuccess", &ImageLoader::onExternalLoadSuccess)
      .Method("Dispose", &ImageLoader::Dispose)
      // Assigning replaces every callback with the one given (nil: none); reading calls them all.
      .Property(
          "ViewContentChange",
          [](ImageLoader& loader) -> ImageLoader::ContentChange {
            // An empty std::function stands for "no callbacks", so a script can test the property
            // before calling it.
            if (loader.ViewContentChange.empty()) return {};
            // The returned function works on its own copy of the list, so callbacks added or
            // cleared later, even while it runs, don't disturb it. Assigning the value back folds
            // the list: with three callbacks, the loader then holds one entry that calls the three
            // in order.
            auto callbacks = loader.ViewContentChange;
            return [callbacks](ImageLoader* l) {
              for (const auto& cb : callbacks)
                if (cb) cb(l);
            };
          },
          [](ImageLoader& loader, ImageLoader::ContentChange cb) {
            // Clearing comes first and unconditionally, which is how assigning nil removes
            // everything. To add a callback and keep the others, scripts use AddCompletCallBack.
            loader.ViewContentChange.clear();
            if (cb) loader.ViewContentChange.push_back(std::move(cb));
          });
}

// Binds the cached loader and its kind names. StopLoad has two forms: with a key alone it drops
// every waiting function, and with a function as well it drops just the first match.
void OpenSingleAssetLoader(LuaState& state) {
  engine::lua::OpenContentTypes(state);
  using Type = SingleAssetLoader::SingleAssetType;
  // Nothing bound here sweeps on a timer; unused assets stay until a script calls
  // UnLoadDeleteList.
  state.Class<SingleAssetLoader>("Game.SingleAssetLoader")
      .Static("LoadSingleAsset", &SingleAssetLoader::LoadSingleAsset)
      .Static("UnLoadSingleAsset", &SingleAssetLoader::UnLoadSingleAsset)
      .Static("StopLoad", static_cast<void (*)(const std::string&)>(&SingleAssetLoader::StopLoad))
      .Static("StopLoad", static_cast<void (*)(const std::string&, const LuaFunction&)>(&SingleAssetLoader::StopLoad))
      .Static("UnLoadDeleteList", &SingleAssetLoader::UnLoadDeleteList);
  // The kinds are exposed as strings to pass to LoadSingleAsset. A property name is not always its
  // value: Json yields "text" and TextAsset yields "bytes".
  state.Class<Type>("Game.SingleAssetLoader.SingleAssetType")
      .StaticProperty("Material", [] { return std::string(Type::Material); })
      .StaticProperty("Texture", [] { return std::string(Type::Texture); })
      .StaticProperty("Exr", [] { return std::string(Type::Exr); })
      .StaticProperty("Animation", [] { return std::string(Type::Animation); })
      .StaticProperty("Json", [] { return std::string(Type::Json); })
      .StaticProperty("timeLine", [] { return std::string(Type::timeLine); })
      .StaticProperty("TextAsset", [] { return std::string(Type::TextAsset); });
}

void OpenAudioLoader(LuaState& state) {
  engine::lua::OpenContentTypes(state);
  state.Class<AudioLoader>("Game.AudioLoader").Static("Load", &AudioLoader::Load);
}

// Binds all four loaders to one state; an opener added to this file needs a call here to take
// part.
void OpenLoaders(LuaState& state) {
  OpenLocalLoader(state);
  OpenImageLoader(state);
  OpenSingleAssetLoader(state);
  OpenAudioLoader(state);
}

}  // namespace Game
