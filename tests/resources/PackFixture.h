#pragma once
// Pack-cache tests: the bundle manager over a temporary asset folder (bundles written with the
// content tools), the pack caches reset, and frames that poll the wait-until table as the
// runtime does.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "framework/core/MissionTask.h"
#include "framework/strings/ShortGuid.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/TexPack.h"
#include "tests/assets/bundles/BundleFixture.h"

namespace morvane::test {

class PackTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    ResetPacks();
    ZFramework::Data::PackManager::Initial();
    ZFramework::Data::TexPack::Initial(8192);
  }
  void TearDown() override {
    ResetPacks();
    BundleTest::TearDown();
  }
  static void ResetPacks() {
    ZFramework::Data::PackManager::ResetForTests();
    morvane::Utils::MissionTask::ResetForTests();
  }

  static morvane::Framework::ShortGuid Guid(int64_t n) { return {n, 0x5eed}; }
  static std::string HexOf(const morvane::Framework::ShortGuid& g) { return g.ToString(); }

  // A texture bundle "texs/<guid>" of one 2 x 1 texture whose first byte is `tone`, published
  // and placed in the download folder.
  void AddTexture(const morvane::Framework::ShortGuid& g, uint8_t tone) {
    tools::BundleWriter w;
    std::vector<uint8_t> pixels{tone, 0, 0, 255, tone, 0, 0, 255};
    w.AddTexture("assets/t.png", 2, 1, pixels);
    Place("texs/" + HexOf(g), std::move(w));
  }
  void Place(const std::string& key, tools::BundleWriter w) {
    content.AddBundle(key, std::move(w));
    Publish();
    PutLocal(key);
  }

  // One frame with the runtime's poll of the wait-until table.
  static void PackFrame() {
    Frame();
    morvane::Utils::MissionTask::MainUpdate();
  }
  bool PackFramesUntil(const std::function<bool()>& done, int frames = 50) {
    for (int i = 0; i < frames && !done(); ++i) PackFrame();
    return done();
  }

  // A callback that records (tag, value).
  using Answers = std::vector<std::pair<int32_t, int32_t>>;
  static morvane::Utils::MissionTask::Callback Into(Answers& answers) {
    return [&answers](int32_t tag, int32_t value) { answers.emplace_back(tag, value); };
  }
};

}  // namespace morvane::test
