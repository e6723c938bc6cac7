/*
 * Builds a small content set in memory and lays it out in two ways: as the server's directory tree
 * and as the files a client ends up with. Demo fills the folder, the packs and the records;
 * WriteServer and ClientFiles then walk the same folder keys and branch on the section prefix, so
 * a change to one branch usually needs its twin changed too. VersionJson measures the folder's
 * list when called, so the folder must be complete by then.
 */
#include "tools/content/HotUpdateContent.h"

#include <nlohmann/json.hpp>

#include "engine/io/Zip.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/LuaPackWriter.h"

namespace morvane::tools {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

BundleWriter TextBundle(const std::string& asset, const std::string& text) {
  BundleWriter w;
  w.AddText(asset, text);
  return w;
}

// Packs the chunks in map order, which is sorted by name, and switches compression on and off
// starting with on. The three main chunks come out as "main" compressed, "net/socket" stored and
// "ui/login" compressed; a pack with one chunk is compressed.
std::vector<uint8_t> PackOf(const std::map<std::string, std::string>& chunks) {
  std::vector<LuaPackEntry> entries;
  bool compress = true;
  for (const auto& [name, text] : chunks) {
    entries.push_back({name, text, compress});
    compress = !compress;  // both payload kinds
  }
  return Bytes(WriteLuaPack(entries));
}

}  // namespace

HotUpdateContent HotUpdateContent::Demo() {
  HotUpdateContent c;

  // The basis shader bundle and its shader list.
  BundleWriter shaders;
  const auto lit = shaders.AddShader("assets/shaders/lit.shader", "Game/Lit", {{"Forward", {{"LightMode", "Forward"}}}});
  const auto unlit = shaders.AddShader("assets/shaders/unlit.shader", "Game/Unlit");
  // The list refers to the shaders through the values AddShader returned, so both must be added
  // before it.
  const auto list = shaders.AddObject("ShaderList", "shaderlist",
                                      {{"allShader", {BundleWriter::Ref(lit), BundleWriter::Ref(unlit)}},
                                       {"shaders", {BundleWriter::Ref(lit), BundleWriter::Ref(unlit)}},
                                       {"variants", Json::array()}});
  shaders.AddAsset("assets/shaders/shaderlist.asset", list);
  c.folder.AddBundle("basis/shaders", std::move(shaders));
  c.folder.AddBundle("basis/font", TextBundle("font", "the basis font"));

  // Bundles of the download parts, with dependencies for the manifest.
  c.folder.AddBundle("role/hero", TextBundle("hero", std::string(40000, 'h')));
  c.folder.AddBundle("role/sword", TextBundle("sword", "a sword"), {"role/hero"});
  c.folder.AddBundle("scene/a", TextBundle("a", std::string(90000, 'a')), {"role/hero"});
  c.folder.AddBundle("scene/b", TextBundle("b", "scene b"));
  c.folder.AddBundle("uimain/panel", TextBundle("panel", "the main panel"));
  c.folder.AddFile("video/intro", Bytes(std::string(30000, 'v')), ".ab");

  // Text files.
  VariantListSpec variants;
  // The variant numbers index this keyword table: {0} is FOG alone, {0, 1} is FOG with SHADOWS,
  // and {} is a variant without keywords. "game/lit" differs in case from the bundled "Game/Lit",
  // and "Game/Unknown" has no shader in the bundle.
  variants.keywords = {"FOG", "SHADOWS"};
  variants.shaders = {{"game/lit", 1, {{0}, {0, 1}, {}}}, {"Game/Unknown", 1, {{1}}}};
  c.folder.AddFile("txt/svc", VariantListBytes(variants), ".txt");
  c.uiStrings =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n"
      "  <string name=\"appstart/appstart/tip\">Checking for updates</string>\n"
      "  <string name=\"login/login/title\">Welcome</string>\n</resources>\n";
  c.folder.AddTextFile("txt/" + c.stringsPrefix + c.language, c.uiStrings);

  // The main Lua pack, zipped.
  c.mainChunks = {{"main", "return 'main'"}, {"ui/login", "return 'login'"}, {"net/socket", "return 'socket'"}};
  c.mainPack = PackOf(c.mainChunks);
  // The pack has to stay the first entry of the zip, because WriteServer and ClientFiles unpack
  // entry 0 to make the ".ab" copy.
  c.folder.AddFile("zip/abb0", engine::zip::Write({{"abb0.bytes", c.mainPack}}), ".zip");

  // Comes after the AddBundle calls because the manifest lists the bundles' dependencies.
  c.folder.AddManifest();

  c.partsRecord = "first=role/hero,role/sword\nsecond=scene/a,scene/b\n";

  // The Lua templates: one pack per zip, found by the scripts under "config/template/".
  const std::map<std::string, std::string> itemChunks{{"item", "return {id = 1}"}};
  const std::map<std::string, std::string> skillChunks{{"skill", "return {id = 2}"}, {"buff", "return {id = 3}"}};
  c.templateOrder = {"tmp_item.zip", "tmp_skill.zip"};
  c.templateZips["tmp_item.zip"] = engine::zip::Write({{"tmp_item.bytes", PackOf(itemChunks)}});
  c.templateZips["tmp_skill.zip"] = engine::zip::Write({{"tmp_skill.bytes", PackOf(skillChunks)}});
  // Inside the packs the names have no prefix; the expected results are keyed by the full module
  // name, so "item" is filed as "config/template/item".
  for (const auto* chunks : {&itemChunks, &skillChunks})
    for (const auto& [name, text] : *chunks) c.templateChunks["config/template/" + name] = text;
  return c;
}

