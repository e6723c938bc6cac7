/*
 * Runs FileCheckStep on a small list and looks at what it leaves behind: the totals and parts in
 * AssetsManager, the loadedIndex setting, deleted files and, where something must be fetched at
 * once, a DownloadStep. A test first writes the list, and where needed the parts and some asset
 * files, then calls RunCheck, as the step reads them when it runs. The static state these classes
 * share is reset around each test.
 */
#include "assets/steps/FileCheckStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/steps/DownloadStep.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"

using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// The three files add up to 600 bytes. The combine entry has no length and counts neither as a
// file nor towards that sum.
const std::string kList =
    "[role]\nhero=hero_1,100\nsword=sword_1,200\n[scene]\na=a_1,300\n[combine]\nrole=rolepack\n";

class FileCheckStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUpdateState();
    UseClientFolders(client.path(), server.BaseUrl() + "/assetsbundle/");
    // Version "3" leads to the name assets3 for the list, and "parts" to parts.txt; WriteList and
    // WriteParts must use the same names.
    UseAssetsVersion("3", "parts");
    for (auto [name, size, seed] : {std::tuple{"role/hero_1", 100, 1}, {"role/sword_1", 200, 2}, {"scene/a_1", 300, 3}})
      served.Write(std::string("assetsbundle/") + name + ".ab", TestBytes(size, seed));
    AddDownloadManager();
  }
  void TearDown() override { ResetUpdateState(); }

  fs::path Asset(const std::string& rel) const { return fs::path(LocalSetting::AssetsPath) / rel; }
  // The server's copy in the asset folder: whole, with the size the list gives.
  void PutWhole(const std::string& rel) const {
    WriteWholeFile(Asset(rel), served.Read("assetsbundle/" + rel));
  }
  void WriteList(const std::string& suffix) { WriteWholeFile(fs::path(LocalSetting::RecordPath) / ("assets3" + suffix), kList); }
  // Parts name files by section and key, such as role/hero, not by the file name hero_1.
  void WriteParts(const std::string& text) { WriteWholeFile(fs::path(LocalSetting::RecordPath) / "parts.txt", text); }

  std::shared_ptr<FileCheckStep> RunCheck() {
    auto step = AssetsAction::AddSetp<FileCheckStep>();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // the step.
    EXPECT_TRUE(UpdateUntil([&] { return step->Done(); }));
    return step;
  }

  TempDir served;
  TempDir client;
  LoopbackServer server{served.path()};
};

TEST_F(FileCheckStepTest, EverythingPresentMarksThePackageLoadedAndQueuesNothing) {
  WriteList(".ini");
  for (const char* f : {"role/hero_1.ab", "role/sword_1.ab", "scene/a_1.ab"}) PutWhole(f);
  WriteWholeFile(Asset("role/stale_0.ab"), "old");  // no longer listed
  auto step = RunCheck();
  EXPECT_EQ(AssetsManager::remainDownload, 0);
  EXPECT_EQ(AssetsManager::AllAssetsLen, 600);
  EXPECT_EQ(LocalSetting::GetInt("Package", "loadedIndex"), 1);
  EXPECT_FALSE(AssetsAction::GetStep<DownloadStep>());
  // The check also cleans up: a file in the asset folder that the list does not name is deleted.
  EXPECT_FALSE(fs::exists(Asset("role/stale_0.ab")));
  EXPECT_FLOAT_EQ(step->Progress(), 1.0f);
  EXPECT_EQ(step->Length(), 3);
  EXPECT_EQ(step->Tips(), "Checking files");
  EXPECT_EQ(server.Requests(), 0);
}

