#pragma once
// Process-wide UI settings: the registered fonts and the default font, the type made for image
// loaders (the loader extension), and whether removing a package unloads its asset bundle.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine::ui {

class Loader;

// A font the UI can draw text with: a name and the engine font asset behind it (none for the
// built-in fonts named by text formats without a registered font).
class Font {
 public:
  Font(std::string name, engine::Object* asset) : name_(std::move(name)), asset_(asset) {}
  const std::string& name() const { return name_; }
  engine::Object* asset() const { return asset_.get(); }

 private:
  std::string name_;
  engine::Handle<engine::Object> asset_;
};

class FontRegistry {
 public:
  // Registers `font` under `alias` (its own name when empty); a later registration of the same
  // name replaces the earlier one.
  static void RegisterFont(std::shared_ptr<Font> font, std::string alias = {});
  static void UnregisterFont(std::string_view name);
  // Null when nothing is registered under the name.
  static std::shared_ptr<Font> GetFont(std::string_view name);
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
