/*
 * Parses sectioned key=value text into a list of sections, lets callers look up and change
 * entries, and writes the list back as text. The file and byte loaders clear the list, decode the
 * text and pass it to the string_view parser, which appends sections and feeds their entries
 * through INISection::Add. Add and GetValue both locate plain keys with FindPlain, which switches
 * to a hash index once a section is large. The ini_detail helpers at the end split and convert
 * value text for the record binding, raising DataError on text they reject.
 */
#include "framework/ini/INIReader.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "framework/data/FileBytes.h"
#include "framework/strings/Utf8.h"

namespace morvane::Framework {

namespace {

// Keys and values lose white space at both ends, the Unicode spaces (no-break, ideographic)
// included: hand-edited files carry them as often as plain spaces.
std::string_view Trim(std::string_view s) { return TrimUnicodeSpace(s); }

// A value's line breaks are written as continuation lines (a line feed, then backslash-n), so
// that the reader joins them back into the one value instead of reading new keys.
void AppendValue(std::string& out, std::string_view value) {
  for (char c : value) {
    out.push_back(c);
    if (c == '\n') out += "\\n";
  }
}

std::string RemoveContinuationMarks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      // Skips the two mark characters but keeps the line feed before them, so a value spread over
      // two lines still holds its break.
      ++i;
      continue;
    }
    out.push_back(value[i]);
  }
  return out;
}

}  // namespace

// ---- INISection ------------------------------------------------------------------------------

void INISection::Add(std::string_view rawKey, std::string_view rawValue) {
  const std::string_view key = Trim(rawKey);
  const std::string_view value = Trim(rawValue);
  const std::size_t slash = key.find('\\');
  if (slash != std::string_view::npos) {
    std::string_view rest = key.substr(slash + 1);
    rest = rest.substr(0, rest.find('\\'));  // parts past the second are dropped
    // "a\b\c" with value 1 becomes key b in sub-group a. Returning here means sub-group changes
    // never reach the callbacks.
    Add(key.substr(0, slash), rest, value);
    return;
  }
  const std::size_t at = FindPlain(key);
  if (at < Values.size()) {
    // An unchanged value stops before the callbacks, so a callback that adds the same value again
    // does not start an endless round.
    if (Values[at].value == value) return;
    Values[at].value.assign(value);
  } else {
    Values.push_back(KeyValue{std::string(key), std::string(value)});
    // The index is extended only if it covered every earlier key: with 16 indexed, the 17th is
    // entered at position 16. Otherwise it is left behind and FindPlain rebuilds it on the size
    // mismatch.
    if (indexed_ + 1 == Values.size() && !index_.empty()) {
      index_.emplace(Values.back().key, Values.size() - 1);
      indexed_ = Values.size();
    }
  }
  if (!ValueListener) return;
  const auto found = ValueListener->find(key);
  if (found == ValueListener->end()) return;
  // A copy: a callback may install or remove callbacks while the list runs.
  const std::vector<Listener> callbacks = found->second;
  for (const Listener& cb : callbacks) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!cb) continue;
    try {
      cb(*this);
    } catch (const std::exception& e) {
      engine::Log::Error(engine::MessageAndTrace(e));
    }
  }
}

void INISection::Add(std::string_view index, std::string_view rawKey, std::string_view rawValue) {
  const std::string_view key = Trim(rawKey);
  const std::string_view value = Trim(rawValue);
  auto mate = std::find_if(Mates.begin(), Mates.end(), [&](const IniMate& m) { return m.index == index; });
  if (mate == Mates.end()) {
    Mates.push_back(IniMate{std::string(index), {KeyValue{std::string(key), std::string(value)}}});
    return;
  }
  auto& values = mate->values;
  auto it = std::find_if(values.begin(), values.end(), [&](const KeyValue& kv) { return kv.key == key; });
  // Erasing first keeps a key unique within its group: adding x, y, then x again leaves y, x.
  if (it != values.end()) values.erase(it);
  values.push_back(KeyValue{std::string(key), std::string(value)});
}

