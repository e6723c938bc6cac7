/*
 * Drives ABManager through load, join, failure and release of bundles, with real bundle files in
 * temporary folders and a loopback server. A test puts files in place, issues requests whose
 * callbacks append to an Answer vector, then runs frames until the answers arrive. It then
 * compares those answers with the reference counts in the shared table allAB or in a bucket, and
 * with the unload tallies kept by the fixture's listener. The manager, the assets list and the
 * settings are static state, so the fixture resets them around each test. Files and settings must
 * be arranged before the request that depends on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "assets/bundles/ABManager.h"
#include "tests/assets/bundles/BundleFixture.h"

using morvane::test::Answer;

namespace {

// Gives every test the same small graph: role/hero and role/mage both need role/common, which
// needs basis/shaders, while ui/panel stands alone. A multi load of role/hero therefore touches
// three bundles, and the two role bundles share two of them.
class ABManagerTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    // The base set-up must run first: it clears the static managers and sets the temporary folders
    // that PutLocal writes into. Run later, its resets would also drop the list and manifest that
    // Publish loads.
    BundleTest::SetUp();
    Add("basis/shaders");
    Add("role/common", {"basis/shaders"});
    Add("role/hero", {"role/common"});
    Add("role/mage", {"role/common"});
    Add("ui/panel");
    Add("role/gone");  // listed, but its file is nowhere
    for (const char* k : {"basis/shaders", "role/common", "role/hero", "role/mage", "ui/panel"}) PutLocal(k);
    // Publish takes a snapshot of the list and manifest as they stand, so it follows the last Add.
    // A test that adds content later has to publish again.
    Publish();
  }
};

// Each accepted request takes one reference when it is made, whether it starts the load, joins it
// or finds the bundle loaded. The refused key takes none.
TEST_F(ABManagerTest, SingleLoadsAnswerAtOnceWhenLoadedAndJoinWhileLoading) {
  std::vector<Answer> answers;
  EXPECT_TRUE(ABManager::LoadSingleAsync("ui/panel", Record(answers), false));
  // The "#2" suffix tells this callback's answer from the first one; two Record callbacks would
  // leave identical keys and the order could not be checked.
  EXPECT_TRUE(ABManager::LoadSingleAsync("ui/panel", [&](engine::AssetBundle* b, const std::string& k) {
    answers.push_back({b, k + "#2", b != nullptr});
  }, false));
  EXPECT_TRUE(answers.empty());  // never inside the call while loading
  // The count is already 2 before a frame has run, so references are counted at the request and
  // not on arrival.
  EXPECT_EQ(Count("ui/panel"), 2);
  Frame();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].key, "ui/panel");
  EXPECT_EQ(answers[1].key, "ui/panel#2");  // in request order, together
  EXPECT_EQ(TextOf(answers[0].bundle.get()), "ui/panel");
  EXPECT_EQ(answers[0].bundle, answers[1].bundle);

  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  ASSERT_EQ(answers.size(), 3u);  // loaded: answered before the call returns
  EXPECT_EQ(answers[2].bundle, answers[0].bundle);
  EXPECT_EQ(Count("ui/panel"), 3);

  // Not in the list: null at once, false, nothing stored.
  EXPECT_FALSE(ABManager::LoadSingleAsync("ui/none", Record(answers), false));
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_FALSE(answers[3].hadBundle);
  EXPECT_EQ(answers[3].key, "ui/none");

  // Three requests were accepted, so three releases take the count from 3 to 0. The bundle itself
  // is unloaded once, with the last of them.
  for (int i = 0; i < 3; ++i) ABManager::UnloadS("ui/panel", true);
  EXPECT_FALSE(Stored("ui/panel"));
  EXPECT_EQ(unloads[BundleName("ui/panel")], 1);
}

// Two multi loads overlap on role/common and basis/shaders. Both count the shared bundles, but
// only the first one starts loading them.
TEST_F(ABManagerTest, SharedDependenciesLoadOnceAndReleaseWithTheirLastUser) {
  std::vector<Answer> hero, mage;
  std::vector<std::string> records;
  ABManager::LoadRecord = [&](const std::string& entry) { records.push_back(entry); };
  ASSERT_TRUE(ABManager::LoadMultiAsync("role/hero", Record(hero)));
  ASSERT_TRUE(ABManager::LoadMultiAsync("role/mage", Record(mage)));
  // The first load records its main bundle and then both dependencies. The second adds only
  // role/mage, because the other two already have entries.
  EXPECT_EQ(records, (std::vector<std::string>{Entry("role/hero"), Entry("role/common"), Entry("basis/shaders"),
                                               Entry("role/mage")}));
  ASSERT_TRUE(FramesUntil([&] { return !hero.empty() && !mage.empty(); }));
  EXPECT_EQ(TextOf(hero[0].bundle.get()), "role/hero");
  EXPECT_EQ(TextOf(mage[0].bundle.get()), "role/mage");
  // One reference from role/hero and one from role/mage. basis/shaders also reaches 2, though
  // neither names it directly, since dependencies are followed through role/common.
  EXPECT_EQ(Count("role/common"), 2);
  EXPECT_EQ(Count("basis/shaders"), 2);
  EXPECT_TRUE(ABManager::allMission.empty());

  // Releasing role/hero takes each shared bundle from 2 to 1, so they stay for role/mage. The next
  // release takes them to 0 and empties the table.
  ABManager::Unload("role/hero", true);
  EXPECT_EQ(Count("role/common"), 1);
  EXPECT_FALSE(Stored("role/hero"));
  ABManager::Unload("role/mage", true);
  EXPECT_TRUE(ABManager::allAB.empty());
  for (const char* k : {"basis/shaders", "role/common", "role/hero", "role/mage"}) EXPECT_EQ(unloads[BundleName(k)], 1) << k;
}

TEST_F(ABManagerTest, ReleasesWithAndWithoutDependencies) {
  std::vector<Answer> answers;
  ABManager::LoadMultiAsync("role/hero", Record(answers));
  ASSERT_TRUE(FramesUntil([&] { return !answers.empty(); }));
  // UnloadS releases the main bundle only.
  ABManager::UnloadS("role/hero", false);
  // Only the main entry goes. The reference that role/hero took on role/common is still counted,
  // so that bundle stays at 1.
  EXPECT_FALSE(Stored("role/hero"));
  EXPECT_EQ(Count("role/common"), 1);
  // Unload of a key whose own bundle has no entry leaves every dependency alone.
  ABManager::Unload("role/hero", false);
  EXPECT_EQ(Count("role/common"), 1);
  EXPECT_EQ(Count("basis/shaders"), 1);
  // role/common is released as a main bundle here, which also gives back its own dependency: both
  // counts go from 1 to 0.
  ABManager::Unload("role/common", false);
  EXPECT_TRUE(ABManager::allAB.empty());
}

// The entry goes at the release, before the load has ended. The requester is still answered, with
// null, and the bundle that arrives afterwards must not stay loaded.
TEST_F(ABManagerTest, AReleaseWhileLoadingUnloadsTheArrivingBundleAndAnswersNull) {
  std::vector<Answer> answers;
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  ABManager::UnloadS("ui/panel", false);
  EXPECT_FALSE(Stored("ui/panel"));
  Frame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].hadBundle);
  // The release passed false, yet the late bundle is expected to go together with its objects: its
  // only requester was answered null, so nobody can be using them.
  EXPECT_EQ(unloadsWithObjects[BundleName("ui/panel")], 1);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

// Two loads of one key are in flight at once, and the first has lost its entry. Its completion
// must not fill the entry of the second, or the second requester's bundle and count would be mixed
// up with a load already released.
TEST_F(ABManagerTest, ACompletionBelongsToTheLoadThatStartedIt) {
  std::vector<Answer> first, second;
  ABManager::LoadSingleAsync("ui/panel", Record(first), false);
  ABManager::UnloadS("ui/panel", false);
  ABManager::LoadSingleAsync("ui/panel", Record(second), false);  // a new entry, a new load
  Frame();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(first[0].hadBundle);
  ASSERT_TRUE(second[0].hadBundle);
  ASSERT_TRUE(Stored("ui/panel"));
  // Indexing allAB would insert an empty entry for a missing key, so the Stored assertion above
  // has to come first.
  EXPECT_EQ(ABManager::allAB[Entry("ui/panel")].assetBundle, second[0].bundle);
  EXPECT_EQ(Count("ui/panel"), 1);
  EXPECT_EQ(unloads[BundleName("ui/panel")], 1);  // the first load's bundle only
  ABManager::UnloadS("ui/panel", true);
  EXPECT_EQ(unloads[BundleName("ui/panel")], 2);
}

TEST_F(ABManagerTest, AutoUnloadLoadsHandTheBundleToEveryJoinerAndStoreNothing) {
  std::vector<Answer> answers;
  engine::Handle<engine::TextAsset> text;
  // The asset is taken inside the callback, because the bundle is unloaded once the requesters
  // have been answered.
  ABManager::LoadSingleAsync("ui/panel", [&](engine::AssetBundle* b, const std::string&) {
    text = b->LoadAsset<engine::TextAsset>("panel");
  }, true);
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);  // joins; its own flag is not looked at
  EXPECT_EQ(Count("ui/panel"), 2);
  Frame();
  // Two requests were answered, but the first callback fills `text` instead of recording, so a
  // single answer is expected.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].hadBundle);
  EXPECT_FALSE(Stored("ui/panel"));  // removed whatever its count
  EXPECT_EQ(unloads[BundleName("ui/panel")], 1);
  // The automatic unload must leave loaded objects alone; otherwise the text handle checked below
  // would be empty.
  EXPECT_EQ(unloadsWithObjects[BundleName("ui/panel")], 0);
  EXPECT_TRUE(text);  // objects taken from it stay
}

// Entries are kept per bucket, apart from the shared table. The call without a bucket name stores
// under "ui", and the one given "img" stores there, so the same bundle is loaded once for each.
TEST_F(ABManagerTest, BucketsKeepTheirOwnEntries) {
  std::vector<Answer> ui, img, once;
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(ui), false);
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(ui), false);
  ABManager::LoadSingleAsyncWithKey("img", "ui/panel", Record(img), false);
  // A release while the load is in flight does nothing: the entry later holds every request.
  ABManager::UnloadSingleAB("ui", "ui/panel");
  ABManager::UnloadSingleAB("nobucket", "ui/panel");
  EXPECT_EQ(ABManager::singleBundles.size(), 2u);  // no bucket made by a release
  Frame();
  ASSERT_EQ(ui.size(), 2u);
  ASSERT_EQ(img.size(), 1u);
  EXPECT_NE(ui[0].bundle, img[0].bundle);  // two categories, two loads
  auto ui0 = ABManager::FindOrCreateCache("ui");
  ASSERT_EQ(ui0->allAB.size(), 1u);
  // Two requests give 2. Had the release made during the load counted, this would be 1.
  EXPECT_EQ(ui0->allAB[0].refCount, 2);

  // An auto-unload request does not reuse a loaded entry: it loads on its own.
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(once), true);
  EXPECT_TRUE(once.empty());
  Frame();
  ASSERT_EQ(once.size(), 1u);
  EXPECT_NE(once[0].bundle, ui[0].bundle);
  EXPECT_EQ(ui0->allAB.size(), 1u);

  // The count goes 2, 1, 0, and the entry leaves the bucket only with the second release. The img
  // bundle is not released here, so it is not among the unloads counted below.
  ABManager::UnloadSingleAB("ui", "ui/panel");
  EXPECT_EQ(ui0->allAB.size(), 1u);
  ABManager::UnloadSingleAB("ui", "ui/panel");
  EXPECT_TRUE(ui0->allAB.empty());
  EXPECT_EQ(unloads[BundleName("ui/panel")], 2);  // the auto-unload one and the ui one
}

// The request that starts the load decides how it ends. The first asked for auto-unload, so the
// ordinary one that joins gets the bundle for its callback but nothing to release later.
TEST_F(ABManagerTest, BucketRequestJoiningAnAutoUnloadLoadGetsTheBundleButNoEntry) {
  std::vector<Answer> answers;
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), true);
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), false);
  Frame();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1].hadBundle);
  EXPECT_TRUE(ABManager::FindOrCreateCache("ui")->allAB.empty());
  EXPECT_EQ(unloads[BundleName("ui/panel")], 1);
}

TEST_F(ABManagerTest, AFailedLoadDoesNotPoisonItsKey) {
  std::vector<Answer> answers;
  // Listed but on no server: the download fails and the load ends with null.
  StartDownloads();
  ABManager::LoadSingleAsyncWithKey("role/gone", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return !answers.empty(); }));
  EXPECT_FALSE(answers[0].hadBundle);
  // The bucket keeps the failed entry for its owner to release, but a later request loads
  // the bundle afresh instead of being answered null at once.
  PutServer("role/gone");
  ABManager::LoadSingleAsyncWithKey("role/gone", Record(answers), false);
  // Still one answer right after the call: the request waits for a new load and is not served from
  // the failed entry.
  EXPECT_EQ(answers.size(), 1u);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  EXPECT_TRUE(answers[1].hadBundle);
  // The bucket is "ui" although the key starts with "role", so the default bucket does not come
  // from the key's path.
  auto bucket = ABManager::FindOrCreateCache("ui");
  ASSERT_EQ(bucket->allAB.size(), 1u);
  EXPECT_EQ(bucket->allAB[0].refCount, 2);  // the failed owner's reference, carried over
  // Two releases for two requests, the failed one included. Only one unload is counted because the
  // failed load brought no bundle.
  ABManager::UnloadSingleAB("ui", "role/gone");
  ABManager::UnloadSingleAB("ui", "role/gone");
  EXPECT_TRUE(bucket->allAB.empty());
  EXPECT_EQ(unloads[BundleName("role/gone")], 1);
}

// Three requests join one load that fails. Each gives back what it took, including the references
// of the multi loads on dependencies that did load, so callers answered null must not release.
TEST_F(ABManagerTest, ARequesterAnsweredNullHoldsNoReference) {
  StartDownloads();
  std::vector<Answer> answers;
  // role/hero comes from the server, which does not have it yet; its dependencies are local.
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("role/hero"));
  ABManager::LoadMultiAsync("role/hero", Record(answers));
  ABManager::LoadMultiAsync("role/hero", Record(answers));  // joins the pending load
  ABManager::LoadSingleAsync("role/hero", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 3; }));
  for (const auto& a : answers) EXPECT_FALSE(a.hadBundle);
  // Every count is back where it was before the failed requests.
  EXPECT_TRUE(ABManager::allAB.empty());

  PutServer("role/hero");
  // Dropping the three failed answers lets the wait for one answer mean the fresh load.
  answers.clear();
  ABManager::LoadMultiAsync("role/hero", Record(answers));
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(TextOf(answers[0].bundle.get()), "role/hero");
  EXPECT_EQ(Count("role/hero"), 1);
  EXPECT_EQ(Count("role/common"), 1);
  EXPECT_EQ(Count("basis/shaders"), 1);
  ABManager::Unload("role/hero", true);
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_EQ(unloads[BundleName("role/hero")], 1);
}

// A missing dependency does not fail the main bundle. Its entry stays without a bundle because
// role/hero still holds a reference, and the next request that needs it starts a new load on that
// same entry.
TEST_F(ABManagerTest, AFailedDependencyHeldByOthersIsLoadedAfreshForTheNextRequest) {
  StartDownloads();
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("role/common"));
  std::vector<Answer> answers;
  ABManager::LoadMultiAsync("role/hero", Record(answers));
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 1; }));
  EXPECT_TRUE(answers[0].hadBundle);  // the main bundle came; its dependency did not
  ASSERT_TRUE(Stored("role/common"));
  EXPECT_FALSE(ABManager::allAB[Entry("role/common")].assetBundle);

  PutServer("role/common");
  ABManager::LoadMultiAsync("role/mage", Record(answers));
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  EXPECT_TRUE(answers[1].hadBundle);
  EXPECT_TRUE(ABManager::allAB[Entry("role/common")].assetBundle);
  // One reference from role/hero, taken when the load failed, and one from role/mage. Both unloads
  // below are therefore needed to remove the entry.
  EXPECT_EQ(Count("role/common"), 2);
  ABManager::Unload("role/hero", true);
  ABManager::Unload("role/mage", true);
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_EQ(unloads[BundleName("role/common")], 1);
}

// The reverse of joining an auto-unload load: the ordinary request comes first, so the bundle is
// stored, with one reference for the two answers. A single release must empty the bucket.
TEST_F(ABManagerTest, AnAutoUnloadRequestJoiningAnOrdinaryLoadAddsNoReference) {
  std::vector<Answer> answers;
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), false);
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), true);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  auto bucket = ABManager::FindOrCreateCache("ui");
  ASSERT_EQ(bucket->allAB.size(), 1u);
  EXPECT_EQ(bucket->allAB[0].refCount, 1);
  ABManager::UnloadSingleAB("ui", "ui/panel");
  EXPECT_TRUE(bucket->allAB.empty());
  EXPECT_EQ(unloads[BundleName("ui/panel")], 1);
}

TEST_F(ABManagerTest, ADownloadedBundleThatWillNotOpenIsDeleted) {
  const std::string local = LocalSetting::AssetsPath + "/" + BundleName("ui/panel");
  { std::ofstream(local, std::ios::trunc) << "not a bundle"; }
  const std::string builtIn =
      LocalSetting::streamPath + "/" + LocalSetting::platform + "/" + BundleName("role/mage");
  // PutBuiltIn writes an intact file and lists the key as built in; the file is then overwritten
  // with damaged text. Removing the downloaded copy below makes the load turn to this one.
  PutBuiltIn("role/mage");
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("role/mage"));
  { std::ofstream(builtIn, std::ios::trunc) << "damaged in the package"; }
  std::vector<Answer> answers;
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  ABManager::LoadSingleAsync("role/mage", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  EXPECT_FALSE(answers[0].hadBundle);
  EXPECT_FALSE(std::filesystem::exists(local));  // the next start's check fetches it again
  EXPECT_TRUE(engine::Log::Contains("deleted so that it is fetched again"));
  EXPECT_TRUE(std::filesystem::exists(builtIn));  // the app package is never touched
}

// Covers both ways a multi load can meet existing entries: its main bundle already loading, then
// its dependencies already loaded.
TEST_F(ABManagerTest, MultiLoadsWaitForTheMainBundleAndTheDependenciesStillLoading) {
  std::vector<Answer> single, multi, deps;
  // The main bundle is loading alone when the multi load meets it: the multi load waits.
  ABManager::LoadSingleAsync("role/hero", Record(single), false);
  ABManager::LoadMultiAsync("role/hero", Record(multi));
  EXPECT_TRUE(multi.empty());
  Frame();
  ASSERT_EQ(multi.size(), 1u);
  EXPECT_TRUE(multi[0].hadBundle);
  EXPECT_EQ(multi[0].bundle, single[0].bundle);
  EXPECT_EQ(Count("role/hero"), 2);
  // Dependencies without an entry are not loaded by a request that finds its bundle there.
  EXPECT_FALSE(Stored("role/common"));
  EXPECT_TRUE(engine::Log::Contains("依赖包不存在或已被卸载:" + Entry("role/common")));
  // The count of 2 is one multi request and one single request, and each is given back by its
  // matching release.
  ABManager::Unload("role/hero", true);
  ABManager::UnloadS("role/hero", true);
  EXPECT_TRUE(ABManager::allAB.empty());

  // Dependencies all loaded already: the multi load completes with the main bundle.
  ABManager::LoadSingleAsync("role/common", Record(deps), false);
  ABManager::LoadSingleAsync("basis/shaders", Record(deps), false);
  Frame();
  ASSERT_EQ(deps.size(), 2u);
  // The answer from the first half must go, or the size check below would count it as well.
  multi.clear();
  ABManager::LoadMultiAsync("role/hero", Record(multi));
  Frame();
  ASSERT_EQ(multi.size(), 1u);
  EXPECT_EQ(TextOf(multi[0].bundle.get()), "role/hero");
  // One reference from its own single load and one as a dependency of role/hero.
  EXPECT_EQ(Count("role/common"), 2);
}

TEST_F(ABManagerTest, AMainBundleArrivingFirstWaitsForItsDependencies) {
  // The dependencies come from the server (slower, on the download manager), the main bundle
  // from the download folder.
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("role/common"));
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("basis/shaders"));
  PutServer("role/common");
  PutServer("basis/shaders");
  // The delay keeps role/common from arriving within the first frame, so the state with only the
  // main bundle present can be observed.
  server.SetRule(ServerPath("role/common"), {.delay = std::chrono::milliseconds(50)});
  StartDownloads();
  std::vector<Answer> multi;
  ABManager::LoadMultiAsync("role/hero", Record(multi));
  Frame();
  EXPECT_TRUE(multi.empty());
  ASSERT_TRUE(ABManager::allAB[Entry("role/hero")].assetBundle);  // the main bundle is there
  ASSERT_TRUE(FramesUntil([&] { return !multi.empty(); }));
  EXPECT_EQ(TextOf(multi[0].bundle.get()), "role/hero");
  EXPECT_TRUE(ABManager::allAB[Entry("role/common")].assetBundle);
  EXPECT_TRUE(std::filesystem::exists(LocalSetting::AssetsPath + "/" + BundleName("role/common")));
}

TEST_F(ABManagerTest, NetLoadsOfOneFileShareOneDownload) {
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("ui/panel"));
  PutServer("ui/panel");
  // The delay holds the first download open while the second request is made. Without it, the
  // second could find the finished file and prove nothing about sharing.
  server.SetRule(ServerPath("ui/panel"), {.delay = std::chrono::milliseconds(30)});
  StartDownloads();
  std::vector<Answer> answers;
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), false);
  Frame();  // the download is queued or running
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  EXPECT_TRUE(answers[0].hadBundle);
  EXPECT_TRUE(answers[1].hadBundle);
  EXPECT_NE(answers[0].bundle, answers[1].bundle);  // two stores, two loads of one file
  EXPECT_EQ(server.RequestsFor(ServerPath("ui/panel")), 1);
}

TEST_F(ABManagerTest, WebVariantRepeatsFailuresAndReplacesAFinishedTarget) {
  // No download manager: the web variant fetches bundleUrl + entry path + suffix.
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("ui/panel"));
  PutServer("ui/panel");
  server.SetRule(ServerPath("ui/panel"), {.failFirst = 2, .failStatus = 503});
  std::vector<Answer> answers;
  ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), false);
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  EXPECT_TRUE(answers[0].hadBundle);
  EXPECT_TRUE(answers[1].hadBundle);
  EXPECT_EQ(morvane::Framework::Http::RepeatRequest::Repeats(), 2);  // each failure sent again at once
  // Two requests fail with 503 and are repeated, and two succeed: 2 + 2 = 4. The web variant
  // downloads once per store, and both downloads end at the same target path.
  EXPECT_EQ(server.RequestsFor(ServerPath("ui/panel")), 4);
  EXPECT_TRUE(std::filesystem::exists(LocalSetting::AssetsPath + "/" + BundleName("ui/panel")));
  EXPECT_FALSE(std::filesystem::exists(LocalSetting::AssetsPath + "/" + BundleName("ui/panel") + ".tmp"));

  // With the no-check option the web variant is used even with the download manager.
  LocalSetting::assetsOption->noCheckAB = true;
  StartDownloads();
  // StartDownloads sets the working address, so this has to follow it. Nothing is served under the
  // new one, so a bundle that arrives shows that the manager was not used.
  manager->SetBaseAddress(server.BaseUrl() + "/elsewhere/");  // a manager download would miss
  PutServer("role/mage");
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("role/mage"));
  ABManager::LoadSingleAsync("role/mage", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 3; }));
  EXPECT_TRUE(answers[2].hadBundle);
  EXPECT_EQ(server.RequestsFor(ServerPath("role/mage")), 1);
}

TEST_F(ABManagerTest, WebVariantAnswersNullForABundleTheServerDoesNotHave) {
  // No download manager; role/gone is listed but on no server.
  std::vector<Answer> answers;
  ABManager::LoadSingleAsync("role/gone", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 1; }));
  EXPECT_FALSE(answers[0].hadBundle);
  EXPECT_EQ(server.RequestsFor(ServerPath("role/gone")), 3);  // the loader's Retry
  EXPECT_TRUE(engine::Log::Contains("is not on the server (HTTP 404, 3 attempts)"));
  // The shared table drops the failed entry with its last reference, while a bucket keeps one for
  // its owner to release.
  EXPECT_TRUE(ABManager::allAB.empty());
  EXPECT_FALSE(std::filesystem::exists(LocalSetting::AssetsPath + "/" + BundleName("role/gone") + ".tmp"));

  // Once it is there, the key loads.
  PutServer("role/gone");
  ABManager::LoadSingleAsync("role/gone", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 2; }));
  EXPECT_TRUE(answers[1].hadBundle);
}

TEST_F(ABManagerTest, BundlesComeFromTheServerSectionChosenAfterStart) {
  // Two sections of one server with asset paths of their own; the runtime starts the download
  // module with the first, then the login screen picks the second.
  LocalSetting::SetServer({.Net = "first", .AssetsUrl = server.BaseUrl() + "/first/"});
  LocalSetting::SetServer({.Net = "second", .AssetsUrl = server.BaseUrl() + "/second/"});
  LocalSetting::SetNetScetion("first");
  StartDownloads();
  // Replaces the fixture's /cdn/ address with that of the first section, so the manager starts out
  // pointing at the section that lacks the bundle.
  manager->SetBaseAddress(LocalSetting::bundleUrl);
  content.WriteFile("role/gone", served.path() / "second/assetsbundle");
  // The section changes after the manager got its address, and the manager is not told. The
  // request counts below show which address the download really used.
  LocalSetting::SetNetScetion("second");

  std::vector<Answer> answers;
  ABManager::LoadSingleAsync("role/gone", Record(answers), false);
  ASSERT_TRUE(FramesUntil([&] { return answers.size() == 1; }));
  EXPECT_TRUE(answers[0].hadBundle);
  EXPECT_EQ(server.RequestsFor("/second/assetsbundle/" + BundleName("role/gone")), 1);
  EXPECT_EQ(server.RequestsFor("/first/assetsbundle/" + BundleName("role/gone")), 0);
}

TEST_F(ABManagerTest, BuiltInCopiesLoadWhenNothingWasDownloaded) {
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("ui/panel"));
  // The key is also entered in BuildInAssets, not just written to the package folder. No download
  // is involved, so one frame is enough.
  PutBuiltIn("ui/panel");
  std::vector<Answer> answers;
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  Frame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(TextOf(answers[0].bundle.get()), "ui/panel");
}

// Runs four states of the download folder against both stores, eight passes in all. A missing file
// or a folder in its place falls back to the built-in copy, but a damaged file gives null and is
// deleted.
TEST_F(ABManagerTest, TheDownloadedCopyWinsOverTheBuiltInOne) {
  // The app package's copy of ui/panel says something else than the downloaded one.
  const std::string local = LocalSetting::AssetsPath + "/" + BundleName("ui/panel");
  PutBuiltIn("ui/panel");
  // Overwrites the file PutBuiltIn has just written with other text, so that TextOf shows which
  // copy was opened.
  TextBundle("built in").Write(LocalSetting::streamPath + "/" + LocalSetting::platform + "/" + BundleName("ui/panel"));
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the path is passed in as an
    // argument.
    void (*prepare)(const std::string& local);
    const char* text;  // "" for no bundle
    bool localStays;
  };
  const Case cases[] = {
      {"downloaded copy there", [](const std::string&) {}, "ui/panel", true},
      {"a folder in its place", [](const std::string& l) {
         std::filesystem::remove(l);
         std::filesystem::create_directories(l);
       }, "built in", true},
      {"no downloaded copy", [](const std::string& l) { std::filesystem::remove_all(l); }, "built in", false},
      {"downloaded copy damaged", [](const std::string& l) { std::ofstream(l, std::ios::trunc) << "damaged"; }, "", false},
  };
  for (const Case& c : cases) {
    for (const bool bucket : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bucket ? ", bucket" : ", shared table"));
      // Clears what the previous pass left, which may be a folder where PutLocal needs to write a
      // file.
      std::filesystem::remove_all(local);
      PutLocal("ui/panel");
      c.prepare(local);
      std::vector<Answer> answers;
      if (bucket) {
        ABManager::LoadSingleAsyncWithKey("ui/panel", Record(answers), false);
      } else {
        ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
      }
      Frame();
      ASSERT_EQ(answers.size(), 1u);
      // TextOf returns an empty string for a null bundle, which is what the damaged case expects.
      EXPECT_EQ(TextOf(answers[0].bundle.get()), c.text);
      EXPECT_EQ(std::filesystem::exists(local), c.localStays);
      // Each pass gives back its reference, so that the next one opens a file again instead of
      // meeting an entry left by this one.
      if (bucket) {
        ABManager::UnloadSingleAB("ui", "ui/panel");
      } else {
        ABManager::UnloadS("ui/panel", true);
      }
      EXPECT_TRUE(ABManager::allAB.empty());
    }
  }
}

// The first callback throws while the load is being answered. The second must still get its
// bundle, and the error is logged with the key.
TEST_F(ABManagerTest, EachRequesterIsGuardedOnItsOwn) {
  std::vector<Answer> answers;
  ABManager::LoadSingleAsync("ui/panel", [](engine::AssetBundle*, const std::string&) {
    throw std::runtime_error("requester failed");
  }, false);
  ABManager::LoadSingleAsync("ui/panel", Record(answers), false);
  Frame();
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_TRUE(engine::Log::Contains("ui/panel\nrequester failed"));
}

TEST_F(ABManagerTest, WithoutAManifestMultiLoadsFail) {
  ABManager::manifest.reset();
  std::vector<Answer> answers;
  EXPECT_FALSE(ABManager::LoadMultiAsync("role/hero", Record(answers)));
  // The null answer arrives inside the call, before any frame has run.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].hadBundle);
  EXPECT_TRUE(engine::Log::Contains("没有初始化 manifestrole/hero"));

  // The manifest comes from the "txt/manifest" entry of the list.
  content.AddManifest();
  content.WriteFile("txt/manifest", LocalSetting::AssetsPath);
  Publish();
  // Publish sets a manifest of its own. Without this reset the null check below would pass even if
  // LoadManifest did nothing.
  ABManager::manifest.reset();
  ABManager::LoadManifest();
  ASSERT_NE(ABManager::manifest, nullptr);
  std::vector<std::string> deps;
  ABManager::manifest->GetDependence(deps, Entry("role/hero"));
  // The list holds indirect dependencies too, nearest first: role/hero names only role/common,
  // which brings in basis/shaders.
  EXPECT_EQ(deps, (std::vector<std::string>{Entry("role/common"), Entry("basis/shaders")}));
}

TEST_F(ABManagerTest, AssetCompleteNeedsTheFileAndEveryDependency) {
  EXPECT_TRUE(AssetsVersionControl::AssetComplete("role/hero"));
  // basis/shaders is two steps away from role/hero, so the check must follow the whole chain and
  // not only the direct dependency.
  std::filesystem::remove(LocalSetting::AssetsPath + "/" + BundleName("basis/shaders"));
  morvane::VirtualSystem::FileEx::Reset();
  morvane::VirtualSystem::FileEx::RootFolder = LocalSetting::AssetsPath;
  EXPECT_FALSE(AssetsVersionControl::AssetComplete("role/hero"));
  EXPECT_TRUE(engine::Log::Contains("资源不存在:" + Entry("basis/shaders")));
  EXPECT_FALSE(AssetsVersionControl::AssetComplete("role/gone"));
}

}  // namespace
