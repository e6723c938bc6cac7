#include "framework/ini/FastIni.h"

#include <algorithm>

#include "framework/data/DataError.h"
#include "framework/data/FileBytes.h"
#include "framework/strings/Utf8.h"

namespace morvane::Framework {

namespace {

// The lines from `from` up to the next section header: room for a section's keys is made once,
// so its table never grows while it fills.
std::size_t LinesBeforeNextSection(std::string_view s, std::size_t from) {
  std::size_t count = 0;
  while (from < s.size() && s[from] != '[') {
    ++count;
    const std::size_t lf = s.find('\n', from);
    if (lf == std::string_view::npos) break;
    from = lf + 1;
  }
  return count;
}

}  // namespace

void FastIni::LoadFromFile(const std::filesystem::path& path) {
  const std::string key = path.string();
  if (key == lastPath_) return;
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    Publish(std::string());
    return;
  }
  std::string text = Utf8Sanitize(StripBom(*bytes));
  if (!text.empty()) LoadData(std::move(text));
  lastPath_ = key;
}

void FastIni::LoadData(std::span<const uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  LoadData(Utf8Sanitize(StripBom(raw)));
}

void FastIni::LoadData(std::string str) { Publish(std::move(str)); }

void FastIni::Publish(std::string str) {
  if (str.size() > 0x7FFFFFFFu) ThrowData(DataError::Kind::Argument, "asset list text larger than 2 GiB");
  // An entry takes 24 bytes of table for its 40 to 80 bytes of text; the first block is capped
  // and later ones grow as needed, so text that is mostly comments does not reserve much.
  const std::size_t arenaBytes = std::clamp<std::size_t>(str.size() / 2, 1024, std::size_t{16} << 20);
  auto table = std::make_shared<Table>(std::move(str), arenaBytes);
  // The new table replaces the old one even when the parse stops at a repeated name: what was
  // read before that line stays searchable.
  table_ = table;
  const std::string& s = table->text;
  const std::string_view view(s);
  const std::size_t n = s.size();
  KeyMap* current = nullptr;
  std::size_t start = 0;
  while (start < n) {
    std::size_t lf = view.find('\n', start);
    if (lf == std::string_view::npos) lf = n;
    if (lf > start) {
      const char first = s[start];
      if (first == '[') {
        const std::size_t found = view.substr(start + 1, lf - start - 1).find(']');
        const std::size_t close = found == std::string_view::npos ? lf : start + 1 + found;
        StringSpan name(s, static_cast<int32_t>(start + 1), static_cast<int32_t>(close));
        auto [it, added] = table->pairs.try_emplace(name);
        if (!added) {
          ThrowData(DataError::Kind::Argument, "section \"" + std::string(name.View()) + "\" appears twice");
        }
        current = &it->second;
        current->Bind(&s);
        current->reserve(LinesBeforeNextSection(view, lf + 1));
      } else if (current != nullptr && first != '#') {
        const std::size_t found = view.substr(start, lf - start).find('=');
        const std::size_t eq = found == std::string_view::npos ? lf : start + found;
        if (eq < lf && eq > 0) {
          if (!current->TryAdd(static_cast<uint32_t>(start), static_cast<uint32_t>(eq), static_cast<uint32_t>(lf))) {
            ThrowData(DataError::Kind::Argument, "key \"" + std::string(view.substr(start, eq - start)) +
                                                     "\" appears twice in a section");
          }
        }
      }
    }
    start = lf + 1;
  }
}

const FastIni::KeyMap* FastIni::FindSection(std::string_view sec) const {
  if (!table_) return nullptr;
  const auto it = table_->pairs.find(sec);
  return it == table_->pairs.end() ? nullptr : &it->second;
}

const FastIni::KeyMap* FastIni::FindSection(const StringSpan& sec) const {
  if (!table_) return nullptr;
  const auto it = table_->pairs.find(sec);
  return it == table_->pairs.end() ? nullptr : &it->second;
}

std::optional<std::string_view> FastIni::FindValue(std::string_view block, std::string_view key) const {
  const KeyMap* map = FindSection(block);
  if (map == nullptr) return std::nullopt;
  const auto it = map->find(key);
  if (it == map->end()) return std::nullopt;
  return it->second.View();
}

std::optional<std::string> FastIni::GetValue(std::string_view block, std::string_view key) const {
  auto v = FindValue(block, key);
  if (!v) return std::nullopt;
  return std::string(*v);
}

std::optional<std::string> FastIni::GetValue(const StringSpan& block, const StringSpan& key) const {
  const KeyMap* map = FindSection(block);
  if (map == nullptr) return std::nullopt;
  const auto it = map->find(key);
  if (it == map->end()) return std::nullopt;
  return std::string(it->second.View());
}

}  // namespace morvane::Framework
