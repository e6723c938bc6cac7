/*
 * Drives UnpackStep against a scripted Android tool class, so no real unpacking happens. Reset
 * asks for the unpack and the Update calls poll its progress; both end in the plugin's handlers,
 * which answer from the test's script and count the calls. The frame step is fixed, so a number of
 * frames stands for a known time. Settings, platform, plugin and clock belong to the whole
 * process, which is why they are reset around each test.
 */
#include "assets/steps/UnpackStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/device/AppToolPlugin.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/TempDir.h"

using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// The app's tool class as a test drives it: scripted answers to the unpack calls.
struct ScriptedUnpack {
  std::vector<int32_t> unpackAnswers;            // one per "UnpackFolder" call, the last repeats
  std::vector<std::optional<std::string>> info;  // one per "GetUnpackInfo" call, the last repeats
  // The counters also pick the answer: call n takes entry n - 1, held at the last entry. With {-2,
  // 0}, call 1 gets -2 and call 2 and later ones get 0.
  int unpackCalls = 0;
  int infoCalls = 0;
  std::string unpackTarget;
};

class UnpackStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: it resets Application and AndroidRuntime too, and would undo the platform
    // and plugin set below.
    ResetUpdateState();
    engine::Application::State().platform = engine::RuntimePlatform::Android;
    UseClientFolders(client.path(), "");
    auto plugin = std::make_shared<engine::AndroidPlugin>(engine::kAppToolClass);
    plugin->Define("UnpackFolder", [this](const engine::AndroidArgs& a) {
      ++script.unpackCalls;
      script.unpackTarget = a.at(1).AsString().value_or("");
      EXPECT_EQ(a.at(0).AsString(), std::optional<std::string>("abpack"));
      const auto& v = script.unpackAnswers;
      // An empty script is caught before size() - 1, which would wrap around; it answers 0 here
      // and null in GetUnpackInfo.
      return engine::AndroidValue(v.empty() ? 0 : v[std::min<std::size_t>(script.unpackCalls - 1, v.size() - 1)]);
    });
    plugin->Define("GetUnpackInfo", [this](const engine::AndroidArgs&) {
      ++script.infoCalls;
      const auto& v = script.info;
      return engine::AndroidValue(v.empty() ? std::nullopt : v[std::min<std::size_t>(script.infoCalls - 1, v.size() - 1)]);
    });
    engine::AndroidRuntime::Install(plugin);
    engine::Time::SetFixedFrameStep(0.25);
  }
  void TearDown() override {
    // ResetUpdateState leaves the frame step alone, so it is undone separately.
    engine::Time::Reset();
    ResetUpdateState();
  }

  TempDir client;
  ScriptedUnpack script;
};

TEST_F(UnpackStepTest, AnUnpackedPackIsNeverUnpackedAgain) {
  LocalSetting::SetInt("aab", "abpack", 1);
  UnpackStep step;
  step.Reset();
  EXPECT_TRUE(step.Done());
  EXPECT_EQ(script.unpackCalls, 0);
  // Off Android the step is done at once even with the flag at 0, again without a call to the
  // plugin.
  engine::Application::State().platform = engine::RuntimePlatform::LinuxPlayer;
  LocalSetting::SetInt("aab", "abpack", 0);
  UnpackStep desktop;
  desktop.Reset();
  EXPECT_TRUE(desktop.Done());
  EXPECT_EQ(script.unpackCalls, 0);
}

TEST_F(UnpackStepTest, NoRoomIsAskedAgainAndProgressIsShownUntilThePackIsOver) {
  // The first answer, -2, puts up the "No room" tip; the 0 given to the second call lets the
  // polling begin.
  script.unpackAnswers = {-2, 0};
  script.info = {"0,200", "50", "50,200", "done"};
  WriteWholeFile(fs::path(LocalSetting::AssetsPath) / "assets9.ini", "[basis]\nshaders=shaders_9,1\n");
  // Lies in a subfolder, so it must not turn up among the records, while assets9.ini at the top
  // replaces the older copy there.
  WriteWholeFile(fs::path(LocalSetting::AssetsPath) / "deep/other.ini", "not copied");
  WriteWholeFile(fs::path(LocalSetting::RecordPath) / "assets9.ini", "older copy");
  WriteWholeFile(fs::path(LocalSetting::AssetsPath) / "version.json", R"({"assversion":"9"})");

  UnpackStep step;
  step.Reset();
  EXPECT_EQ(script.unpackTarget, engine::Application::PersistentDataPath() + "/android");
  EXPECT_TRUE(fs::is_directory(script.unpackTarget));
  EXPECT_EQ(step.Tips(), "No room");
  std::vector<std::string> tips;
  // At 0.25 s a frame the bound is 10 s, so a step that never finishes fails the test and does not
  // hang it.
  for (int frame = 0; frame < 40 && !step.Done(); ++frame) {
    engine::Player::Frame();
    step.Update();
    tips.push_back(step.Tips());
  }
  ASSERT_TRUE(step.Done());
  EXPECT_EQ(script.unpackCalls, 2);
  EXPECT_EQ(script.infoCalls, 4);
  EXPECT_NE(std::find(tips.begin(), tips.end(), "Unpack:0%"), tips.end());
  // 50 of 200 is 25%.
  EXPECT_NE(std::find(tips.begin(), tips.end(), "Unpack:25%"), tips.end());
  // The closing "done" carries no numbers, so the last pair read, 50 and 200, is still reported.
  EXPECT_EQ(step.Position(), 50);
  EXPECT_EQ(step.Length(), 200);
  EXPECT_EQ(ReadFileBytes(fs::path(LocalSetting::RecordPath) / "assets9.ini"), "[basis]\nshaders=shaders_9,1\n");
  EXPECT_FALSE(fs::exists(fs::path(LocalSetting::RecordPath) / "other.ini"));
  EXPECT_EQ(LocalSetting::GetString("assets", "version"), std::optional<std::string>("9"));
  ASSERT_TRUE(LocalSetting::version);
  EXPECT_EQ(LocalSetting::version->assversion, "9");
  // The same flag that makes a later Reset skip the unpack.
  EXPECT_EQ(LocalSetting::GetInt("aab", "abpack"), 1);
  EXPECT_EQ(step.Tips(), "");
}

TEST_F(UnpackStepTest, FramesOfHalfASecondPollOncePerFrameAndANullAnswerEndsTheUnpack) {
  engine::Time::SetFixedFrameStep(0.5);
  // unpackAnswers stays empty, so UnpackFolder answers 0 and polling starts with the first frame.
  script.info = {"10,100", "20,100", std::nullopt};
  UnpackStep step;
  step.Reset();
  for (int frame = 1; frame <= 2; ++frame) {
    engine::Player::Frame();
    step.Update();
    EXPECT_EQ(script.infoCalls, frame);
  }
  EXPECT_EQ(step.Tips(), "Unpack:20%");
  EXPECT_FLOAT_EQ(step.Progress(), 0.2f);
  engine::Player::Frame();
  step.Update();
  EXPECT_TRUE(step.Done());
  EXPECT_EQ(script.infoCalls, 3);
  // The version stays as it was without a version file.
  EXPECT_FALSE(LocalSetting::GetString("assets", "version").has_value());
}

}  // namespace
