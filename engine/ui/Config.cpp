/*
 * Keeps the process-wide UI settings in one function-local static and makes the image loaders. The
 * font registry and Config share that state, so Config::Reset also forgets every registered font.
 * NewLoader runs the installed factory and falls back to a plain loader when the factory throws a
 * standard exception or returns null.
 */
#include "engine/ui/Config.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/ui/Loader.h"

namespace engine::ui {
namespace {

struct ConfigState {
  // std::less<> lets the lookups by string_view run without building a std::string.
  std::map<std::string, std::shared_ptr<UIFont>, std::less<>> fonts;
  std::string defaultFont;
  Config::LoaderFactory loaderFactory;
  bool unloadBundleWithPackage = true;
};

ConfigState& S() {
  static ConfigState s;
  return s;
}

}  // namespace

void FontRegistry::RegisterFont(std::shared_ptr<UIFont> font, std::string alias) {
  if (!font) return;
  std::string name = alias.empty() ? font->name() : std::move(alias);
  S().fonts[std::move(name)] = std::move(font);
}

void FontRegistry::UnregisterFont(std::string_view name) {
  auto& fonts = S().fonts;
  if (auto it = fonts.find(name); it != fonts.end()) fonts.erase(it);
}

std::shared_ptr<UIFont> FontRegistry::GetFont(std::string_view name) {
  auto& fonts = S().fonts;
  auto it = fonts.find(name);
  return it == fonts.end() ? nullptr : it->second;
}

void FontRegistry::Reset() { S().fonts.clear(); }

const std::string& Config::defaultFont() { return S().defaultFont; }
void Config::setDefaultFont(std::string name) { S().defaultFont = std::move(name); }

void Config::SetLoaderExtension(LoaderFactory factory) { S().loaderFactory = std::move(factory); }

std::shared_ptr<Loader> Config::NewLoader() {
  std::shared_ptr<Loader> loader;
  // An empty factory is the normal case and logs nothing; the error below is for a factory that
  // was installed and gave no loader.
  if (auto& factory = S().loaderFactory) {
    try {
      loader = factory();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
    if (!loader) Log::Error("the UI loader extension made no loader; a plain loader is used");
  }
  if (!loader) loader = std::make_shared<Loader>();
  // Runs for extension loaders too, so a factory only has to construct its type.
  loader->InitDisplayObject();
  return loader;
}

bool Config::unloadBundleWithPackage() { return S().unloadBundleWithPackage; }
void Config::setUnloadBundleWithPackage(bool unload) { S().unloadBundleWithPackage = unload; }

void Config::Reset() {
  auto& s = S();
  s.fonts.clear();
  s.defaultFont.clear();
  s.loaderFactory = nullptr;
  s.unloadBundleWithPackage = true;
}

}  // namespace engine::ui