std::string HotUpdateContent::VersionJson() const {
  // The fields are filled by position, so reordering VersionDocumentSpec would silently shift
  // them. The length of the list text lands in inisize, the sixth field.
  const VersionDocumentSpec doc{version, firstpack, std::string("1.0.0"), std::string("1"), 0,
                                static_cast<int>(folder.List().Text().size()), 0, 0};
  return VersionDocumentJson(doc);
}

void HotUpdateContent::WriteServer(const std::filesystem::path& root) const {
  const auto bundles = root / "assetsbundle";
  folder.WriteAll(bundles, version);
  for (const auto& key : folder.Keys()) {
    const std::string entry = folder.EntryPath(key);
    // Searching backwards from position 0 can match only at the start of the key, so this is a
    // prefix test.
    if (key.rfind("txt/", 0) == 0) {
      WriteFileAtomic(bundles / (entry + ".ab"), folder.Bytes(key));
    } else if (key.rfind("zip/", 0) == 0) {
      WriteFileAtomic(bundles / (entry + ".ab"), engine::zip::ReadEntry(folder.Bytes(key), 0));
    }
  }
  WriteFileAtomic(bundles / "version.json", VersionJson());
  WriteFileAtomic(bundles / (firstpack + ".txt"), partsRecord);
  WriteFileAtomic(root / "temp/temp_md5_zip_1.json", nlohmann::json(templateOrder).dump());
  for (const auto& [name, zip] : templateZips) WriteFileAtomic(root / "temp" / name, zip);
}

std::string HotUpdateContent::BaseSetting(const std::string& baseUrl) const {
  // The template address is baseUrl with "temp/" added directly, so baseUrl must end with a slash.
  // The value of net names the section below it.
  return "[Option]\nnet=local\naab=false\nnoCheckAB=false\n[local]\nAssetsUrl=" + baseUrl + "\nTemplate=" + baseUrl +
         "temp/\nLan=" + language + "\n";
}

// A key yields one file, or two in the "txt" and "zip" sections. The demo's twelve keys give
// sixteen files: eight single ones, six from three text entries and two from the zip.
std::vector<HotUpdateContent::ClientFile> HotUpdateContent::ClientFiles() const {
  std::vector<ClientFile> out;
  for (const auto& key : folder.Keys()) {
    const std::string entry = folder.EntryPath(key);
    const auto& bytes = folder.Bytes(key);
    if (key.rfind("txt/", 0) == 0) {
      out.push_back({key, entry + ".txt", bytes});
      out.push_back({key, entry + ".ab", bytes});
    } else if (key.rfind("zip/", 0) == 0) {
      out.push_back({key, entry + ".zip", bytes});
      out.push_back({key, entry + ".ab", engine::zip::ReadEntry(bytes, 0)});
    } else if (key.rfind("video/", 0) == 0) {
      // The client keeps a film as ".mp4", although the demo adds it to the folder with the suffix
      // ".ab"; the bytes are the same.
      out.push_back({key, entry + ".mp4", bytes});
    } else {
      out.push_back({key, entry + ".ab", bytes});
    }
  }
  return out;
}

}  // namespace morvane::tools
