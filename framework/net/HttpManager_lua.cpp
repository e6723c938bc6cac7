// Scripts reach every member of the download module except its slot machinery, and the fields of
// the download record. Script callbacks of a record are called on the main thread only (its
// main-thread callback); their references are released there too, since a worker may drop the
// record last.
#include "engine/lua/LuaState.h"
#include "engine/lua/ScriptCallback.h"
#include "framework/Framework_lua.h"
#include "framework/net/HttpDownloader.h"
#include "framework/net/HttpManager.h"

namespace morvane::Framework {
namespace {

using Http::HttpDownloader;
using Http::HttpManager;
using engine::lua::LuaFunction;

// An empty script function gives a null callback, not a wrapper around nothing, so a call without
// a function leaves the record's callback unset.
HttpDownloader::Callback FromScript(LuaFunction fn) {
  if (!fn) return nullptr;
  // The lambda keeps this holder rather than the function itself, so the script reference goes
  // through the holder whichever thread destroys the callback.
  auto held = engine::lua::ReleasedOnMainThread(std::move(fn));
  return [held](IMission& mission) { held->Invoke(&mission); };
}

}  // namespace

// Opens the base class first, then binds the enum and the record, then the manager whose methods
// take and return records. OpenZFBase runs on a repeated call too, as it stands before the check.
void OpenHttpManager(engine::lua::LuaState& state) {
  OpenZFBase(state);
  // One bound method stands for the whole set: if "Download" were renamed below, this check would
  // miss an earlier opening and a second call would register everything again.
  if (state.Binds<HttpManager>("Download")) return;  // opened already
  state.Enum("morvane.Framework.Http.HttpMethod", {{"Get", 0}, {"Post", 1}});

  // `code` and `priority` are atomics, so they go through load and assignment, where a member
  // pointer would have to copy them. Reading MainThreadCallback gives the native callback, not the
  // script function that was assigned.
  state.Class<HttpDownloader, IMission>("morvane.Framework.Http.HttpDownloader")
      .Constructor<>()
      .Property("url", &HttpDownloader::url, &HttpDownloader::SetUrl)
      .Property("filePath", &HttpDownloader::filePath)
      .Property("code", [](const HttpDownloader& d) { return d.code.load(); },
                [](HttpDownloader& d, int32_t value) { d.code = value; })
      .Property("AutoRetry", &HttpDownloader::AutoRetry)
      .Property("BreakpointResume", &HttpDownloader::BreakpointResume)
      .Property("VirtualFilePath", &HttpDownloader::VirtualFilePath)
      .Property("xxhash", &HttpDownloader::xxhash)
      .Property("Offset", &HttpDownloader::Offset)
      .Property("Length", &HttpDownloader::Length)
      .Property("MainThreadCallback", [](const HttpDownloader& d) { return d.MainThreadCallback; },
                [](HttpDownloader& d, LuaFunction fn) { d.MainThreadCallback = FromScript(std::move(fn)); })
      .Property("DownloadBytes", &HttpDownloader::DownloadBytes)
      .Property("method", &HttpDownloader::method)
      .Property("priority", [](const HttpDownloader& d) { return d.priority.load(); },
                [](HttpDownloader& d, int32_t value) { d.priority = value; })
      .Property("ConnectTime", &HttpDownloader::ConnectTime);

  // `Instance` is read through a lambda on access, so scripts see the manager's current state,
  // null after Dispose, and not the pointer as it was at binding time.
  state.Class<HttpManager, ZFBase>("morvane.Framework.Http.HttpManager")
      .Constructor<>()
      .StaticProperty("Instance", [] { return HttpManager::Instance; })
      .Method("Download", [](HttpManager& m, const std::shared_ptr<HttpDownloader>& http, int priority) {
        // Download has several native overloads, so a plain member pointer would be ambiguous;
        // each lambda picks one by its arguments.
        return m.Download(http, priority);
      })
      .Method("Download",
              [](HttpManager& m, const std::string& saveFolder, const std::string& fileName, const std::string& uri,
                 LuaFunction done, int len) { return m.Download(saveFolder, fileName, uri, FromScript(std::move(done)), len); })
      .Method("DownloadVF",
              [](HttpManager& m, const std::string& filePath, const std::string& name, const std::string& uri,
                 LuaFunction done, bool& ok, int len) {
                return m.DownloadVF(filePath, name, uri, FromScript(std::move(done)), ok, len);
              })
      .Method("FastDownload", [](HttpManager& m, const std::string& filePath, LuaFunction callback) {
        // The native `onFailure` keeps its null default, so a script can chain a callback here but
        // not a failure callback.
        return m.FastDownload(filePath, FromScript(std::move(callback)));
      })
      .Method("GetMission", &HttpManager::GetMission)
      .Method("GetDownloadBytes", &HttpManager::GetDownloadBytes)
      .Method("SingleUpdate", &HttpManager::SingleUpdate)
      .Property("BaseAddress",
                [](HttpManager&) -> std::string { throw engine::lua::LuaError("BaseAddress can only be set"); },
                &HttpManager::SetBaseAddress)
      .Property("MaxTask", &HttpManager::MaxTask, &HttpManager::SetMaxTask)
      .Property("MaxSpeed", &HttpManager::MaxSpeed, &HttpManager::SetMaxSpeed)
      .Property("MaxIO", &HttpManager::MaxIO, &HttpManager::SetMaxIO)
      .Property("UseLowPerformance", &HttpManager::UseLowPerformance)
      .Property("LowPerformanceSleepTime", &HttpManager::LowPerformanceSleepTime);
}

}  // namespace morvane::Framework
