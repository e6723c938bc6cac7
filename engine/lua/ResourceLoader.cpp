/*
 * Turns a script name into a chunk of bytes read from the first search folder that has the file.
 * The constructor and destructor keep one process-wide slot for the current loader, and Current
 * falls back on a built-in loader while the slot is empty. ReadFile strips the extension, has the
 * name checked and normalised, then tries the folders in the order they were added, testing each
 * match against links that lead out.
 */
#include "engine/lua/ResourceLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"

namespace engine::lua {
namespace fs = std::filesystem;
namespace {

struct LoaderState {
  ResourceLoader* current = nullptr;
  std::vector<std::string> searchPaths;
};

LoaderState& S() {
  static LoaderState state;
  return state;
}

// The runtime's own loader when no other was made.
class BuiltInLoader final : public ResourceLoader {};

ResourceLoader& BuiltIn() {
  // Made once; it takes the current slot in its constructor, so give the slot back.
  static BuiltInLoader* loader = [] {
    ResourceLoader* before = S().current;
    auto* l = new BuiltInLoader();
    S().current = before;
    return l;
  }();
  // The loader is never deleted, so the reference stays good until the process ends.
  return *loader;
}

// The name as a relative path below a search folder ("a/b"), or a reason to refuse it.
bool CheckName(const std::string& name, std::string* out, const char** why) {
  if (name.empty()) return *why = "empty name", false;
  if (name.front() == '/') return *why = "absolute path", false;
  std::string result;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return *why = "'..' segment", false;
    // Empty and "." segments are dropped, so "ui//./login" becomes "ui/login", while "ui/../login"
    // is refused above.
    if (!part.empty() && part != ".") {
      if (!result.empty()) result += '/';
      result += part;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return *why = "control character", false;
    if (c == '\\') return *why = "backslash", false;
    if (c == ':') return *why = "drive or scheme prefix", false;
  }
  if (result.empty()) return *why = "empty name", false;
  *out = std::move(result);
  return true;
}

// Both paths have their links resolved first, then are compared segment by segment. A plain prefix
// test would take "/data/ui2/a" to be inside "/data/ui". A path that cannot be resolved counts as
// outside.
bool Inside(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  auto rit = r.begin();
  auto fit = f.begin();
  for (; rit != r.end(); ++rit, ++fit) {
    if (rit->empty()) continue;  // a trailing separator
    if (fit == f.end() || *rit != *fit) return false;
  }
  return true;
}

}  // namespace

ResourceLoader::ResourceLoader() { S().current = this; }

ResourceLoader::~ResourceLoader() {
  // An older loader that dies must not clear the slot of a newer one.
  if (S().current == this) S().current = nullptr;
}

ResourceLoader& ResourceLoader::Current() { return S().current ? *S().current : BuiltIn(); }

std::optional<Chunk> ResourceLoader::ReadFile(const std::string& fileName) {
  std::string name = fileName;
  // "Main.lua" and "Main" both look for "Main.lua". A bare ".lua" becomes empty and is refused by
  // CheckName.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  std::string rel;
  const char* why = "";
  if (!CheckName(name, &rel, &why)) {
    Log::Error("refused script name '" + fileName + "': " + why);
    return std::nullopt;
  }
  for (const auto& folder : S().searchPaths) {
    fs::path path = fs::path(folder) / (rel + ".lua");
    std::error_code ec;
    // An error while testing the path also counts as no file here, and the search goes on.
    if (!fs::is_regular_file(path, ec)) continue;
    if (!Inside(folder, path)) {
      Log::Error("refused script name '" + fileName + "': it leads out of " + folder);
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      Log::Error("cannot read " + path.string());
      continue;
    }
    return Chunk(std::move(bytes));
  }
  return std::nullopt;
}

void ResourceLoader::AddSearchPath(std::string folder) { S().searchPaths.push_back(std::move(folder)); }

std::vector<std::string> ResourceLoader::SearchPaths() { return S().searchPaths; }

void ResourceLoader::Reset() {
  S().searchPaths.clear();
  S().current = nullptr;
}

}  // namespace engine::lua
