#pragma once
// Process-wide UI settings: the registered fonts and the default font, the type made for image
// loaders (the loader extension), and whether removing a package unloads its asset bundle.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"

namespace engine::ui {

class Loader;

// A font the UI can draw text with: a name and the engine font asset behind it (text formats
// naming a font that is not registered use a built-in font of that name).
class UIFont {
 public:
  UIFont(std::string name, engine::Font* asset) : name_(std::move(name)), asset_(asset) {}
  const std::string& name() const { return name_; }
  // Null once the font asset is gone (its bundle unloaded with its objects).
  engine::Font* asset() const { return asset_.get(); }

 private:
  std::string name_;
  engine::Handle<engine::Font> asset_;
};

class FontRegistry {
 public:
  // Registers `font` under `alias` (its own name when empty); a later registration of the same
  // name replaces the earlier one.
  static void RegisterFont(std::shared_ptr<UIFont> font, std::string alias = {});
  static void UnregisterFont(std::string_view name);
  // Null when nothing is registered under the name.
  static std::shared_ptr<UIFont> GetFont(std::string_view name);
  static void Reset();
};

class Config {
 public:
  // The font of text formats that name none.
  static const std::string& defaultFont();
  static void setDefaultFont(std::string name);

  // Every image loader the UI makes (from packages or through NewLoader) comes from `factory`.
  using LoaderFactory = std::function<std::shared_ptr<Loader>()>;
  static void SetLoaderExtension(LoaderFactory factory);
  template <class T>
  static void SetLoaderExtension() {
    SetLoaderExtension([] { return std::shared_ptr<Loader>(std::make_shared<T>()); });
  }
  // A loader of the registered type (with its display object made).
  static std::shared_ptr<Loader> NewLoader();

  // Whether removing a package unloads the asset bundle it came from (true by default).
  static bool unloadBundleWithPackage();
  static void setUnloadBundleWithPackage(bool unload);

  static void Reset();
};

}  // namespace engine::ui
