/*
 * Turns an outside name into a path under a root folder, or refuses it with a reason. Normalize
 * judges the text alone; Resolve adds the disk check of StaysInside and joins root and name;
 * ResolveWithin first cuts the root off an absolute path and hands the rest to Resolve. The text
 * check comes first because the disk walk relies on single slashes and the absence of ".."
 * segments.
 */
#include "framework/io/SafePath.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace morvane::SafePath {

namespace {

// Names may be hostile, so the log shows control bytes as \xNN rather than raw.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable; a line feed (0x0a) becomes
    // the four characters \x0a and cannot start a new log line.
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void LogRefusal(std::string_view root, std::string_view name, Refusal why) {
  engine::Log::Error("refused path \"" + Printable(name) + "\" under \"" + Printable(root) +
                     "\": " + Describe(why));
}

std::optional<std::string> Refuse(Refusal* why, Refusal reason) {
  if (why) *why = reason;
  return std::nullopt;
}

// Compares whole path components, not characters, so "/data/ab" does not count as inside
// "/data/a"; the root itself does.
bool IsInside(const fs::path& canonicalRoot, const fs::path& canonicalPath) {
  auto r = canonicalRoot.begin();
  auto p = canonicalPath.begin();
  for (; r != canonicalRoot.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == canonicalPath.end() || *r != *p) return false;
  }
  return true;
}

// Walks the existing part of root/name. A dangling symlink is refused outright: writing through
// it would create its target wherever it points. Live symlinks are resolved by weakly_canonical,
// and the result must stay under the resolved root.
bool StaysInside(const fs::path& root, const std::string& normalized) {
  std::error_code ec;
  fs::path prefix = root;
  std::size_t start = 0;
  while (start <= normalized.size()) {
    std::size_t slash = normalized.find('/', start);
    if (slash == std::string::npos) slash = normalized.size();
    prefix /= normalized.substr(start, slash - start);
    start = slash + 1;
    auto st = fs::symlink_status(prefix, ec);
    // Below a missing component there is nothing to check, so the walk ends; weakly_canonical then
    // resolves the part that exists and keeps the rest as text.
    if (ec || st.type() == fs::file_type::not_found) break;
    // symlink_status looks at the link itself and status at its target; together they show a link
    // whose target is missing.
    if (fs::is_symlink(st) && !fs::exists(fs::status(prefix, ec))) return false;
  }
  fs::path canonicalRoot = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path canonicalPath = fs::weakly_canonical(root / normalized, ec);
  if (ec) return false;
  return IsInside(canonicalRoot, canonicalPath);
}

}  // namespace

const char* Describe(Refusal why) {
  switch (why) {
    case Refusal::None:
      return "accepted";
    case Refusal::Empty:
      return "empty name";
    case Refusal::Absolute:
      return "absolute path";
    case Refusal::Prefix:
      return "drive or scheme prefix";
    case Refusal::ParentSegment:
      return "\"..\" segment";
    case Refusal::BadCharacter:
      return "control character";
    case Refusal::NoRoot:
      return "no root folder";
    case Refusal::OutsideRoot:
      return "leads outside the root folder";
  }
  return "refused";
}

std::optional<std::string> Normalize(std::string_view name, Refusal* why) {
  if (why) *why = Refusal::None;
  // The whole name is scanned before it is split, so "C:\.." is reported as a prefix and not as a
  // parent segment.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return Refuse(why, Refusal::BadCharacter);
    if (c == ':') return Refuse(why, Refusal::Prefix);
  }
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return Refuse(why, Refusal::Absolute);

  std::string out;
  out.reserve(name.size());
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    // Moved on before the tests below, as an empty or "." segment skips the rest of the loop body.
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return Refuse(why, Refusal::ParentSegment);
    if (!out.empty()) out += '/';
    out += segment;
  }
  if (out.empty()) return Refuse(why, Refusal::Empty);
  return out;
}

std::optional<std::string> Resolve(std::string_view root, std::string_view name, Refusal* why) {
  Refusal reason = Refusal::None;
  std::optional<std::string> normalized;
  if (root.empty()) {
    reason = Refusal::NoRoot;
  } else if (normalized = Normalize(name, &reason); normalized && !StaysInside(fs::path(root), *normalized)) {
    reason = Refusal::OutsideRoot;
  }
  if (why) *why = reason;
  if (reason != Refusal::None) {
    LogRefusal(root, name, reason);
    return std::nullopt;
  }
  // Trailing slashes of the root go, but a root of "/" keeps its one: "/data//" and "a/b" give
  // "/data/a/b".
  std::string full(root);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  if (full != "/") full += '/';
  full += *normalized;
  return full;
}

std::optional<std::string> ResolveWithin(std::string_view root, std::string_view path, Refusal* why) {
  if (path.empty() || (path.front() != '/' && path.front() != '\\')) return Resolve(root, path, why);
  std::string_view base = root;
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.remove_suffix(1);
  // A separator must follow the root's text, or "/data/ab" would pass as below "/data/a"; the size
  // test comes first so that the index is in range.
  bool below = !base.empty() && base.front() == '/' && path.size() > base.size() &&
               path.substr(0, base.size()) == base && (path[base.size()] == '/' || path[base.size()] == '\\');
  if (base == "/") below = true;
  if (!below) {
    Refusal reason = root.empty() ? Refusal::NoRoot : Refusal::OutsideRoot;
    if (why) *why = reason;
    LogRefusal(root, path, reason);
    return std::nullopt;
  }
  // Resolve refuses a leading separator, so those are cut too: with root "/data", "/data//x/y"
  // leaves "x/y".
  std::string_view rest = path.substr(base == "/" ? 0 : base.size());
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  return Resolve(root, rest, why);
}

}  // namespace morvane::SafePath
