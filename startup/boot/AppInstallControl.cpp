/*
 * Fetches the app package with an HTTP range request and gives it to the plug-in once it is
 * complete. Start settles the name and path, StartDownload launches the Download routine, and
 * Finish judges the answer when the request ends. Finish's return value steers Download: false
 * means the temporary file was discarded and a fresh attempt is worthwhile, true means there is
 * nothing more to do in this run. outcome_ records the end state, while Update reports m_Request's
 * progress to the start screen.
 */
#include "startup/boot/AppInstallControl.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/net/DownloadHandlerResumeFile.h"
#include "framework/device/PlatformTool.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"
#include "startup/boot/AppStartUIControl.h"

namespace fs = std::filesystem;

namespace {

// The decimal number after the first "/" that has digits right after it ("bytes 0-9/10"
// gives 10, "bytes */10" too); 0 when there is none or it does not fit.
int64_t TotalOfContentRange(const std::string& header) {
  for (std::size_t slash = header.find('/'); slash != std::string::npos; slash = header.find('/', slash + 1)) {
    const char* first = header.data() + slash + 1;
    const char* last = header.data() + header.size();
    int64_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (end != first) return ec == std::errc() && value > 0 ? value : 0;
  }
  return 0;
}

// The first byte of a "bytes 100-199/200" range; -1 when the header names none.
int64_t StartOfContentRange(const std::string& header) {
  const auto digits = header.find_first_of("0123456789*");
  if (digits == std::string::npos || header[digits] == '*') return -1;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(header.data() + digits, header.data() + header.size(), value);
  // "bytes 100-199/200" stops at the dash and gives 100; "bytes 100" has no dash after the number
  // and gives -1.
  return ec == std::errc() && end < header.data() + header.size() && *end == '-' ? value : -1;
}

// The whole text must be one positive number: "200" gives 200, while "", "200 " and "-5" give 0.
int64_t NumberOr0(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

// A missing or unreadable file counts as empty, so a first download asks for "bytes=0-".
int64_t FileLength(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return 0;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

std::string Format(std::string text, const std::string& arg0, const std::string& arg1 = {}) {
  for (auto [tag, value] : {std::pair<const char*, const std::string*>{"{0}", &arg0}, {"{1}", &arg1}}) {
    auto pos = text.find(tag);
    if (pos != std::string::npos) text.replace(pos, 3, *value);
  }
  return text;
}

}  // namespace

std::optional<std::string> AppInstallControl::PackageFileName() {
  // Version "1.2" makes "app1.2.apk" and a missing one "app.apk"; a version with a slash is
  // refused below.
  const std::string version = LocalSetting::version ? LocalSetting::version->appversion : std::string();
  const std::string name = "app" + version + ".apk";
  // The version comes from the server: the name it makes must stay one plain file name.
  morvane::SafePath::Refusal why = morvane::SafePath::Refusal::None;
  auto normal = morvane::SafePath::Normalize(name, &why);
  if (!normal || *normal != name || name.find('/') != std::string::npos) {
    engine::Log::Error("AppInstall: refused package name \"" + name.substr(0, 128) + "\": " +
                       (normal ? "not a plain file name" : morvane::SafePath::Describe(why)));
    return std::nullopt;
  }
  return name;
}

void AppInstallControl::Start() {
  m_StartUI = GetComponent<AppStartUIControl>();
  auto name = PackageFileName();
  if (!name) {
    outcome_ = Outcome::Refused;
    return;
  }
  auto resolved = morvane::SafePath::Resolve(LocalSetting::AssetsPath, *name);
  if (!resolved) {
    outcome_ = Outcome::Refused;
    return;
  }
  const std::string savePath = *resolved;
  const std::string url = LocalSetting::baseurl + "apks/" + *name;
  std::error_code ec;
  // Removes a finished package of an earlier start but leaves its ".tmp" alone, which Download
  // resumes from.
  fs::remove(savePath, ec);
  engine::Log::Info("AppInstall " + url);
  engine::Log::Info("AppInstall " + savePath);
  StartDownload(savePath, url);
}

void AppInstallControl::Update() {
  if (m_Request && m_StartUI) m_StartUI->UpdateProgress("download apk", m_Request->downloadProgress(), 0.1f);
}

void AppInstallControl::OnDestroy() {
  if (m_Request) m_Request->Dispose();
  m_Request.reset();
}

void AppInstallControl::StartDownload(const std::string& savePath, const std::string& downloadUrl) {
  savePath_ = savePath;
  outcome_ = Outcome::Running;
  StartRoutine(Download(engine::Handle<AppInstallControl>(this), savePath, downloadUrl));
}

// Static, with a handle and strings by value: the routine outlives the caller's arguments and
// perhaps the component, so it looks the component up again after the wait.
engine::Routine AppInstallControl::Download(engine::Handle<AppInstallControl> self, std::string savePath,
                                            std::string url) {
  const std::string tmpPath = savePath + ".tmp";
  const int64_t offset = FileLength(tmpPath);
  engine::Log::Info(Format("下载分块成功，已下载大小: {0} 字节", std::to_string(offset)));
  auto request = std::make_shared<engine::WebRequest>("GET", url);
  request->SetRequestHeader("Range", "bytes=" + std::to_string(offset) + "-");
  self->m_Request = request;
  std::error_code ec;
  fs::create_directories(fs::path(savePath).parent_path(), ec);
  request->setDownloadHandler(std::make_shared<engine::DownloadHandlerResumeFile>(tmpPath));
  request->SendWebRequest();
  co_await *request;
  AppInstallControl* control = self.get();
  const bool again = control && !control->Finish(*request, savePath, offset);
  // Ends the old request before a restart opens another one on the same temporary file.
  request->Dispose();
  // One fresh start from the first byte when the temporary file could not be resumed.
  if (again && control->restarts_++ == 0) control->StartDownload(savePath, url);
}

bool AppInstallControl::Finish(engine::WebRequest& request, const std::string& savePath, int64_t offset) {
  const std::string tmpPath = savePath + ".tmp";
  const long code = request.responseCode();
  // A transfer that broke off midway can still carry 200 or 206 and counts as ok here; the length
  // checks below then tell a partial file from a whole one.
  const bool ok = request.result() == engine::WebRequestResult::Success || code == 206 || code == 200;
  const int64_t length = FileLength(tmpPath);
  int64_t total = TotalOfContentRange(request.GetResponseHeader("Content-Range"));
  auto startOver = [&](const std::string& why) {
    engine::Log::Error("AppInstall: " + tmpPath + " " + why + "; it is removed and the download starts over");
    std::error_code ec;
    fs::remove(tmpPath, ec);
    outcome_ = Outcome::Failed;
    return false;
  };
  // A temporary file the server cannot continue (longer than the package, or another package's
  // beginning) would fail the same way on every start.
  if (code == 416 && length != total) return startOver("does not match the package on the server");
  // Asked from byte 100 and answered "bytes 0-199/200", the start 0 differs from 100. A 206
  // without a readable range gives -1, which no offset equals.
  if (code == 206 && StartOfContentRange(request.GetResponseHeader("Content-Range")) != offset)
    return startOver("was continued from the wrong place");
  // A server that ignored the range sent the whole file, whose size is its length.
  if (code == 200 && total == 0) total = NumberOr0(request.GetResponseHeader("Content-Length"));
  // Nothing left to send: the temporary file already holds the whole package.
  const bool alreadyWhole = code == 416 && total > 0 && length == total;
  if (!ok && !alreadyWhole) {
    engine::Log::Error("下载失败: " + request.error());
    outcome_ = Outcome::Failed;
    return true;
  }
  engine::Log::Info(Format("已下载: {0} / {1}", std::to_string(length), std::to_string(total)));
  if (total > 0 && length > total) {
    // More bytes than the package has: the file can never become the package.
    engine::Log::Error("AppInstall: " + tmpPath + " is longer than the package; it is removed");
    std::error_code ec;
    fs::remove(tmpPath, ec);
    outcome_ = Outcome::Failed;
    return true;
  }
  // An unknown total (0) also counts as incomplete, since nothing then proves the file whole. With
  // 120 of 200 bytes the ".tmp" stays and the next start asks for "bytes=120-".
  if (total <= 0 || length < total) {
    engine::Log::Info("下载未完成，可稍后继续");
    outcome_ = Outcome::Incomplete;
    return true;
  }
  std::error_code ec;
  // Reached only when length equals total, so a partial file is never moved to savePath.
  fs::rename(tmpPath, savePath, ec);
  if (ec) {
    engine::Log::Error("AppInstall: cannot move " + tmpPath + " to " + savePath + ": " + ec.message());
    outcome_ = Outcome::Failed;
    return true;
  }
  engine::Log::Info("下载完成，文件保存在: " + savePath);
  // Update stops reporting progress from here on; Download's own shared pointer keeps request
  // valid until it is disposed.
  m_Request = nullptr;
  outcome_ = Outcome::Installed;
  PlatformTool::SendString("installApk", savePath);
  return true;
}
