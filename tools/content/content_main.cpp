// morvane-content: writes bundles and the content files the runtime reads.
//
//   morvane-content bundle   <bundle.json> <out.ab>
//   morvane-content folder   <folder.json> <out-dir>
//   morvane-content demo     <out-dir>
//   morvane-content hotupdate <out-dir>          the hot-update set as its bundle and template server hold it
//   morvane-content manifest <out> <entry>=<dep>,<dep>... [...]
//   morvane-content variants <variants.json> <out>     {"keywords": [...], "shaders": [{"name", "passType", "variants": [[i...]]}]}
//   morvane-content version  <out.json> key=value...   (assversion, firstpack, appversion, codeversion, temp, inisize, combine, cbsize)
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/content/ContentDescription.h"
#include "tools/content/HotUpdateContent.h"

using namespace morvane::tools;

namespace {

// Returns 2 so Run can hand it straight to main as the exit status, apart from the 1 that main
// gives for an exception.
int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  morvane-content bundle <bundle.json> <out.ab>\n"
               "  morvane-content folder <folder.json> <out-dir>\n"
               "  morvane-content demo <out-dir>\n"
               "  morvane-content hotupdate <out-dir>\n"
               "  morvane-content manifest <out> <entry>=<dep>,<dep>... [...]\n"
               "  morvane-content variants <variants.json> <out>\n"
               "  morvane-content version <out.json> key=value...\n");
  return 2;
}

// A file that cannot be opened throws with its path in the text, which main prints before it
// returns 1.
Json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Json::parse(in);
}

// Empty pieces are dropped: "a,,b," gives "a" and "b", and an empty string gives an empty list,
// which is how an entry without dependencies is read.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(sep, start);
    // Without a further separator the piece runs to the end of the string; start then becomes size
    // + 1, which ends the loop.
    if (end == std::string::npos) end = s.size();
    if (end > start) out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The whole string has to be one decimal int. "-3" passes, while "", "12x", "+5" and a value too
// large for int throw, so no partly read number gets into the document.
int ToInt(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) throw std::runtime_error("not a number: " + s);
  return v;
}

// A branch needs both the command name and its argument count, so a known command with the wrong
// count ends in Usage and 2. Failures inside a branch leave as exceptions, and 0 means the branch
// ran through.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const std::string& cmd = args[0];
  if (cmd == "bundle" && args.size() == 3) {
    std::filesystem::path spec(args[1]);
    // The spec's own folder goes along with the parsed JSON. For a bare name such as "bundle.json"
    // parent_path is empty.
    BundleFromSpec(ReadJson(spec), spec.parent_path()).Write(args[2]);
  } else if (cmd == "folder" && args.size() == 3) {
    std::filesystem::path spec(args[1]);
    WriteFolderFromSpec(ReadJson(spec), spec.parent_path(), args[2]);
  } else if (cmd == "demo" && args.size() == 2) {
    // This spec is built in code and has no file of its own, so "." stands in for the folder.
    WriteFolderFromSpec(DemoFolderSpec(), ".", args[1]);
  } else if (cmd == "hotupdate" && args.size() == 2) {
    HotUpdateContent::Demo().WriteServer(args[1]);
  } else if (cmd == "manifest" && args.size() >= 2) {
    DependencyList list;
    // Entries start at index 2, after the command and the output path. With none given, an empty
    // list is written.
    for (std::size_t i = 2; i < args.size(); ++i) {
      auto eq = args[i].find('=');
      if (eq == std::string::npos) throw std::runtime_error("expected <entry>=<deps>: " + args[i]);
      // The first '=' divides the argument: "a=b,c" becomes entry "a" with "b" and "c", and "a="
      // becomes entry "a" with no dependencies.
      list.emplace_back(args[i].substr(0, eq), Split(args[i].substr(eq + 1), ','));
    }
    WriteFileAtomic(args[1], ManifestBytes(list));
  } else if (cmd == "variants" && args.size() == 3) {
    Json j = ReadJson(args[1]);
    VariantListSpec spec;
    spec.keywords = j.value("keywords", std::vector<std::string>{});
    for (const auto& s : j.value("shaders", Json::array()))
      spec.shaders.push_back({s.at("name").get<std::string>(), s.value("passType", 0),
                              s.value("variants", std::vector<std::vector<int>>{})});
    WriteFileAtomic(args[2], VariantListBytes(spec));
  } else if (cmd == "version" && args.size() >= 2) {
    VersionDocumentSpec doc;
    // Fields not named keep the defaults of VersionDocumentSpec, and a key given twice keeps its
    // last value.
    for (std::size_t i = 2; i < args.size(); ++i) {
      auto eq = args[i].find('=');
      if (eq == std::string::npos) throw std::runtime_error("expected key=value: " + args[i]);
      // Cutting at the first '=' lets a value hold more of them: "firstpack=a=b" sets firstpack to
      // "a=b".
      std::string k = args[i].substr(0, eq), v = args[i].substr(eq + 1);
      if (k == "assversion") doc.assversion = v;
      else if (k == "firstpack") doc.firstpack = v;
      else if (k == "appversion") doc.appversion = v;
      else if (k == "codeversion") doc.codeversion = v;
      else if (k == "temp") doc.temp = ToInt(v);
      else if (k == "inisize") doc.inisize = ToInt(v);
      else if (k == "combine") doc.combine = ToInt(v);
      else if (k == "cbsize") doc.cbsize = ToInt(v);
      else throw std::runtime_error("unknown version field: " + k);
    }
    // The file is written after the last pair has parsed, so an unknown key or a bad number leaves
    // an existing document untouched.
    WriteFileAtomic(args[1], VersionDocumentJson(doc));
  } else {
    return Usage();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return Run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvane-content: %s\n", e.what());
    return 1;
  }
}
