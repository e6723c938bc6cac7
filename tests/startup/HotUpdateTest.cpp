// The hot update from end to end: a content set served from the loopback server, a client that
// starts with an empty persistent folder, and frames stepped until preloading and the language
// switch are over.
#include <gtest/gtest.h>

#include "tests/startup/HotUpdateFixture.h"

using namespace morvane::test;

namespace {

using HotUpdate = HotUpdateFixture;

TEST_F(HotUpdate, FromEmptyFolder) {
  TempDir client;
  RunClient(client);
  ExpectUpToDate(client);
  ExpectLoaded();
  // The one error of a first start: the version names a part record this client does not have.
  for (const auto& m : engine::Log::Messages(engine::LogType::Error))
    if (m.find("part record") == std::string::npos) ADD_FAILURE() << m;

  // A second start with everything present asks the asset server for nothing; the template
  // list is asked for on every start, which is how new templates are found.
  const int before = server.Requests();
  const int listBefore = server.RequestsFor("/temp/temp_md5_zip_1.json");
  RunClient(client);
  ExpectUpToDate(client);
  EXPECT_EQ(server.RequestsFor("/temp/temp_md5_zip_1.json"), listBefore + 1);
  EXPECT_EQ(server.Requests(), before + 1);
  EXPECT_EQ(LocalSetting::GetInt("Package", "loadedIndex"), 1);
  EXPECT_TRUE(LuaFileLoader::Instance().bundle->Find("main"));
}

TEST_F(HotUpdate, DamagedFilesAreWholeAgainAfterOneStart) {
  TempDir client;
  RunClient(client);
  ExpectUpToDate(client);
  namespace fs = std::filesystem;
  auto pathOf = [&](const std::string& key) {
    for (const auto& f : content.ClientFiles())
      if (f.key == key && f.path.size() > 3 && f.path.compare(f.path.size() - 3, 3, ".ab") == 0)
        return fs::path(LocalSetting::AssetsPath) / f.path;
    ADD_FAILURE() << key;
    return fs::path();
  };
  // A cut bundle, a bundle overwritten with something of another size, and a killed
  // download's temporary file where its target never arrived.
  const fs::path cut = pathOf("role/hero"), overwritten = pathOf("scene/a"), killed = pathOf("role/sword");
  fs::resize_file(cut, fs::file_size(cut) / 2);
  WriteWholeFile(overwritten, "something else");
  fs::remove(killed);
  WriteWholeFile(fs::path(killed.string() + ".tmp"), std::string(5000, 'g'));

  RunClient(client);
  ExpectUpToDate(client);
  ExpectLoaded();
}

TEST_F(HotUpdate, AFailingServerStillEndsWithEveryFileWhole) {
  server.SetSeed(20261227);
  ServeRule flaky;
  flaky.failChance = 0.25;
  flaky.cutChance = 0.25;
  server.SetRule("", flaky);
  TempDir client;
  RunClient(client);
  ExpectUpToDate(client);
  ExpectLoaded();
  EXPECT_GT(morvane::Framework::Http::RepeatRequest::Repeats(), 0);
  int failed = 0;
  for (const auto& r : server.Served()) failed += r.status == 500;
  EXPECT_GT(failed, 5);
}

}  // namespace
