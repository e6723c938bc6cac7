/*
 * Reads, writes, copies and hashes files for scripts, and turns file bytes into UTF-8 text and
 * lines. A path first goes through Locate, which picks a root and resolves the path in it; Checked
 * turns a refusal into an exception, while FileExists answers false. The full path then goes to
 * ReadWhole, WriteWhole or the MD5 call. ReadAllText adds DecodeText to that, and ReadAllLines
 * adds SplitLines on top.
 */
#include "toolkit/FileUtils.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/io/Md5.h"
#include "framework/data/FileBytes.h"
#include "framework/io/SafePath.h"
#include "framework/strings/Utf8.h"

namespace fs = std::filesystem;
namespace SafePath = morvane::SafePath;
using morvane::Framework::AppendUtf8;

namespace Game {

namespace {

// Compares text alone, to choose a root; ResolveWithin makes the actual decision. The separator
// after the root is required: with root "/data/app/" the path "/data/app/x" is below it, while
// "/data/apple" and the root itself are not.
bool Below(std::string_view root, std::string_view path) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  return !root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root &&
         (path[root.size()] == '/' || path[root.size()] == '\\');
}

// The checked full path, or nothing with the reason in *why.
std::optional<std::string> Locate(const std::string& path, bool forWriting, std::string* why) {
  const std::string& persistent = engine::Application::PersistentDataPath();
  const std::string& package = engine::Application::StreamingAssetsPath();
  // The package is the root only for reads of an absolute path below it. If persistent storage
  // lies inside the package folder, paths below it still use the persistent root, as do relative
  // paths and writes.
  const bool inPackage = !forWriting && !package.empty() && !path.empty() && path.front() == '/' &&
                         Below(package, path) && !Below(persistent, path);
  SafePath::Refusal reason = SafePath::Refusal::None;
  auto full = SafePath::ResolveWithin(inPackage ? package : persistent, path, &reason);
  if (!full && why) *why = SafePath::Describe(reason);
  return full;
}

std::string Checked(const std::string& path, bool forWriting) {
  std::string why;
  auto full = Locate(path, forWriting, &why);
  if (!full)
    throw std::runtime_error("refused path \"" + path + "\" (" + why + "): " +
                             (forWriting ? "writes stay below persistent storage"
                                         : "reads stay below persistent storage or the app package"));
  return *full;
}

std::string ReadWhole(const std::string& full, const std::string& path) {
  std::error_code ec;
  // Folders are ruled out first to get their own message; errors name the path as the caller wrote
  // it.
  if (fs::is_directory(full, ec)) throw std::runtime_error("\"" + path + "\" is a folder");
  auto bytes = morvane::Framework::ReadFileBytes(full);
  if (!bytes) throw std::runtime_error("could not find file \"" + path + "\"");
  return std::move(*bytes);
}

void WriteWhole(const std::string& full, std::string_view bytes) {
  fs::path target(full);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create folder of \"" + full + "\": " + ec.message());
  }
  morvane::Framework::WriteFileAtomically(target, bytes);
}

constexpr uint32_t kReplacement = 0xFFFD;

std::string DecodeUtf16(std::string_view b, bool big) {
  std::string out;
  auto unit = [&](std::size_t i) -> uint32_t {
    const auto lo = static_cast<uint8_t>(b[i + (big ? 1 : 0)]);
    const auto hi = static_cast<uint8_t>(b[i + (big ? 0 : 1)]);
    return static_cast<uint32_t>(hi) << 8 | lo;
  };
  std::size_t i = 0;
  for (; i + 2 <= b.size(); i += 2) {
    uint32_t u = unit(i);
    // A high surrogate needs a low one right after it. The units D83D DE00 give 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, and the extra step of 2 skips the low half.
    if (u >= 0xD800 && u < 0xDC00) {
      if (i + 4 <= b.size()) {
        uint32_t v = unit(i + 2);
        if (v >= 0xDC00 && v < 0xE000) {
          AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          i += 2;
          continue;
        }
      }
      // Only the lone high half is replaced; the unit after it is decoded in its own right on the
      // next pass.
      AppendUtf8(out, kReplacement);
    } else if (u >= 0xDC00 && u < 0xE000) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  if (i < b.size()) AppendUtf8(out, kReplacement);  // an odd byte at the end
  return out;
}

std::string DecodeUtf32(std::string_view b, bool big) {
  std::string out;
  std::size_t i = 0;
  for (; i + 4 <= b.size(); i += 4) {
    uint32_t cp = 0;
    for (int k = 0; k < 4; ++k) {
      // Takes the most significant byte first in either order: little-endian 41 00 00 00 is read
      // from index 3 down to 0 and gives 0x41.
      const auto byte = static_cast<uint8_t>(b[i + static_cast<std::size_t>(big ? k : 3 - k)]);
      cp = cp << 8 | byte;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = kReplacement;
    AppendUtf8(out, cp);
  }
  if (i < b.size()) AppendUtf8(out, kReplacement);
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string FileUtils::DecodeText(std::string_view bytes) {
  using namespace std::string_view_literals;
  // UTF-32 must be tested before UTF-16, because its little-endian mark FF FE 00 00 begins with
  // the UTF-16 mark FF FE. The sv suffix keeps the zero bytes, at which a plain C string would
  // end.
  if (StartsWith(bytes, "\xFF\xFE\0\0"sv)) return DecodeUtf32(bytes.substr(4), false);
  if (StartsWith(bytes, "\0\0\xFE\xFF"sv)) return DecodeUtf32(bytes.substr(4), true);
  if (StartsWith(bytes, "\xFF\xFE"sv)) return DecodeUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF"sv)) return DecodeUtf16(bytes.substr(2), true);
  return morvane::Framework::Utf8Sanitize(morvane::Framework::StripBom(bytes));
}

std::vector<std::string> FileUtils::SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one break: in "a\r\nb" the CR at 1 ends "a", i moves to the LF at 2 and the
    // next line starts at 3.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string FileUtils::md5file(const std::string& file) {
  try {
    // The path check sits inside the try, so a refused path gets the same message prefix.
    return engine::io::ToHex(engine::io::Md5File(Checked(file, false)));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

void FileUtils::WriteFileBytes(const std::string& path, std::string_view bytes) {
  WriteWhole(Checked(path, true), bytes);
}

void FileUtils::CopyFile(const std::string& source, const std::string& target) {
  // Both paths are checked before any reading, and the source is read whole before the target is
  // touched.
  const std::string from = Checked(source, false);
  const std::string to = Checked(target, true);
  WriteWhole(to, ReadWhole(from, source));
}

std::vector<std::string> FileUtils::ReadAllLines(const std::string& path) {
  return SplitLines(ReadAllText(path));
}

std::string FileUtils::ReadAllText(const std::string& path) {
  return DecodeText(ReadWhole(Checked(path, false), path));
}

std::string FileUtils::ReadAll(const std::string& path) {
  return ReadWhole(Checked(path, false), path);
}

bool FileUtils::FileExists(const std::string& path) {
  // A folder, a refused path and a failed lookup all give false; ec keeps is_regular_file from
  // throwing.
  auto full = Locate(path, false, nullptr);
  std::error_code ec;
  return full && fs::is_regular_file(*full, ec);
}

}  // namespace Game
