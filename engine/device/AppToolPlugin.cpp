/*
 * Builds the Android tool plugin: a set of named methods, each a small function that first checks
 * its argument count, then converts its arguments, then answers. Names that point into the app
 * package go through PackagePath before any file is touched, and a name it refuses gets the same
 * answer as a file that does not exist. Bad arguments and unmeasurable free space surface as
 * AndroidJavaException carrying a Java exception name, while the unpack calls report a missing
 * source or lack of room through their return codes. No state is kept between calls.
 */
#include "engine/device/AppToolPlugin.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Application.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// The count must match exactly. Each method calls this before reading arguments, which is what
// makes the later unchecked a[1] valid.
void ExpectArgs(const AndroidArgs& args, std::size_t count, const char* method) {
  if (args.size() != count)
    throw AndroidJavaException(std::string("java.lang.NoSuchMethodError: ") + method + " takes " +
                               std::to_string(count) + " arguments, got " + std::to_string(args.size()));
}

// For arguments that may not be null: an empty conversion result becomes a Java
// NullPointerException naming the index, so callers can use the string directly.
std::string RequiredString(const AndroidArgs& args, std::size_t index) {
  auto s = args.at(index).AsString();
  if (!s) throw AndroidJavaException("java.lang.NullPointerException: argument " + std::to_string(index));
  return *s;
}

// A name inside the app package. Package names are the client's own constants, but a package
// never holds anything above its root, so climbing names simply do not exist there.
std::optional<fs::path> PackagePath(const std::string& name) {
  const std::string& root = Application::StreamingAssetsPath();
  // With an empty root the result would be relative to the working directory, so no name resolves
  // until the root is known. A leading separator would make the name absolute.
  if (root.empty() || name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  fs::path out(root);
  std::size_t start = 0;
  // The bound is <= because a name ending in a separator yields one last empty segment, which is
  // skipped: "a//b/" splits into "a", "", "b", "" and becomes root/a/b.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string segment = name.substr(start, end - start);
    start = end + 1;
    // Refused even where the climb would stay inside, as in "a/../b"; the path is never
    // normalised, so the segment alone decides.
    if (segment == "..") return std::nullopt;
    if (segment.empty() || segment == ".") continue;
    // On Windows a segment such as "C:" is a root name, and appending it with /= would replace the
    // package root instead of extending it.
    if (segment.find(':') != std::string::npos) return std::nullopt;
    out /= segment;
  }
  return out;
}

// Free bytes where `path` lives (its nearest existing ancestor when it does not exist yet).
int64_t FreeBytes(fs::path path) {
  std::error_code ec;
  // Made absolute first so that a relative path also has a chain of parents to climb.
  path = fs::absolute(path, ec);
  // A file system root is its own parent, which ends the climb. For /data/app/new/sub with only
  // /data/app present, the space is measured at /data/app.
  while (!path.empty() && !fs::exists(path, ec) && path.has_parent_path() && path.parent_path() != path)
    path = path.parent_path();
  // This call resets ec when it succeeds, so the check below concerns only the space query and not
  // the probes above.
  auto info = fs::space(path, ec);
  if (ec)
    throw AndroidJavaException("java.io.IOException: free space of " + path.string() + ": " + ec.message());
  return static_cast<int64_t>(info.available);
}

// Copies one file so that the target is either the old file or the whole new one.
void CopyWhole(const fs::path& from, const fs::path& to) {
  // These are the throwing overloads: a failed step leaves through an exception, before the rename
  // has touched the target.
  fs::create_directories(to.parent_path());
  fs::path temp = to;
  // The temporary sits beside the target so the rename stays within one file system. One left by
  // an interrupted copy is simply overwritten.
  temp += ".tmp";
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing);
  fs::rename(temp, to);
}

int32_t UnpackFile(const std::string& file, const std::string& folder) {
  auto source = PackagePath(file);
  std::error_code ec;
  if (!source || !fs::is_regular_file(*source, ec)) return kUnpackMissing;
  auto size = fs::file_size(*source, ec);
  if (ec) return kUnpackMissing;
  // The full size is required even when an older copy exists, since old file and temporary are on
  // disk together until the rename. An exact fit is accepted.
  if (static_cast<int64_t>(size) > FreeBytes(folder)) return kUnpackNoRoom;
  // Only the last part of the package name is kept: "cfg/a.bin" unpacked to "/out" becomes
  // "/out/a.bin".
  CopyWhole(*source, fs::path(folder) / source->filename());
  return kUnpackStarted;
}

