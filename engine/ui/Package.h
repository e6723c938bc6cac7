#pragma once
// UI packages: named sets of component descriptions and images, from which UI objects are made.
//
// A package comes from its description, a JSON document (as text, as bytes of JSON text or
// CBOR, or already parsed), or from an asset bundle through the bundle reader, which finds the
// description and the textures inside the bundle. The reader in place reads our asset bundles:
// the description is the bundle's text asset "package" (DescriptionAsset), the textures are the
// bundle's textures of the names the images give.
//
//   { "name": "appstart",
//     "components": [
//       { "name": "appstart", "width": 1280, "height": 720, "children": [
//           { "name": "progressbar", "component": "bar", "y": 600 },
//           { "name": "tips", "type": "richtext", "text": "<a href=\"http://x\">help</a>" },
//           { "name": "popup", "type": "component", "visible": false, "children": [
//               { "name": "content", "type": "text", "fontSize": 24, "color": "#ffffff" } ] } ] },
//       { "name": "bar", "children": [ { "name": "progerssBar", "type": "progressbar", "max": 100 } ] } ],
//     "images": [ { "name": "logo", "texture": "atlas0", "x": 0, "y": 0, "width": 256, "height": 128 } ],
//     "branches": { "en": { "components": [ { "name": "bar", "children": [] } ] } } }
//
// Node fields: name; type (component, text, richtext, input, progressbar, loader, button,
// combobox, object; "component" by default); component (an instance of another component of
// the package, which gives the type and children); x, y, width, height, visible, touchable;
// text, font, fontSize, color ("#rrggbb" or "#rrggbbaa"), bold, italic, underline (text kinds);
// linkColor (richtext); prompt, maxLength, editable (input); url (loader); min, max, value
// (progressbar); title (button); items, values, selectedIndex (combobox); children (component,
// button, combobox and progressbar). Unknown fields are ignored.
//
// A branch is a named variant: while the UI branch is set to its name, its components replace
// the package's components of the same name when objects are made. The UI string table replaces
// the texts of the objects made (see StringTable.h).
//
// A malformed description is refused with PackageError (wrong field kinds, unknown types,
// missing or circular component references, nesting deeper than 32 levels, components that
// would expand to more than 20000 objects); nothing is added then.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/ui/Loader.h"
#include "engine/ui/StringTable.h"
#include "engine/ui/UIObject.h"

namespace engine::ui {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Package;
using PackagePtr = std::shared_ptr<Package>;

class Package {
 public:
  static constexpr std::string_view URLPrefix = "ui://";
  static constexpr std::string_view DescriptionAsset = "package";
  static constexpr int MaxDepth = 32;
  static constexpr int MaxObjectsPerComponent = 20000;

  // Finds the engine texture an image names (null when there is none).
  using TextureFinder = std::function<engine::Texture*(std::string_view textureName)>;

  // How packages are read from asset bundles.
  struct BundleReader {
    // The package description stored in `bundle`; nullopt when it holds none.
    std::function<std::optional<std::vector<uint8_t>>(engine::Object& bundle)> description;
    // The texture of that name in `bundle`; null when missing.
    std::function<engine::Texture*(engine::Object& bundle, std::string_view name)> texture;
    // Unloads `bundle`, with the objects loaded from it when `all`.
    std::function<void(engine::Object& bundle, bool all)> unload;
  };
  static void SetBundleReader(BundleReader reader);

  // Adding a package whose name is already taken replaces the earlier package. Each raises
  // PackageError when the description is malformed.
  static PackagePtr AddPackageFromDocument(const nlohmann::json& description, TextureFinder textures = {});
  static PackagePtr AddPackageFromText(std::string_view json, TextureFinder textures = {});
  // JSON text (optionally after a UTF-8 byte order mark) or CBOR.
  static PackagePtr AddPackageFromBytes(std::span<const uint8_t> bytes, TextureFinder textures = {});
  // Through the bundle reader; also PackageError when there is no bundle or no description in
  // it. The package keeps the bundle (see Config::unloadBundleWithPackage).
  static PackagePtr AddPackage(engine::Object* bundle);

  static PackagePtr GetByName(std::string_view name);
  static std::vector<PackagePtr> GetPackages();
  // Removing an unknown name does nothing.
  static void RemovePackage(std::string_view name);
  static void RemoveAllPackages();

  // Null (with an error in the log) when the package or component is unknown.
  static UIObjectPtr CreateObject(std::string_view packageName, std::string_view componentName);
  // "ui://package/component".
  static UIObjectPtr CreateObjectFromURL(std::string_view url);
  // "ui://package/image"; null when unknown.
  static UITexturePtr GetImageByURL(std::string_view url);

  // The string table applied to objects made from now on. Raises StringTableError on malformed
  // XML, keeping the table in use.
  static void SetStringsSource(std::string_view xml);
  static void SetStringsSource(StringTable table);
  static const StringTable& strings();
  static const std::string& branch();
  static void SetBranch(std::string branch);

  // Tests: forgets every package, the string table and the branch; puts the asset-bundle reader
  // back in place.
  static void Reset();

  const std::string& name() const { return name_; }
  engine::Object* bundle() const { return bundle_.get(); }
  std::vector<std::string> ComponentNames() const;
  bool HasComponent(std::string_view name) const;
  std::vector<std::string> BranchNames() const;
  UIObjectPtr CreateObject(std::string_view componentName) const;
  UITexturePtr GetImage(std::string_view imageName) const;

  // Internal: built by the Add functions once the description has been checked.
  Package() = default;

 private:
  using ComponentMap = std::map<std::string, nlohmann::json, std::less<>>;
  const nlohmann::json* FindComponent(std::string_view name) const;
  UIObjectPtr Build(std::string_view componentName) const;
  UIObjectPtr BuildNode(const nlohmann::json& node, const std::string& scope, const std::string& path) const;
  static PackagePtr Load(const nlohmann::json& description, TextureFinder textures, engine::Object* bundle);
  static void Remove(std::string_view name, const engine::Object* keepBundle);

  std::string name_;
  ComponentMap components_;
  std::map<std::string, ComponentMap, std::less<>> branches_;
  std::map<std::string, nlohmann::json, std::less<>> images_;
  TextureFinder textures_;
  engine::Handle<engine::Object> bundle_;
  mutable std::map<std::string, UITexturePtr, std::less<>> imageCache_;
};

}  // namespace engine::ui
