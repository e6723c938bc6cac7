/*
 * Turns a JSON description into bundles in memory or a complete content folder on disk.
 * WriteFolderFromSpec builds each bundle with BundleFromSpec, collects bundles and text files in a
 * ContentFolder, and writes them together with the list. The optional version document and
 * built-in list follow, since they draw on the folder's version and entry paths. Structural
 * mistakes found by the checks here end in Bad, which throws with a common message prefix.
 */
#include "tools/content/ContentDescription.h"

#include <fstream>
#include <iterator>

namespace morvane::tools {
namespace {

[[noreturn]] void Bad(const std::string& what) { throw std::runtime_error("content description: " + what); }

// A missing key, a value of another type and a j that is not a map all end in the same error, with
// `where` naming the culprit. An empty string is accepted.
std::string Str(const Json& j, const char* key, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) Bad(where + " needs a text \"" + key + "\"");
  return it->get<std::string>();
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Bad("cannot read " + path.string());
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first content key found decides the kind, in the order text, file, texture, shader, prefab.
// An asset with both "text" and "file" therefore becomes a text, and the file is not read.
void AddAsset(BundleWriter& w, const Json& a, const std::filesystem::path& baseDir) {
  if (!a.is_object()) Bad("an asset is not a map");
  const std::string name = Str(a, "name", "an asset");
  if (a.contains("text")) {
    w.AddText(name, Str(a, "text", name));
  } else if (a.contains("file")) {
    // A relative path is taken from baseDir; an absolute one replaces baseDir, as the path
    // operator / defines.
    auto bytes = ReadFile(baseDir / Str(a, "file", name));
    w.AddBytes(name, bytes);
  } else if (a.contains("texture")) {
    const Json& t = a["texture"];
    const int width = t.value("width", 0);
    const int height = t.value("height", 0);
    std::vector<uint8_t> px = t.value("rgba", std::vector<uint8_t>{});
    // Without pixels the texture is filled with opaque white, four bytes per pixel: 2 x 2 gives 16
    // bytes of 255.
    if (px.empty()) px.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    w.AddTexture(name, width, height, px);
  } else if (a.contains("shader")) {
    std::vector<BundleWriter::Pass> passes;
    for (const auto& p : a.value("passes", Json::array())) {
      BundleWriter::Pass pass{p.value("name", std::string()), {}};
      // The map is held in a local so that begin and end come from the same object. Tags arrive in
      // key order, not in the order written in the description.
      const Json tags = p.value("tags", Json::object());
      for (auto it = tags.begin(); it != tags.end(); ++it) pass.tags.emplace_back(it.key(), it.value().get<std::string>());
      passes.push_back(std::move(pass));
    }
    w.AddShader(name, Str(a, "shader", name), std::move(passes));
  } else if (a.contains("prefab")) {
    // AddGameObject makes a bare record, so the prefab needs this separate AddAsset call to be
    // listed.
    std::size_t go = w.AddGameObject(Str(a, "prefab", name));
    w.AddAsset(name, go);
  } else {
    Bad("asset " + name + " has no content");
  }
}

}  // namespace

BundleWriter BundleFromSpec(const Json& spec, const std::filesystem::path& baseDir) {
  if (!spec.is_object()) Bad("a bundle is not a map");
  BundleWriter w(spec.value("name", std::string()));
  for (const auto& a : spec.value("assets", Json::array())) AddAsset(w, a, baseDir);
  return w;
}

void WriteFolderFromSpec(const Json& spec, const std::filesystem::path& baseDir, const std::filesystem::path& out) {
  if (!spec.is_object()) Bad("a folder is not a map");
  const std::string version = spec.value("version", std::string("1"));
  ContentFolder folder(spec.value("suffix", std::string(".ab")));
  for (const auto& b : spec.value("bundles", Json::array())) {
    const std::string key = Str(b, "key", "a bundle");
    // The dependencies are stored as plain keys and not looked up yet, so a bundle may name one
    // that comes later in the description.
    folder.AddBundle(key, BundleFromSpec(b, baseDir), b.value("deps", std::vector<std::string>{}),
                     b.value("realName", std::string()));
  }
  for (const auto& f : spec.value("files", Json::array())) {
    const std::string key = Str(f, "key", "a file");
    folder.AddTextFile(key, Str(f, "text", key), f.value("suffix", std::string(".txt")),
                       f.value("realName", std::string()));
  }
  // The manifest's bytes are fixed at this call, so it has to follow the bundles. It also has to
  // precede WriteAll to be written and listed like the other files.
  if (spec.value("manifest", false)) folder.AddManifest();
  folder.WriteAll(out, version);
  if (spec.contains("versionDocument")) {
    const Json& v = spec["versionDocument"];
    VersionDocumentSpec doc;
    // Unless the document sets its own, assversion is the version used in the list's file name.
    doc.assversion = v.value("assversion", version);
    doc.firstpack = v.value("firstpack", std::string("0"));
    doc.appversion = v.value("appversion", std::string());
    doc.codeversion = v.value("codeversion", std::string());
    doc.temp = v.value("temp", 0);
    doc.inisize = v.value("inisize", 0);
    doc.combine = v.value("combine", 0);
    doc.cbsize = v.value("cbsize", 0);
    WriteFileAtomic(out / "version.json", VersionDocumentJson(doc));
  }
  if (spec.contains("builtin")) {
    std::vector<std::string> entries;
    // Entry paths carry no suffix, and the keys must belong to files added above, including
    // "txt/manifest" when the manifest was requested.
    for (const auto& k : spec["builtin"]) entries.push_back(folder.EntryPath(k.get<std::string>()));
    WriteFileAtomic(out / "assets.txt", BuiltInListText(entries));
  }
}

// role/hero and scene/a share role/common, which in turn needs basis/shaders, so the demo has a
// two-step dependency chain as well as a bundle with none. The JSON is parsed at run time, and the
// raw string ends at the first closing parenthesis followed by a quote, so that pair must not
// occur inside it.
Json DemoFolderSpec() {
  return Json::parse(R"({
    "version": "1",
    "bundles": [
      {"key": "basis/shaders", "assets": [
        {"name": "assets/shaders/lit.shader", "shader": "Game/Lit",
         "passes": [{"name": "Forward", "tags": {"LightMode": "UniversalForward"}}]}]},
      {"key": "role/common", "deps": ["basis/shaders"], "assets": [
        {"name": "assets/role/skin.png", "texture": {"width": 2, "height": 2}}]},
      {"key": "role/hero", "deps": ["role/common"], "assets": [
        {"name": "assets/role/hero.prefab", "prefab": "Hero"}]},
      {"key": "scene/a", "deps": ["role/common"], "assets": [
        {"name": "assets/scene/a.prefab", "prefab": "SceneA"}]},
      {"key": "ui/start", "assets": [{"name": "assets/ui/start.txt", "text": "start"}]}
    ],
    "files": [{"key": "txt/readme", "text": "morvane demo content"}],
    "manifest": true,
    "versionDocument": {"appversion": "1.0.0", "firstpack": "0"}
  })");
}

}  // namespace morvane::tools
