/*
 * Encodes the text and binary side files of a content folder, and keeps the folder itself in
 * memory until it is written. ContentFolder stores files by "section/name" key and gives each a
 * real name; the list, the dependencies and the paths on disk are all derived from those stored
 * entries. The small Put helpers append little-endian values and raise std::invalid_argument where
 * a value does not fit its field. Output order follows the order in which things were added, so
 * the same calls give the same bytes.
 */
#include "tools/content/ContentWriters.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace morvane::tools {
namespace {

// The length byte counts bytes, not characters, so 255 bytes pass and 256 raise before anything is
// appended.
void PutShortString(std::vector<uint8_t>& out, const std::string& s) {
  if (s.size() > 255) throw std::invalid_argument("short string longer than 255 bytes: " + s);
  out.push_back(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Takes 32 bits so that an oversized value is caught before it is narrowed. 0x1234 is written as
// 34 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  if (v > 0xffff) throw std::invalid_argument("value does not fit 16 bits");
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The wide unsigned parameter also catches negative ints cast by callers: -1 becomes a huge value
// and is refused.
void PutU8(std::vector<uint8_t>& out, std::size_t v) {
  if (v > 255) throw std::invalid_argument("count does not fit a byte");
  out.push_back(static_cast<uint8_t>(v));
}

// Splits at the last slash, so "a/b/c" gives section "a/b" and name "c". Keys such as "x", "/x"
// and "x/" are refused, since one half would be missing or empty.
std::pair<std::string, std::string> SplitKey(const std::string& key) {
  auto slash = key.find_last_of('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == key.size())
    throw std::invalid_argument("bundle key needs a section and a name: " + key);
  return {key.substr(0, slash), key.substr(slash + 1)};
}

}  // namespace

std::string VersionDocumentJson(const VersionDocumentSpec& s) {
  Json doc = {{"assversion", s.assversion}, {"firstpack", s.firstpack}, {"appversion", s.appversion},
              {"codeversion", s.codeversion}, {"temp", s.temp},           {"inisize", s.inisize},
              {"combine", s.combine},        {"cbsize", s.cbsize}};
  return doc.dump();
}

// Builds one line such as "hero=hero_0012ab34,120", or "hero=hero_0012ab34,120,64" when an offset
// of 64 is given.
void NetAssetsList::Add(const std::string& section, std::string key, std::string realName, int64_t size,
                        std::optional<int64_t> offset) {
  std::string line = std::move(key);
  line.append("=").append(realName).append(",").append(std::to_string(size));
  if (offset) line.append(",").append(std::to_string(*offset));
  AddLine(section, std::move(line));
}

void NetAssetsList::AddLine(const std::string& section, std::string line) {
  auto it = std::find_if(sections_.begin(), sections_.end(), [&](auto& s) { return s.first == section; });
  if (it == sections_.end()) {
    sections_.emplace_back(section, std::vector<std::string>{});
    // The search ended at end(), and emplace_back may invalidate iterators, so the new section is
    // looked up afresh.
    it = sections_.end() - 1;
  }
  it->second.push_back(std::move(line));
}

// Pairs are appended, so setting the same firstComponent twice yields two lines instead of a
// replacement.
void NetAssetsList::SetCombine(std::string firstComponent, std::string pack) {
  combine_.emplace_back(std::move(firstComponent), std::move(pack));
}

// Lines of one section stay together even if sections were added alternately. The combine block
// comes last and is left out when it has no pairs.
std::string NetAssetsList::Text() const {
  std::string out;
  for (const auto& [name, lines] : sections_) {
    out += "[" + name + "]\n";
    for (const auto& l : lines) out += l + "\n";
  }
  if (!combine_.empty()) {
    out += "[combine]\n";
    for (const auto& [k, v] : combine_) out += k + "=" + v + "\n";
  }
  return out;
}

void NetAssetsList::Write(const std::filesystem::path& folder, const std::string& version) const {
  const std::string text = Text();
  WriteFileAtomic(folder / ("assets" + version + ".txt"), text);
  WriteFileAtomic(folder / ("assets" + version + ".ini"), text);
}

std::string BuiltInListText(const std::vector<std::string>& entryPaths) {
  std::string out;
  for (std::size_t i = 0; i < entryPaths.size(); ++i) {
    if (i) out += ",";
    out += entryPaths[i];
  }
  return out;
}

// Names are numbered by first appearance, and each bundle owns a run of words in info: a
// dependency count, then that many name numbers. For a needing b, and b needing nothing, info is
// [1, 1, 0] and the names are a, b. The entries are 0x00000000 and 0x00020001: low half the name
// number, high half the position of the run.
std::vector<uint8_t> ManifestBytes(const DependencyList& bundles) {
  std::vector<std::string> names;
  auto indexOf = [&names](const std::string& n) -> uint32_t {
    auto it = std::find(names.begin(), names.end(), n);
    if (it != names.end()) return static_cast<uint32_t>(it - names.begin());
    names.push_back(n);
    return static_cast<uint32_t>(names.size() - 1);
  };
  std::vector<uint32_t> entries;
  std::vector<uint32_t> info;
  for (const auto& [bundle, deps] : bundles) {
    const uint32_t nameIndex = indexOf(bundle);
    const auto position = static_cast<uint32_t>(info.size());
    // Both halves must fit 16 bits before they are packed, or the shift would silently drop bits.
    // Dependency numbers and the table sizes are checked by PutU16 further down.
    if (position > 0xffff || nameIndex > 0xffff) throw std::invalid_argument("manifest too large");
    info.push_back(static_cast<uint32_t>(deps.size()));
    for (const auto& d : deps) info.push_back(indexOf(d));
    entries.push_back(nameIndex | (position << 16));
  }
  std::vector<uint8_t> out;
  PutU16(out, static_cast<uint32_t>(entries.size()));
  PutU32(out, static_cast<uint32_t>(info.size()));
  PutU16(out, static_cast<uint32_t>(names.size()));
  for (uint32_t e : entries) PutU32(out, e);
  for (uint32_t w : info) PutU16(out, w);
  for (const auto& n : names) PutShortString(out, n);
  return out;
}

std::vector<uint8_t> VariantListBytes(const VariantListSpec& spec) {
  std::vector<uint8_t> out;
  PutU8(out, spec.keywords.size());
  for (const auto& k : spec.keywords) PutShortString(out, k);
  PutU8(out, spec.shaders.size());
  for (const auto& s : spec.shaders) {
    PutShortString(out, s.name);
    PutU8(out, static_cast<std::size_t>(s.passType));
    PutU8(out, s.variants.size());
    for (const auto& v : s.variants) {
      // A variant is its length followed by one byte per value: {0, 2} becomes 02 00 02.
      PutU8(out, v.size());
      for (int i : v) PutU8(out, static_cast<std::size_t>(i));
    }
  }
  return out;
}

// 30 seconds with a and b gives "30=a,b" and a line end, so records can simply be appended one
// after another. UseListText, in contrast, ends without a line break.
std::string UseRecordLine(int seconds, const std::vector<std::string>& names) {
  std::string out = std::to_string(seconds) + "=";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += names[i];
  }
  return out + "\n";
}

std::string UseListText(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += "\n";
    out += names[i];
  }
  return out;
}

// The hash covers the whole key, so equal names in different sections normally still get different
// real names. It ignores the content: a key keeps its real name when its bytes change. The
// unsigned char matters for bytes above 127, which would otherwise be sign-extended where char is
// signed.
std::string ContentFolder::MakeRealName(const std::string& key) {
  uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return SplitKey(key).second + "_" + hex;
}

void ContentFolder::AddBundle(const std::string& key, BundleWriter bundle, std::vector<std::string> dependencyKeys,
                              std::string realName) {
  auto [section, name] = SplitKey(key);
  File f{section, name, realName.empty() ? MakeRealName(key) : std::move(realName), suffix_, {}, std::move(dependencyKeys),
         true};
  // The name is part of the serialized document, so it must be set before Bytes is called.
  // f.realName is used because the parameter may have been moved from.
  bundle.setName(section + "/" + f.realName + suffix_);
  f.bytes = bundle.Bytes();
  // Tested before the assignment below, which would insert the key. A repeated key replaces the
  // file but keeps its original place in the order.
  if (!files_.count(key)) order_.push_back(key);
  files_[key] = std::move(f);
}

void ContentFolder::AddFile(const std::string& key, std::vector<uint8_t> bytes, std::string suffix,
                            std::string realName) {
  auto [section, name] = SplitKey(key);
  File f{section, name, realName.empty() ? MakeRealName(key) : std::move(realName), std::move(suffix), std::move(bytes),
         {}, false};
  if (!files_.count(key)) order_.push_back(key);
  files_[key] = std::move(f);
}

void ContentFolder::AddTextFile(const std::string& key, std::string_view text, std::string suffix,
                                std::string realName) {
  AddFile(key, std::vector<uint8_t>(text.begin(), text.end()), std::move(suffix), std::move(realName));
}

// Stores a snapshot under a normal key; calling it again replaces the earlier manifest.
void ContentFolder::AddManifest() { AddFile("txt/manifest", Manifest(), ".txt"); }

// Section and real name without the suffix, the form used in the manifest's dependencies and the
// built-in list. An unknown key raises std::out_of_range.
std::string ContentFolder::EntryPath(const std::string& key) const {
  const File& f = files_.at(key);
  return f.section + "/" + f.realName;
}

std::string ContentFolder::RelativePath(const std::string& key) const { return EntryPath(key) + files_.at(key).suffix; }

const std::vector<uint8_t>& ContentFolder::Bytes(const std::string& key) const { return files_.at(key).bytes; }

std::vector<std::string> ContentFolder::Keys() const { return order_; }

NetAssetsList ContentFolder::List() const {
  NetAssetsList list;
  for (const auto& key : order_) {
    const File& f = files_.at(key);
    list.Add(f.section, f.name, f.realName, static_cast<int64_t>(f.bytes.size()));
  }
  return list;
}

DependencyList ContentFolder::Dependencies() const {
  DependencyList out;
  for (const auto& key : order_) {
    const File& f = files_.at(key);
    if (!f.bundle) continue;
    std::vector<std::string> deps;
    // Keys are resolved at this point, so the order of adding bundles does not matter. A
    // dependency that matches no stored file is passed through as written.
    for (const auto& d : f.dependencyKeys) deps.push_back(files_.count(d) ? EntryPath(d) : d);
    out.emplace_back(EntryPath(key), std::move(deps));
  }
  return out;
}

void ContentFolder::WriteFile(const std::string& key, const std::filesystem::path& root) const {
  WriteFileAtomic(root / RelativePath(key), Bytes(key));
}

// The list is written after the files, so by the time it appears the files it names are in place.
// Other files already in the folder are left alone.
void ContentFolder::WriteAll(const std::filesystem::path& root, const std::string& version) const {
  for (const auto& key : order_) WriteFile(key, root);
  List().Write(root, version);
}

}  // namespace morvane::tools
