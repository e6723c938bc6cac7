#include "assets/bundles/ABLoader.h"

#include <exception>
#include <filesystem>
#include <unordered_set>

#include "framework/settings/LocalSetting.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "framework/core/CLog.h"
#include "framework/net/HttpManager.h"

using morvane::Framework::IMission;
using morvane::Framework::Http::HttpDownloader;
using morvane::Framework::Http::HttpManager;

ABLoader::~ABLoader() = default;

void ABLoader::LoadFromFileAsync() {
  abcr = engine::AssetBundle::LoadFromFileAsync(filePath);
  auto self = shared_from_this();
  abcr->AddCompleted([self](engine::AsyncOperation& ao) { self->OpCompelete(ao); });
}

void ABLoader::LoadFromFileOrElse(std::string builtInPath, std::string netUrl) {
  // The open of the downloaded copy is the test of whether there is one: a separate test before
  // each load walked the same path once more, a tenth of a bundle load.
  builtInPath_ = std::move(builtInPath);
  netUrl_ = std::move(netUrl);
  auto self = shared_from_this();
  engine::Player::Post([self] {
    bool missing = false;
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFileIfPresent(self->filePath, missing);
    if (missing && !self->builtInPath_.empty()) {
      self->filePath = std::move(self->builtInPath_);
      bundle = engine::AssetBundle::LoadFromFile(self->filePath);
    } else if (missing) {
      self->url = std::move(self->netUrl_);
      self->LoadFromNet();
      return;
    }
    self->Compelete(self->DiscardIfDamaged(bundle));
  });
}

void ABLoader::OpCompelete(engine::AsyncOperation&) {
  engine::AssetBundle* bundle = abcr ? abcr->assetBundle() : nullptr;
  abcr.reset();
  Compelete(DiscardIfDamaged(bundle));
}

void ABLoader::LoadFromFile() {
  Compelete(DiscardIfDamaged(engine::AssetBundle::LoadFromFile(filePath)));
}

engine::AssetBundle* ABLoader::DiscardIfDamaged(engine::AssetBundle* bundle) {
  if (bundle || LocalSetting::AssetsPath.empty()) return bundle;
  // Only a downloaded copy: the app package's files are never touched.
  const std::string folder = LocalSetting::AssetsPath + "/";
  if (filePath.compare(0, folder.size(), folder) != 0) return bundle;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filePath, ec)) return bundle;
  std::filesystem::remove(filePath, ec);
  engine::Log::Error(
      "downloaded bundle " + filePath + " cannot be opened; " +
      (ec ? "it could not be deleted: " + ec.message() : "deleted so that it is fetched again"));
  return bundle;
}

void ABLoader::LoadFromNet() {
  HttpManager* manager = HttpManager::Instance;
  // Without the download manager (or when the build skips the bundle check) a plain web request
  // fetches the file.
  if ((LocalSetting::assetsOption && LocalSetting::assetsOption->noCheckAB) || !manager) {
    LoadFromUniWeb();
    return;
  }
  auto self = shared_from_this();
  auto done = [self](IMission& m) { self->DownloadCallback(m); };
  // A failed download completes the load too (with no bundle), so no requester is left waiting.
  if (manager->FastDownload(filePath, done, done)) return;
  auto http = std::make_shared<HttpDownloader>();
  http->filePath = filePath;
  http->SetUrl(url);
  http->MainThreadCallback = done;
  http->MainThreadFailureCallback = done;
  if (!manager->Download(http, 0)) {
    engine::Log::Error("bundle download of " + url + " could not be queued");
    CompleteLater(nullptr);
  }
}

void ABLoader::DownloadCallback(IMission&) {
  if (done) return;
  std::error_code ec;
  Compelete(std::filesystem::is_regular_file(filePath, ec)
                ? DiscardIfDamaged(engine::AssetBundle::LoadFromFile(filePath))
                : nullptr);
}

namespace {
// Targets of web loads in flight: two loads of one bundle must not write one temporary file, so
// the second stages its download beside the target and moves it into place itself.
std::unordered_set<std::string>& BusyTargets() {
  static std::unordered_set<std::string> busy;
  return busy;
}
std::string TakeStaging(const std::string& target) {
  std::string staging = target;
  for (int n = 2; BusyTargets().count(staging); ++n) staging = target + "." + std::to_string(n) + ".part";
  BusyTargets().insert(staging);
  return staging;
}
}  // namespace

void ABLoader::LoadFromUniWeb() {
  const std::string staging = TakeStaging(filePath);
  auto self = shared_from_this();
  // The loader holds the request and the request's handler holds the loader: both live until
  // the bundle is there, whoever else lets go of them.
  const morvane::Framework::Http::RepeatRequest::Options options{LocalSetting::bundleUrl + url, staging,
                                                                 WebTimeout, "bundle " + url};
  auto missing = std::make_shared<int32_t>(0);
  // A bundle the server does not have is answered null after Retry attempts; every other
  // failure (server down, overloaded) is repeated, paced, until the bundle arrives.
  auto onFailure = [self, staging, missing](engine::WebRequest& request) {
    if (request.responseCode() != 404 || ++*missing < self->Retry) return;
    engine::Log::Error("bundle " + self->url + " is not on the server (HTTP 404, " +
                       std::to_string(*missing) + " attempts)");
    self->repeat->Dispose();
    BusyTargets().erase(staging);
    // Answered on a later frame, once the request that just failed has let go.
    engine::Player::Post([self] {
      self->repeat.reset();
      self->webRequest.reset();
      self->requestOperation.reset();
      self->Compelete(nullptr);
    });
  };
  repeat = morvane::Framework::Http::RepeatRequest::Send(
      options,
      [self, staging](engine::WebRequest&) {
        BusyTargets().erase(staging);
        auto done = std::move(self->repeat);
        self->webRequest.reset();
        self->requestOperation.reset();
        if (staging != self->filePath) {
          // Replaces a file another load of the same bundle put there first.
          std::error_code ec;
          std::filesystem::rename(staging, self->filePath, ec);
          if (ec) {
            engine::Log::Error("bundle download: cannot move " + staging + " into place: " + ec.message());
            self->Compelete(nullptr);
            return;
          }
        }
        self->Compelete(self->DiscardIfDamaged(engine::AssetBundle::LoadFromFile(self->filePath)));
      },
      onFailure);
  webRequest = repeat->request();
}

void ABLoader::CompleteLater(engine::AssetBundle* bundle) {
  auto self = shared_from_this();
  engine::Handle<engine::AssetBundle> h(bundle);
  engine::Player::Post([self, h] { self->Compelete(h.get()); });
}

void ABLoader::Compelete(engine::AssetBundle* bundle) {
  done = true;
  engine::Handle<engine::AssetBundle> held(bundle);
  auto requesters = std::move(callback);
  callback.clear();
  for (auto& cb : requesters) {
    if (!cb) continue;
    try {
      cb(held.get(), key);
    } catch (const std::exception& e) {
      CLog::LogError(key + "\n" + e.what() + "\n" + engine::StackTraceOf(e));
    } catch (...) {
      CLog::LogError(key + "\nunknown exception\n");
    }
  }
  if (autoUnload) {
    if (engine::AssetBundle* b = held.get(); b && !b->isUnloaded()) b->Unload(false);
  }
}
