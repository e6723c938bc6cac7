/*
 * Runs the startup sequence on demo content served over loopback: which steps a start queues, when
 * Update reports the end, how the main Lua pack is unpacked and reused, and how later stages fare
 * after one fails. AppPreloading and the AssetsAction step list are shared state, so each test
 * begins with its own client folder, and the calls within a test build on the options and files
 * left by the earlier ones.
 */
#include "startup/AppPreloading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/steps/CheckAssetsStep.h"
#include "assets/steps/FileCheckStep.h"
#include "assets/steps/UnpackStep.h"
#include "tests/startup/HotUpdateFixture.h"

using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

using AppPreloadingTest = HotUpdateFixture;

// Names come back in the order of this array, not of the queue, so the comparisons prove which
// steps are present but not their sequence. A step missing from the array goes unseen here.
std::vector<std::string> StepNames() {
  std::vector<std::string> names;
  for (const char* n : {"UnpackStep", "CheckAssetsStep", "CheckBasisStep", "FileCheckStep", "DownloadStep"})
    if (AssetsAction::GetStepByName(n)) names.push_back(n);
  return names;
}

TEST_F(AppPreloadingTest, AStartQueuesItsStepsAfterEmptyingTheList) {
  TempDir client;
  Boot(client);
  AssetsAction::AddSetp<DownloadStep>();  // left over from an earlier start
  AppPreloading::Instance().Start();
  EXPECT_EQ(StepNames(), (std::vector<std::string>{"CheckAssetsStep", "CheckBasisStep", "FileCheckStep"}));
  // With this option set the file check is left out, and it stays set for the third start below.
  LocalSetting::assetsOption->noCheckAB = true;
  AppPreloading::Instance().Start();
  EXPECT_EQ(StepNames(), (std::vector<std::string>{"CheckAssetsStep", "CheckBasisStep"}));
  // An app bundle on a device unpacks first; an unpacked pack is done at once.
  engine::Application::State().platform = engine::RuntimePlatform::Android;
  LocalSetting::assetsOption->aab = true;
  // Marks the pack as already unpacked, so UnpackStep is still queued but reports Done without
  // running a frame.
  LocalSetting::SetInt("aab", "abpack", 1);
  AppPreloading::Instance().Start();
  EXPECT_EQ(StepNames(), (std::vector<std::string>{"UnpackStep", "CheckAssetsStep", "CheckBasisStep"}));
  EXPECT_TRUE(AssetsAction::GetStep<UnpackStep>()->Done());
  // The total catches a queued step that StepNames doesn't know.
  EXPECT_EQ(AssetsAction::Count(), 3);
}

TEST_F(AppPreloadingTest, TheEndWaitsForTheTemplatesAndTheBasisStepStartsOnce) {
  TempDir client;
  Boot(client);
  ServeRule down;
  down.status = 503;
  // Holds back the template file, so the step list can run empty while startup as a whole has to
  // stay unfinished.
  server.SetRule("/temp/temp_md5_zip_1.json", down);
  auto& preloading = AppPreloading::Instance();
  preloading.Start();
  // Fetched before any frame runs, because the list has no current step left by the time it is
  // inspected.
  auto basis = AssetsAction::GetStep<CheckBasisStep>();
  ASSERT_TRUE(StepFramesUntil([&] {
    preloading.Update();
    return AssetsAction::GetCurrentStep() == nullptr;
  }));
  EXPECT_TRUE(basis->running);
  const int basisRequests = server.RequestsFor("/assetsbundle/" + content.folder.EntryPath("basis/shaders") + ".ab");
  EXPECT_EQ(basisRequests, 1);
  // Each Update here is a chance to end too early or to start the basis step again; the request
  // count at the end rules out the latter.
  for (int i = 0; i < 5; ++i) {
    engine::Player::Frame();
    EXPECT_FALSE(preloading.Update());
  }
  EXPECT_FALSE(preloading.m_IsComplete);
  EXPECT_EQ(preloading.Tips(), "");  // the test language has no "temp" text
  EXPECT_FLOAT_EQ(preloading.Progress(), 0.0f);
  // With the rule gone the templates can arrive, and Update turns true and stays true.
  server.ClearRules();
  ASSERT_TRUE(StepFramesUntil([&] { return preloading.Update(); }));
  EXPECT_TRUE(preloading.Update());
  EXPECT_EQ(server.RequestsFor("/assetsbundle/" + content.folder.EntryPath("basis/shaders") + ".ab"), basisRequests);
}