namespace {
constexpr std::size_t kIndexFrom = 16;  // below this many keys a scan is cheaper than hashing
}

// Const lookups can land here, so reading a large section may write the mutable index.
void INISection::RebuildIndex() const {
  index_.clear();
  for (std::size_t i = 0; i < Values.size(); ++i) index_.emplace(Values[i].key, i);  // first wins
  indexed_ = Values.size();
}

std::size_t INISection::FindPlain(std::string_view key) const {
  if (Values.size() < kIndexFrom) {
    for (std::size_t i = 0; i < Values.size(); ++i) {
      if (Values[i].key == key) return i;
    }
    return Values.size();
  }
  if (indexed_ != Values.size() || index_.empty()) RebuildIndex();
  auto it = index_.find(key);
  // A hit is checked against Values, since a key renamed in place leaves the size unchanged. The
  // rebuild invalidates the iterator, hence the second find.
  if (it != index_.end() && (it->second >= Values.size() || Values[it->second].key != key)) {
    RebuildIndex();
    it = index_.find(key);
  }
  return it == index_.end() ? Values.size() : it->second;
}

const std::string* INISection::GetValue(std::string_view key) const {
  const std::size_t at = FindPlain(key);
  // The pointer leads into Values, so adding or removing keys can invalidate it.
  return at < Values.size() ? &Values[at].value : nullptr;
}

// ---- INIReader -------------------------------------------------------------------------------

void INIReader::LoadFromFile(const std::filesystem::path& path) {
  // Cleared before the read, so a missing or empty file, or a read that throws, leaves no old
  // sections behind.
  sections.clear();
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return;
  const std::string text = Utf8Sanitize(StripBom(*bytes));
  if (!text.empty()) LoadData(std::string_view(text));
}

void INIReader::LoadData(std::span<const uint8_t> bytes) {
  sections.clear();
  if (bytes.empty()) return;
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The byte-order mark is dropped here too: left in, it would become part of the first line and
  // hide the first section.
  const std::string text = Utf8Sanitize(StripBom(raw));
  LoadData(std::string_view(text));
}

void INIReader::LoadData(std::string_view str) {
  INISection* current = nullptr;
  const std::size_t n = str.size();
  std::size_t start = 0;
  while (start < n) {
    std::size_t lf = str.find('\n', start);
    if (lf == std::string_view::npos) lf = n;
    bool continued = false;
    // Moves lf past each line feed followed by a backslash-n mark, so one entry can span several
    // lines. The bound ensures both mark characters exist before they are read.
    while (lf + 2 < n && str[lf + 1] == '\\' && str[lf + 2] == 'n') {
      continued = true;
      lf = str.find('\n', lf + 2);
      if (lf == std::string_view::npos) lf = n;
    }
    const std::string_view line = str.substr(start, lf - start);
    if (!line.empty() && line.front() == '[') {
      const std::size_t close = line.find(']');
      const std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
      // Each header opens a new section even if the name is taken; FindSection then returns the
      // earlier one.
      sections.emplace_back(std::string(name));
      current = &sections.back();
    } else if (current != nullptr && !(!line.empty() && line.front() == '#')) {
      // Splitting at the first equals sign lets values contain more of them: "url=a=b" gives key
      // url, value a=b.
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos && start + eq > 0) {
        const std::string_view value = line.substr(eq + 1);
        if (continued) {
          current->Add(line.substr(0, eq), RemoveContinuationMarks(value));
        } else {
          current->Add(line.substr(0, eq), value);
        }
      } else if (!line.empty()) {
        // A line without an equals sign is kept as a key with an empty value, which GetString
        // leaves out.
        current->Add(line, "");
      }
    }
    start = lf + 1;
  }
}

INISection* INIReader::FindSection(std::string_view sec) {
  for (INISection& s : sections) {
    if (s.Name == sec) return &s;
  }
  return nullptr;
}

