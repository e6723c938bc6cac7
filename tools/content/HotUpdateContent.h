#pragma once
// A whole content set for the hot update, as a bundle server and its template server hold it:
// the version document, the net assets list (and its INI copy), the basis shader bundle with
// its shader list, text files (dependency manifest, shader-variant list, UI strings), the main
// Lua pack as a zip, bundles spread over several download parts, a film, the first-pack part
// record and the Lua templates. Tests serve it from the loopback server; morvane-content writes
// it for the player.
//
// Server layout under its root:
//   assetsbundle/version.json, assetsbundle/assets<V>.txt (.ini), assetsbundle/<F>.txt (parts)
//   assetsbundle/<entry path><suffix>: basis and bundle sections ".ab"; "txt" entries ".txt",
//     "zip" entries ".zip", and both also ".ab" (the integrity check asks for every entry under
//     the bundle suffix; the ".ab" copy of a zip entry is its unpacked first entry); films ".ab"
//   temp/temp_md5_zip_1.json (the template list) and the template zips
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/content/ContentWriters.h"

namespace morvane::tools {

class HotUpdateContent {
 public:
  // One file the client holds once it is up to date: its path under the asset folder.
  struct ClientFile {
    std::string key;   // the list's bundle key ("role/hero")
    std::string path;  // entry path + local suffix
    std::vector<uint8_t> bytes;
  };

  // The demo set: basis shaders, font; txt manifest, svc, UI strings; zip abb0; role, scene
  // and ui bundles in two parts and one without a part; a film.
  static HotUpdateContent Demo();

  std::string version = "12";
  std::string firstpack = "firstpack";
  std::string language = "en";
  std::string stringsPrefix = "lang_";  // the UI strings file is txt/<prefix><language>

  ContentFolder folder;
  std::string partsRecord;
  std::string uiStrings;  // the string-table XML
  std::vector<uint8_t> mainPack;  // the Lua pack inside zip/abb0
  std::map<std::string, std::vector<uint8_t>> templateZips;  // by zip name, in list order below
  std::vector<std::string> templateOrder;
  std::map<std::string, std::string> mainChunks;      // module name -> text, in the main pack
  std::map<std::string, std::string> templateChunks;  // module name (as the scripts ask) -> text

  // Writes the server's files under root.
  void WriteServer(const std::filesystem::path& root) const;
  // The version document.
  std::string VersionJson() const;
  // The app package's defaults for a client of the server at baseUrl ("http://host:port/"):
  // the server section "local" with the asset and template addresses and the language.
  std::string BaseSetting(const std::string& baseUrl) const;
  // Every file the client holds after a full update (the integrity check's ".ab" copies of
  // "txt" and "zip" entries included).
  std::vector<ClientFile> ClientFiles() const;
};

}  // namespace morvane::tools
