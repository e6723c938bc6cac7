/*
 * Runs the list step and the basis step against a loopback HTTP server and temporary client
 * folders, and judges them by the requests the server counted, the files left on disk and the list
 * held in AssetsVersionControl::NetVersion. A test sets the version or loads a list, adds steps
 * through AssetsAction::AddSetp, then drives frames with UpdateFrame or UpdateUntil, because the
 * steps move on in updates. Settings, loaded list and step queue are static state, so the fixture
 * resets it before and after each test.
 */
#include "assets/steps/CheckAssetsStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/steps/UnpackStep.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"

using morvane::Framework::Http::RepeatRequest;
using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// The number after the comma is the file's length. The role entry is there to show that the basis
// step leaves other sections alone.
const std::string kList =
    "[basis]\nshaders=shaders_1,3000\nfont=font_1,10\n[txt]\nsvc=svc_1,7\n[zip]\nabb0=abb0_1,9\n[role]\nhero=hero_1,5\n";

class CheckStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUpdateState();
    UseClientFolders(client.path(), server.BaseUrl() + "/assetsbundle/");
    served.Write("assetsbundle/assets7.txt", kList);
  }
  void TearDown() override { ResetUpdateState(); }

  // Record and Asset read the static paths at call time, so they are of use only after
  // UseClientFolders has run.
  fs::path Record(const std::string& rel) const { return fs::path(LocalSetting::RecordPath) / rel; }
  fs::path Asset(const std::string& rel) const { return fs::path(LocalSetting::AssetsPath) / rel; }

  // The order of these members matters: server is built from served.path(), so served must come
  // first, and destruction in reverse order stops the server before its folder goes.
  TempDir served;
  TempDir client;
  LoopbackServer server{served.path()};
};

// With combine 0 the local copy is held to inisize, with combine 1 to cbsize. "combinedWrong"
// shows the choice: inisize 24 would fit the copy, but cbsize 99 counts, so the list is fetched.
struct LocalListCase {
  const char* name;
  // A size of 0 means the length is unknown: a copy with content is then taken as it is, while an
  // empty one is still fetched again.
  int inisize;
  int combine;
  int cbsize;
  int localLength;  // -1: no local copy
  bool fetched;
};

class LocalListTest : public CheckStepsTest, public ::testing::WithParamInterface<LocalListCase> {};

TEST_P(LocalListTest, TheLocalListIsUsedOnlyWhenItHasTheExpectedLength) {
  const auto& c = GetParam();
  auto v = std::make_shared<AssetsVersion>();
  v->assversion = "7";
  v->inisize = c.inisize;
  v->combine = c.combine;
  v->cbsize = c.cbsize;
  LocalSetting::SetAssetsVersion(v);
  // A local copy of another text (same sections, one entry less) tells which copy was loaded.
  const std::string old = "[basis]\nshaders=old_1,1\n";
  // Cutting 24 bytes to 23 gives a copy that is wrong by its length alone. A localLength of -1
  // skips the write, so it never reaches substr as a count.
  if (c.localLength >= 0) WriteWholeFile(Record("assets7.txt"), std::string(old).substr(0, c.localLength));
  auto step = AssetsAction::AddSetp<CheckAssetsStep>();
  UpdateFrame();  // no unpack step: the list step begins in the first update
  EXPECT_TRUE(step->start);
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(server.RequestsFor("/assetsbundle/assets7.txt"), c.fetched ? 1 : 0);
  EXPECT_EQ(ReadFileBytes(Record("assets7.txt")), c.fetched ? kList : old.substr(0, c.localLength));
  ASSERT_TRUE(AssetsVersionControl::NetVersion);
  EXPECT_EQ(AssetsVersionControl::NetVersion->GetValue("basis", "shaders"),
            c.fetched ? std::optional<std::string>("shaders_1,3000") : std::optional<std::string>("old_1,1"));
  EXPECT_FALSE(fs::exists(Record("assets7.txt.tmp")));
}