// Works in two passes, first listing and summing, then copying, so a lack of room is found before
// anything is written.
int32_t UnpackFolder(const std::string& src, const std::string& dst) {
  auto source = PackagePath(src);
  std::error_code ec;
  if (!source || !fs::is_directory(*source, ec)) return kUnpackMissing;
  // Plain files only; links inside the package are not followed.
  std::vector<fs::path> files;
  uint64_t total = 0;
  for (auto it = fs::recursive_directory_iterator(*source, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    files.push_back(it->path());
    total += it->file_size(ec);
  }
  // A walk that broke off has an incomplete list and total, so nothing is copied.
  if (ec) return kUnpackMissing;
  if (static_cast<int64_t>(total) > FreeBytes(dst)) return kUnpackNoRoom;
  // Subfolders are kept relative to the source: with src "ui", the file ui/icons/a.png lands in
  // dst/icons/a.png. Empty folders are not recreated, and if a copy throws, the files already
  // copied stay.
  for (const auto& file : files) CopyWhole(file, fs::path(dst) / file.lexically_relative(*source));
  return kUnpackStarted;
}

}  // namespace

std::shared_ptr<AndroidPlugin> MakeAppToolPlugin() {
  auto tool = std::make_shared<AndroidPlugin>(kAppToolClass);
  // Commands have no effect here; the bridge's call record shows what was sent.
  tool->Define("CmdString", [](const AndroidArgs& a) {
    ExpectArgs(a, 2, "CmdString");
    RequiredString(a, 0);
    // The result is dropped, so unlike the first argument this one may convert to nothing.
    a[1].AsString();
    return AndroidValue();
  });
  tool->Define("CmdJson", [](const AndroidArgs& a) {
    ExpectArgs(a, 2, "CmdJson");
    RequiredString(a, 0);
    a[1].AsString();
    return AndroidValue();
  });
  tool->Define("ReadFile", [](const AndroidArgs& a) -> AndroidValue {
    ExpectArgs(a, 1, "ReadFile");
    auto path = PackagePath(RequiredString(a, 0));
    std::error_code ec;
    // Null means there is no such file; an existing empty file gives an empty byte array instead.
    if (!path || !fs::is_regular_file(*path, ec)) return nullptr;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return nullptr;
    return AndroidValue::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  });
  tool->Define("GetCellType", [](const AndroidArgs& a) {
    ExpectArgs(a, 0, "GetCellType");
    return AndroidValue(int32_t{0});
  });
  tool->Define("GetSignalStrenth", [](const AndroidArgs& a) {
    ExpectArgs(a, 0, "GetSignalStrenth");
    return AndroidValue(int32_t{0});
  });
  tool->Define("GetWifiInfo", [](const AndroidArgs& a) {
    ExpectArgs(a, 0, "GetWifiInfo");
    return AndroidValue(std::string("0"));
  });
  tool->Define("isEmulator", [](const AndroidArgs& a) {
    ExpectArgs(a, 0, "isEmulator");
    return AndroidValue(false);
  });
  tool->Define("UnpackFile", [](const AndroidArgs& a) {
    ExpectArgs(a, 2, "UnpackFile");
    return AndroidValue(UnpackFile(RequiredString(a, 0), RequiredString(a, 1)));
  });
  tool->Define("UnpackFolder", [](const AndroidArgs& a) {
    ExpectArgs(a, 2, "UnpackFolder");
    return AndroidValue(UnpackFolder(RequiredString(a, 0), RequiredString(a, 1)));
  });
  // Unpacks finish inside their call, so there is never one under way.
  tool->Define("GetUnpackInfo", [](const AndroidArgs& a) {
    ExpectArgs(a, 0, "GetUnpackInfo");
    return AndroidValue(std::string("done"));
  });
  tool->Define("CheckAssets", [](const AndroidArgs& a) {
    ExpectArgs(a, 1, "CheckAssets");
    auto path = PackagePath(RequiredString(a, 0));
    std::error_code ec;
    // True for folders as well as files, whereas ReadFile accepts regular files only.
    return AndroidValue(path && fs::exists(*path, ec));
  });
  tool->Define("GetFreeDisk", [](const AndroidArgs& a) {
    ExpectArgs(a, 0, "GetFreeDisk");
    const std::string& persistent = Application::PersistentDataPath();
    // Throws rather than answering 0, which would read as a full disk.
    if (persistent.empty()) throw AndroidJavaException("java.io.IOException: no persistent folder");
    return AndroidValue(FreeBytes(persistent));
  });
  return tool;
}

}  // namespace engine
