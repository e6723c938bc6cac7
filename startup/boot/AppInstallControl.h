#pragma once
// The app update of non-channel builds: downloads the server's app package "app<version>.apk"
// into the asset folder, resuming a partial "<package>.tmp" from its length with an open byte
// range, and hands the complete package to the Android plug-in ("installApk"). One download per
// app start; an incomplete or failed one leaves the temporary file for the next start.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/net/WebRequest.h"

class AppStartUIControl;

class AppInstallControl : public engine::Behaviour {
 public:
  std::shared_ptr<engine::WebRequest> m_Request;
  engine::Handle<AppStartUIControl> m_StartUI;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The download as a frame-stepped task on this behaviour.
  void StartDownload(const std::string& savePath, const std::string& downloadUrl);

  // The package's file name, or nothing (logged) when the server's version would not make a
  // plain file name.
  static std::optional<std::string> PackageFileName();

  // How the last download ended, for the start-up summary and tests.
  enum class Outcome { None, Running, Installed, Incomplete, Failed, Refused };
  Outcome outcome() const { return outcome_; }
  const std::string& savePath() const { return savePath_; }

 private:
  static engine::Routine Download(engine::Handle<AppInstallControl> self, std::string savePath, std::string url);
  // False when the temporary file was removed and the download should start over.
  bool Finish(engine::WebRequest& request, const std::string& savePath, int64_t offset);

  std::string savePath_;
  int restarts_ = 0;
  Outcome outcome_ = Outcome::None;
};