const INISection* INIReader::FindSection(std::string_view sec) const {
  for (const INISection& s : sections) {
    if (s.Name == sec) return &s;
  }
  return nullptr;
}

INISection& INIReader::FindOrCreateSection(std::string_view sec) {
  if (INISection* s = FindSection(sec)) return *s;
  sections.emplace_back(std::string(sec));
  // std::list does not move its elements, so this reference survives later additions and the
  // removal of other sections.
  return sections.back();
}

bool INIReader::RemoveSection(std::string_view name) {
  auto it = std::find_if(sections.begin(), sections.end(), [&](const INISection& s) { return s.Name == name; });
  if (it == sections.end()) return false;
  // Only the first match goes; a later section of the same name remains and is found from then on.
  sections.erase(it);
  return true;
}

std::string INIReader::GetString() const {
  std::string out;
  bool first = true;
  for (const INISection& s : sections) {
    out += first ? "[" : "\n[";
    first = false;
    out += s.Name;
    out += ']';
    for (const KeyValue& kv : s.Values) {
      if (kv.value.empty()) continue;
      out += '\n';
      out += kv.key;
      out += '=';
      AppendValue(out, kv.value);
    }
    for (const IniMate& m : s.Mates) {
      for (const KeyValue& kv : m.values) {
        if (kv.value.empty()) continue;
        out += '\n';
        // Written as group, backslash, key: the form Add splits again on loading.
        out += m.index;
        out += '\\';
        out += kv.key;
        out += '=';
        AppendValue(out, kv.value);
      }
    }
  }
  return out;
}

void INIReader::WriteToFile(const std::filesystem::path& path) const { WriteFileAtomically(path, GetString()); }

// ---- binding helpers -------------------------------------------------------------------------

namespace ini_detail {

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(sep);
    // Empty parts are kept: "a,,b" gives three parts and empty text gives one. The views borrow
    // from text.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

bool ParseBool(std::string_view text) {
  const std::string_view t = TrimUnicodeSpace(text);
  auto same = [&](std::string_view word) {
    // Only the input is lowered, and only its ASCII letters, so the words passed in must be lower
    // case.
    return t.size() == word.size() && std::equal(t.begin(), t.end(), word.begin(), [](char a, char b) {
             return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b;
           });
  };
  if (same("true")) return true;
  if (same("false")) return false;
  std::string message;
  message.append("\"").append(text).append("\" is not a truth value");
  ThrowData(DataError::Kind::Format, message);
}

std::vector<std::string> CompoundParts(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-') kept.push_back(c);
  }
  std::vector<std::string> parts;
  // "(1.5, -2)" is reduced to "1.5,-2" and gives "1.5" and "-2". The parts are copied into strings
  // because kept ends with this function.
  for (std::string_view p : Split(kept, ',')) parts.emplace_back(p);
  return parts;
}

void ThrowNumber(Data::NumberResult r, std::string_view text, const char* type) {
  if (r == Data::NumberResult::Overflow) {
    ThrowData(DataError::Kind::Overflow, "\"" + std::string(text) + "\" is out of range for " + type);
  }
  ThrowData(DataError::Kind::Format, "\"" + std::string(text) + "\" is not a " + type);
}

void ThrowEnum(std::string_view text) {
  // Reached for elements of a list; a single enumeration field that does not parse becomes 0
  // instead.
  ThrowData(DataError::Kind::Format, "\"" + std::string(text) + "\" names no enumeration value");
}

void ThrowTooDeep() {
  // ReadRecord counts from 0 and raises at depth 33, which ends a chain of sections that name each
  // other.
  ThrowData(DataError::Kind::Argument,
            "record sections nest deeper than " + std::to_string(kMaxRecordDepth) + " levels");
}

// ini must not be null; ParseElement tests it before calling.
const INISection* FindSection(const INIReader* ini, std::string_view name) { return ini->FindSection(name); }

}  // namespace ini_detail

}  // namespace morvane::Framework