TEST_F(FileCheckStepTest, TheFirstPartIsFetchedAndTheOthersWaitForTheScripts) {
  WriteList(".ini");
  WriteParts("first=role/hero\nlater=scene/a\n");
  RunCheck();
  // sword is named in no part, so it forms a last part of its own: 100, 300 and 200 bytes.
  // OtherPackLength is the sum without the first part, 300 + 200.
  ASSERT_EQ(AssetsManager::assets.size(), 3u);
  EXPECT_EQ(AssetsManager::lens, (std::vector<int64_t>{100, 300, 200}));
  EXPECT_EQ(AssetsManager::OtherPackLength, 500);
  auto download = AssetsAction::GetStep<DownloadStep>();
  ASSERT_TRUE(download);
  ASSERT_TRUE(UpdateUntil([&] { return download->Done(); }));
  EXPECT_EQ(download->maxCount(), 1);
  EXPECT_EQ(ReadFileBytes(Asset("role/hero_1.ab")), TestBytes(100, 1));
  EXPECT_FALSE(fs::exists(Asset("scene/a_1.ab")));

  // The scripts ask for the rest through the check's results.
  ASSERT_TRUE(AssetsManager::DownloadRemainAssets());
  // The step was done before. This wait covers the rest only because the same step takes it on and
  // is not done again until it has arrived.
  ASSERT_TRUE(UpdateUntil([&] { return download->Done(); }));
  EXPECT_EQ(ReadFileBytes(Asset("scene/a_1.ab")), TestBytes(300, 3));
  EXPECT_EQ(ReadFileBytes(Asset("role/sword_1.ab")), TestBytes(200, 2));
}

TEST_F(FileCheckStepTest, AFirstPartWithNothingMissingQueuesNothing) {
  WriteList(".ini");
  WriteParts("first=role/hero\n");
  PutWhole("role/hero_1.ab");
  RunCheck();
  // 200 + 300 bytes are still missing outside the first part, so nothing is fetched yet and the
  // package is not marked as loaded.
  EXPECT_EQ(AssetsManager::remainDownload, 500);
  EXPECT_FALSE(AssetsAction::GetStep<DownloadStep>());
  EXPECT_EQ(LocalSetting::GetInt("Package", "loadedIndex"), 0);
}

TEST_F(FileCheckStepTest, WithDownTypeOneEveryPartIsQueuedAndTheListCopyFromTheListStepServes) {
  WriteList(".txt");  // no ".ini" copy: the list step's copy serves
  WriteParts("first=role/hero\nlater=scene/a\n");
  // With downType 1 the later parts do not wait for the scripts: the three files go into one
  // queue.
  LocalSetting::SetInt("Package", "downType", 1);
  RunCheck();
  auto download = AssetsAction::GetStep<DownloadStep>();
  ASSERT_TRUE(download);
  ASSERT_TRUE(UpdateUntil([&] { return download->Done(); }));
  EXPECT_EQ(download->maxCount(), 3);
  EXPECT_EQ(ReadFileBytes(Asset("scene/a_1.ab")), TestBytes(300, 3));
  // The test never loads the list itself, so NetVersion was filled by the check.
  ASSERT_TRUE(AssetsVersionControl::NetVersion);
  EXPECT_TRUE(AssetsVersionControl::NetVersion->GetValue("scene", "a").has_value());
}

TEST_F(FileCheckStepTest, WithNoListCopyTheLoadedListIsCheckedAndNeverEmptied) {
  WriteList(".txt");
  // The list is loaded into memory and its copy then removed, which leaves the check with
  // NetVersion alone.
  AssetsVersionControl::LoadNetVersion(LocalSetting::RecordPath + "/assets3.txt");
  fs::remove(fs::path(LocalSetting::RecordPath) / "assets3.txt");
  PutWhole("role/hero_1.ab");
  RunCheck();
  EXPECT_EQ(AssetsManager::remainDownload, 500);
  EXPECT_TRUE(AssetsVersionControl::NetVersion->GetValue("role", "hero").has_value());
  // Checking against an empty list would have deleted this file as no longer listed. 600 - 100
  // bytes remain to be fetched.
  EXPECT_TRUE(fs::exists(Asset("role/hero_1.ab")));
}

TEST_F(FileCheckStepTest, TheCheckWaitsUntilItIsTheCurrentStepAndResetSkipsIt) {
  WriteList(".ini");
  // Its queue is never declared complete, so it stays the current step for the whole test.
  auto first = AssetsAction::AddSetp<DownloadStep>();  // not done: the check must wait
  auto step = AssetsAction::AddSetp<FileCheckStep>();
  for (int i = 0; i < 3; ++i) UpdateFrame();
  EXPECT_FALSE(step->checking);
  EXPECT_FALSE(step->checker);
  step->Reset();
  // Here Reset makes the step done, unlike DownloadStep::Reset, which makes a finished step not
  // done.
  EXPECT_TRUE(step->Done());
}

}  // namespace
