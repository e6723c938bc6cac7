#pragma once
// One load of one asset bundle: from a file (asynchronously), or from the network — fetched to
// the download folder by the download manager, or by a plain web request when the build skips
// the bundle check or runs without the download manager — and then opened. The bundle manager
// derives its two kinds of load from it and relies on its common completion. Main thread.
//
// Every load completes on a later frame, never inside the call that started it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/net/WebRequest.h"
#include "framework/core/IMission.h"
#include "framework/net/RepeatRequest.h"

using ABCallback = std::function<void(engine::AssetBundle* bundle, const std::string& key)>;

class ABLoader : public std::enable_shared_from_this<ABLoader> {
 public:
  virtual ~ABLoader();

  std::string uid;       // entry path (shared-table loads only)
  std::string url;       // relative address of a net load: entry path + bundle suffix
  std::string filePath;  // the file to open; for net loads also the download target
  std::string key;       // handed back to the callbacks
  std::vector<ABCallback> callback;  // the requesters, in the order they joined
  std::shared_ptr<engine::AssetBundleCreateRequest> abcr;
  std::shared_ptr<engine::WebRequest> webRequest;
  std::shared_ptr<engine::WebRequestAsyncOperation> requestOperation;
  int32_t Retry = 3;  // attempts of the web variant at a bundle the server answers 404 for
  bool done = false;
  bool autoUnload = false;

  void LoadFromFileAsync();
  // Loads the bundle from the first place that has it: `filePath` (the download folder's copy)
  // when a plain file is there, else `builtInPath` (the app package's copy) when it is not empty,
  // else the network (relative address `netUrl`, fetched to `filePath`). Decided and read on a
  // later frame, as the asynchronous file load is.
  void LoadFromFileOrElse(std::string builtInPath, std::string netUrl);
  void OpCompelete(engine::AsyncOperation& ao);
  void LoadFromFile();
  virtual void LoadFromNet();
  void DownloadCallback(morvane::Framework::IMission& mission);
  void LoadFromUniWeb();

  // The common completion: sets done, calls every requester (each under its own guard; an
  // exception is logged with the key and the load goes on), then unloads an auto-unload bundle
  // keeping the objects loaded from it.
  virtual void Compelete(engine::AssetBundle* bundle);

  // The web variant's request, repeated at once after each failure until it succeeds.
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> repeat;
  // Web time-out of the web variant, in seconds.
  static constexpr int WebTimeout = 60;

 protected:
  ABLoader() = default;
  // Completes on a later frame (for loads that cannot even start).
  void CompleteLater(engine::AssetBundle* bundle);
  // A downloaded bundle (in the asset folder, never the app package's) that will not open is
  // deleted with a log line, so the next start's check fetches it again. Returns `bundle`.
  engine::AssetBundle* DiscardIfDamaged(engine::AssetBundle* bundle);

 private:
  // Where LoadFromFileOrElse turns when there is no downloaded copy.
  std::string builtInPath_;
  std::string netUrl_;
};