TEST_F(AppPreloadingTest, TheUnpackedMainPackIsReusedUntilItsNameChanges) {
  TempDir client;
  Boot(client);
  // The entry path carries the listed name without an extension: ".zip" is the downloaded pack and
  // ".ab" the unpacked one beside it.
  const std::string real = content.folder.EntryPath("zip/abb0");
  const fs::path assets(LocalSetting::AssetsPath);
  AssetsVersionControl::LoadNetVersion(served.str() + "/assetsbundle/assets" + content.version + ".txt");
  WriteWholeFile(assets / (real + ".zip"), std::string(content.folder.Bytes("zip/abb0").begin(),
                                                       content.folder.Bytes("zip/abb0").end()));
  auto& preloading = AppPreloading::Instance();
  preloading.LoadLuaBundle();
  const std::string pack(content.mainPack.begin(), content.mainPack.end());
  EXPECT_EQ(ReadFileBytes(assets / (real + ".ab")), pack);
  // Later starts read the unpacked file; the zip is not needed any more.
  fs::remove(assets / (real + ".zip"));
  // An empty bundle replaces the loaded one, so finding "main" afterwards proves that the second
  // call read the file again.
  LuaFileLoader::Instance().bundle = std::make_shared<LuaBundle>();
  preloading.LoadLuaBundle();
  EXPECT_TRUE(LuaFileLoader::Instance().bundle->Find("main"));

  // A new name unpacks again, from the app package when there is no downloaded zip.
  AssetsVersionControl::LoadNetVersion(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>("[zip]\nabb0=abb0_new,9\n"), 22));
  // The length 22 passed above counts the list's bytes, 6 for the section line and 16 for the
  // entry line, so it has to change with the text.
  WriteWholeFile(fs::path(engine::Application::StreamingAssetsPath()) / "zip/abb0_new.zip",
                 std::string(content.folder.Bytes("zip/abb0").begin(), content.folder.Bytes("zip/abb0").end()));
  LuaFileLoader::Instance().bundle = std::make_shared<LuaBundle>();
  preloading.LoadLuaBundle();
  EXPECT_EQ(ReadFileBytes(assets / "zip/abb0_new.ab"), pack);
  EXPECT_TRUE(LuaFileLoader::Instance().bundle->Find("ui/login"));
}

TEST_F(AppPreloadingTest, AFailingStageIsLoggedWithItsNameAndTheLaterStagesStillRun) {
  // A list without the main pack: the Lua stage fails, the manifest and the shaders still load.
  content.folder = morvane::tools::ContentFolder();
  auto full = morvane::tools::HotUpdateContent::Demo();
  for (const auto& key : full.folder.Keys()) {
    // The old manifest is dropped along with the Lua pack, because AddManifest makes a new one
    // once the remaining files are in.
    if (key == "zip/abb0" || key == "txt/manifest") continue;
    // The text after the first slash of the entry path is reused as the file name, so a path such
    // as "basis/x_1" gives "x_1" and the copied entries keep their listed names.
    content.folder.AddFile(key, full.folder.Bytes(key), key.rfind("txt/", 0) == 0 ? ".txt" : ".ab",
                           full.folder.EntryPath(key).substr(full.folder.EntryPath(key).find('/') + 1));
  }
  content.folder.AddManifest();
  content.WriteServer(served.path());
  TempDir client;
  RunClient(client);
  EXPECT_TRUE(engine::Log::Contains("LoadLuaBundle: the asset list names no main Lua pack"));
  // The completion message is missing because the stage stopped at its error, while the next
  // stage's message shows that the sequence went on.
  EXPECT_FALSE(engine::Log::Contains("luabundle set complete"));
  EXPECT_TRUE(engine::Log::Contains("basisassets set complete"));
  EXPECT_TRUE(ABManager::manifest);
  EXPECT_TRUE(ZRender::ShaderManager::shaderList);
  EXPECT_TRUE(AppPreloading::Instance().Update());
}

}  // namespace