// The old copy is 24 bytes long.
INSTANTIATE_TEST_SUITE_P(Lengths, LocalListTest,
                         ::testing::Values(LocalListCase{"exact", 24, 0, 0, 24, false},
                                           LocalListCase{"short", 24, 0, 0, 23, true},
                                           LocalListCase{"missing", 24, 0, 0, -1, true},
                                           LocalListCase{"combined", 99, 1, 24, 24, false},
                                           LocalListCase{"combinedWrong", 24, 1, 99, 24, true},
                                           LocalListCase{"unknownSize", 0, 0, 0, 24, false},
                                           LocalListCase{"unknownSizeEmpty", 0, 0, 0, 0, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CheckStepsTest, TheListStepWaitsForTheUnpackStepAndRepeatsFailedRequests) {
  UseAssetsVersion("7");
  auto unpack = AssetsAction::AddSetp<UnpackStep>();  // created, not reset: not done
  auto step = AssetsAction::AddSetp<CheckAssetsStep>();
  ServeRule rule;
  // Two failures and then a success make three requests, two of which are repeats.
  rule.failFirst = 2;
  server.SetRule("/assetsbundle/assets7.txt", rule);
  // The unpack step was added first and is not done, so this frame must leave the list step
  // unstarted.
  UpdateFrame();
  EXPECT_FALSE(step->start);
  unpack->Reset();  // off Android: done at once
  UpdateFrame();
  EXPECT_TRUE(step->start);
  EXPECT_EQ(step->Tips(), "Getting the list");
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(server.RequestsFor("/assetsbundle/assets7.txt"), 3);
  EXPECT_EQ(RepeatRequest::Repeats(), 2);
}

TEST_F(CheckStepsTest, TheBasisStepFetchesTheThreeSectionsWithTheirSuffixesIntoTheirFolders) {
  UseAssetsVersion("7");
  AssetsVersionControl::LoadNetVersion(served.str() + "/assetsbundle/assets7.txt");
  // Names in the built-in set carry the folder but no suffix.
  AssetsVersionControl::BuildInAssets = std::make_shared<std::unordered_set<std::string>>(
      std::unordered_set<std::string>{"basis/font_1"});
  // The three bodies have the lengths the list gives: 3000, 7 and 9 bytes.
  served.Write("assetsbundle/basis/shaders_1.ab", TestBytes(3000, 1));
  served.Write("assetsbundle/txt/svc_1.txt", "variant");
  served.Write("assetsbundle/zip/abb0_1.zip", "zipbytes!");
  ServeRule cut;
  // The zip's first request fails, so reaching Done also shows that this step asks again.
  cut.failFirst = 1;
  server.SetRule("/assetsbundle/zip/abb0_1.zip", cut);
  auto step = AssetsAction::AddSetp<CheckBasisStep>();
  UpdateFrame();
  EXPECT_FALSE(step->running);  // the step never starts itself
  step->Start();
  // The second Start must change nothing; queueing twice would show in the counts and lengths
  // below.
  step->Start();
  EXPECT_EQ(step->maxCount, 4);  // the built-in file counts as finished at once
  EXPECT_EQ(step->downloadCount, 1);
  // 3000 + 7 + 9: the 10 bytes of the built-in font are not part of the download.
  EXPECT_EQ(step->maxLength, 3016u);
  EXPECT_EQ(step->requests.size(), 3u);
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(ReadFileBytes(Asset("basis/shaders_1.ab")), TestBytes(3000, 1));
  EXPECT_EQ(ReadFileBytes(Asset("txt/svc_1.txt")), "variant");
  EXPECT_EQ(ReadFileBytes(Asset("zip/abb0_1.zip")), "zipbytes!");
  EXPECT_FALSE(fs::exists(Asset("basis/font_1.ab")));
  EXPECT_FALSE(fs::exists(Asset("role")));  // other sections are the integrity check's
  // 3016 bytes are too few to show in megabytes, hence 0/0 beside a full file count.
  EXPECT_EQ(step->Tips(), "DL:4/4   0/0MB");
  EXPECT_FLOAT_EQ(step->Progress(), 1.0f);
  step->Dispose();
  EXPECT_TRUE(step->requests.empty());
}

TEST_F(CheckStepsTest, WithEverythingPresentTheBasisStepAsksNothingAndIsDoneInTheNextUpdate) {
  AssetsVersionControl::LoadNetVersion(served.str() + "/assetsbundle/assets7.txt");
  // One byte each, against listed lengths of 3000, 10, 7 and 9: this step goes by presence, not by
  // length.
  WriteWholeFile(Asset("basis/shaders_1.ab"), "s");
  WriteWholeFile(Asset("basis/font_1.ab"), "f");
  WriteWholeFile(Asset("txt/svc_1.txt"), "v");
  WriteWholeFile(Asset("zip/abb0_1.zip"), "z");
  auto step = AssetsAction::AddSetp<CheckBasisStep>();
  step->Start();
  // Even with nothing to fetch, Start does not finish the step; that takes an update.
  EXPECT_FALSE(step->Done());
  UpdateFrame();
  EXPECT_TRUE(step->Done());
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(step->Tips(), "DL:4/4   0/0MB");
  // With no bytes to fetch Progress stays at 0 although the file count is full, so the end must be
  // read from Done.
  EXPECT_FLOAT_EQ(step->Progress(), 0.0f);
}

TEST_F(CheckStepsTest, AListWithoutAZipSectionFetchesOnlyBasisAndTextFiles) {
  // A section the list lacks adds nothing to the counts: two entries, two requests.
  served.Write("assetsbundle/assets8.txt", "[basis]\nshaders=shaders_1,3\n[txt]\nsvc=svc_1,1\n");
  served.Write("assetsbundle/basis/shaders_1.ab", "abc");
  served.Write("assetsbundle/txt/svc_1.txt", "v");
  AssetsVersionControl::LoadNetVersion(served.str() + "/assetsbundle/assets8.txt");
  auto step = AssetsAction::AddSetp<CheckBasisStep>();
  step->Start();
  ASSERT_TRUE(UpdateUntil([&] { return step->Done(); }));
  EXPECT_EQ(step->maxCount, 2);
  EXPECT_EQ(server.Requests(), 2);
}

}  // namespace
