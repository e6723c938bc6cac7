#pragma once
// A temporary asset folder, a content server on loopback and the bundle manager wired to them.
// Bundles are written with the content tools; each can be put in the download folder, in the
// app package (built in) or on the server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundles/ABManager.h"
#include "tests/assets/AssetsTestSettings.h"
#include "framework/settings/LocalSetting.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/net/WebRequest.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/ZFBase.h"
#include "framework/data/ManifestReader.h"
#include "framework/io/FileEx.h"
#include "framework/net/HttpManager.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentWriters.h"

namespace morvane::test {

// What a callback received.
struct Answer {
  engine::Handle<engine::AssetBundle> bundle;
  std::string key;
  bool hadBundle = false;
};

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    morvane::Framework::ZFBase::ResetForTests();
    AssetsVersionControl::Reset();
    ABManager::Reset();
    morvane::VirtualSystem::FileEx::Reset();
    UseTempSettings(root.path());
    LocalSetting::bundleUrl = server.BaseUrl() + "/cdn/";
    engine::Log::Clear();
    morvane::Framework::Http::RepeatRequest::ResetForTests();
    listener = engine::AssetBundle::AddUnloadListener([this](const engine::AssetBundle& b, bool withObjects) {
      ++unloads[b.bundleName()];
      if (withObjects) ++unloadsWithObjects[b.bundleName()];
    });
  }
  void TearDown() override {
    ABManager::Reset();
    StopDownloads();
    engine::WebRequest::AbortAll();
    engine::AssetBundle::Reset();
    AssetsVersionControl::Reset();
    morvane::VirtualSystem::FileEx::Reset();
    morvane::Framework::ZFBase::ResetForTests();
    engine::Player::Reset();
    LocalSetting::Reset();
    MacroDefinition::Reset();
  }

  // A bundle holding one text asset named after its key.
  static tools::BundleWriter TextBundle(const std::string& key) {
    tools::BundleWriter w;
    w.AddText("assets/" + key + ".txt", key);
    return w;
  }
  void Add(const std::string& key, std::vector<std::string> deps = {}) { content.AddBundle(key, TextBundle(key), std::move(deps)); }

  std::string Entry(const std::string& key) const { return content.EntryPath(key); }
  std::string BundleName(const std::string& key) const { return content.RelativePath(key); }

  void PutLocal(const std::string& key) const { content.WriteFile(key, LocalSetting::AssetsPath); }
  void PutServer(const std::string& key) const { content.WriteFile(key, served.path() / "cdn"); }
  void PutBuiltIn(const std::string& key) {
    content.WriteFile(key, LocalSetting::streamPath + "/" + LocalSetting::platform);
    if (!AssetsVersionControl::BuildInAssets)
      AssetsVersionControl::BuildInAssets = std::make_shared<std::unordered_set<std::string>>();
    AssetsVersionControl::BuildInAssets->insert(Entry(key));
  }
  std::string ServerPath(const std::string& key) const { return "/cdn/" + content.RelativePath(key); }

  // Loads the net assets list and the dependency manifest of `content`.
  void Publish() {
    const std::string text = content.List().Text();
    AssetsVersionControl::LoadNetVersion(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    auto reader = std::make_shared<morvane::Framework::ManifestReader>();
    const auto bytes = content.Manifest();
    reader->LoadFromData(bytes);
    ABManager::manifest = reader;
  }

  void StartDownloads() {
    manager = morvane::Framework::ZFBase::AddModule<morvane::Framework::Http::HttpManager>();
    manager->SetBaseAddress(server.BaseUrl() + "/cdn/");
  }
  void StopDownloads() {
    if (morvane::Framework::ZFBase::GetModule<morvane::Framework::Http::HttpManager>())
      morvane::Framework::ZFBase::ReleaseModule<morvane::Framework::Http::HttpManager>();
    manager.reset();
  }

  // One frame as the runtime runs it: the engine's frame, then the module host.
  static void Frame() {
    engine::Player::Frame();
    morvane::Framework::ZFBase::UpdateAll(0.016f);
    morvane::Framework::ZFBase::LateUpdateAll();
  }
  // Frames until `done` holds; false when it still does not after the time-out (downloads run on
  // other threads, so frames alone do not bound them).
  static bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }

  // A callback that records into `answers`.
  ABCallback Record(std::vector<Answer>& answers) {
    return [&answers](engine::AssetBundle* b, const std::string& key) { answers.push_back({b, key, b != nullptr}); };
  }

  int32_t Count(const std::string& key) const {
    auto it = ABManager::allAB.find(Entry(key));
    return it == ABManager::allAB.end() ? 0 : it->second.refCount;
  }
  bool Stored(const std::string& key) const { return ABManager::allAB.count(Entry(key)) != 0; }

  static std::string TextOf(engine::AssetBundle* b) {
    if (!b) return {};
    auto names = b->GetAllAssetNames();
    if (names.empty()) return {};
    auto* t = b->LoadAsset<engine::TextAsset>(names.front());
    return t ? t->text() : std::string();
  }

  TempDir root;
  TempDir served;
  LoopbackServer server{served.path()};
  tools::ContentFolder content;
  std::shared_ptr<morvane::Framework::Http::HttpManager> manager;
  std::map<std::string, int> unloads;
  std::map<std::string, int> unloadsWithObjects;
  int listener = 0;
};

}  // namespace morvane::test
