#pragma once
// Keeps names that arrive from outside (servers, asset lists, scripts) inside the folder they are
// meant for. A name is a relative path; backslashes count as separators, so Windows-style names
// from older lists keep working while "..\x" or "\\host\share" are caught like their slash forms.
#include <optional>
#include <string>
#include <string_view>

namespace morvane::SafePath {

enum class Refusal {
  None,
  Empty,          // nothing left once "." and empty segments are dropped
  Absolute,       // leading "/" or "\" (also "//host" and "\\host")
  Prefix,         // a ":" anywhere: drive letters, URL schemes, alternate streams
  ParentSegment,  // a ".." segment, wherever it stands
  BadCharacter,   // NUL or another control character
  NoRoot,         // the root folder is empty
  OutsideRoot,    // on disk, a symlink leads out of the root (or dangles); or a whole path lies elsewhere
};

const char* Describe(Refusal why);

// Pure check, no disk access: the name with "/" separators and without "." or empty segments
// ("a\\b" and "./a//b/" both give "a/b"), or nothing when the name is refused.
std::optional<std::string> Normalize(std::string_view name, Refusal* why = nullptr);
inline bool IsSafe(std::string_view name) {
  return Normalize(name).has_value();
}

// root + "/" + the normalised name, when the name passes Normalize and no existing symlink along
// the way leads out of root. Otherwise nothing, and an error line in the engine log naming the
// refused name and the reason.
std::optional<std::string> Resolve(std::string_view root, std::string_view name, Refusal* why = nullptr);

// For paths that may be given whole (scripts pass file-system paths): a relative path counts from
// root; an absolute one must lie below root, and its part below root is then
// checked as Resolve checks a name ("root/../x" is refused for its "..", "/etc/x" as outside).
// Refusals are logged like Resolve's.
std::optional<std::string> ResolveWithin(std::string_view root, std::string_view path, Refusal* why = nullptr);

}  // namespace morvane::SafePath
