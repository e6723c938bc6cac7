#pragma once
// Writers of the content files the runtime reads: the version document, the net assets list and
// its INI copy, the built-in asset list, the bundle dependency manifest, the shader-variant list
// and the bundle-use records; and ContentFolder, which lays a set of bundles and files out as the
// bundle server (and the download folder) hold them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/content/BundleWriter.h"

namespace morvane::tools {

struct VersionDocumentSpec {
  std::string assversion;
  std::string firstpack;
  std::string appversion;
  std::string codeversion;
  int temp = 0;
  int inisize = 0;
  int combine = 0;
  int cbsize = 0;
};
std::string VersionDocumentJson(const VersionDocumentSpec& spec);

// The net assets list: sections in the order first used, "combine" last.
class NetAssetsList {
 public:
  void Add(const std::string& section, std::string key, std::string realName, int64_t size,
           std::optional<int64_t> offset = std::nullopt);
  // A line written as it stands (for lists with odd entries).
  void AddLine(const std::string& section, std::string line);
  void SetCombine(std::string firstComponent, std::string pack);
  std::string Text() const;
  // "assets" + version + ".txt" and the ".ini" copy in `folder`.
  void Write(const std::filesystem::path& folder, const std::string& version) const;

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> sections_;
  std::vector<std::pair<std::string, std::string>> combine_;
};

// The built-in asset list "assets.txt": entry paths joined with ",".
std::string BuiltInListText(const std::vector<std::string>& entryPaths);

// The bundle dependency manifest: each bundle (entry path) with its direct dependencies.
using DependencyList = std::vector<std::pair<std::string, std::vector<std::string>>>;
std::vector<uint8_t> ManifestBytes(const DependencyList& bundles);

// The shader-variant list.
struct VariantListSpec {
  struct Shader {
    std::string name;
    int passType = 0;
    std::vector<std::vector<int>> variants;  // keyword-table indices of each variant
  };
  std::vector<std::string> keywords;
  std::vector<Shader> shaders;
};
std::vector<uint8_t> VariantListBytes(const VariantListSpec& spec);

// Bundle-use records: one line of the time-stamped record, and the plain list.
std::string UseRecordLine(int seconds, const std::vector<std::string>& names);
std::string UseListText(const std::vector<std::string>& names);

// A set of bundles and files laid out by entry path. Keys are bundle keys ("section/name"); each
// file gets a real name (given, or made from the key) and sits at <entry path><suffix> under
// whatever root it is written to.
class ContentFolder {
 public:
  explicit ContentFolder(std::string bundleSuffix = ".ab") : suffix_(std::move(bundleSuffix)) {}

  // The bundle's own name is set to its entry path followed by the suffix.
  void AddBundle(const std::string& key, BundleWriter bundle, std::vector<std::string> dependencyKeys = {},
                 std::string realName = {});
  void AddFile(const std::string& key, std::vector<uint8_t> bytes, std::string suffix, std::string realName = {});
  void AddTextFile(const std::string& key, std::string_view text, std::string suffix = ".txt",
                   std::string realName = {});
  // The dependency manifest, stored as the file "txt/manifest" (".txt").
  void AddManifest();

  bool Has(const std::string& key) const { return files_.count(key) != 0; }
  std::string EntryPath(const std::string& key) const;
  std::string RelativePath(const std::string& key) const;  // entry path + suffix
  const std::vector<uint8_t>& Bytes(const std::string& key) const;
  std::vector<std::string> Keys() const;

  NetAssetsList List() const;
  DependencyList Dependencies() const;
  std::vector<uint8_t> Manifest() const { return ManifestBytes(Dependencies()); }

  // One file under `root`.
  void WriteFile(const std::string& key, const std::filesystem::path& root) const;
  // Every file, and the net assets list for `version`, under `root` (the bundle server layout).
  void WriteAll(const std::filesystem::path& root, const std::string& version) const;

  // A real name made from the key ("scene/a" -> "a_" + eight hex digits).
  static std::string MakeRealName(const std::string& key);

 private:
  struct File {
    std::string section;
    std::string name;
    std::string realName;
    std::string suffix;
    std::vector<uint8_t> bytes;
    std::vector<std::string> dependencyKeys;
    bool bundle = false;
  };
  std::string suffix_;
  std::map<std::string, File> files_;
  std::vector<std::string> order_;
};

}  // namespace morvane::tools
