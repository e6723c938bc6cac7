/*
 * Checks how one section of Lan.ini becomes the current text table. The choice follows a chain:
 * lan in [region] names a key of the same section, and that key's value names the section with the
 * texts. The tests put a table in a folder or a fake package, call SetDefLanguage and read keys
 * through GetValue. The platform and editor flags decide which copy of the table is read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/framework/settings/SettingsFixture.h"

namespace fs = std::filesystem;

namespace {

using LanguageTest = morvane::test::SettingsFixture;

// cn leads to Chinese and on to [Chinese], so checkTip must not come back as "Checking".
constexpr const char* kLan =
    "[region]\nlan=cn\ncn=Chinese\n[Chinese]\ncheckTip=检查更新\n[English]\ncheckTip=Checking";

TEST_F(LanguageTest, RegionChainSelectsTheSection) {
  stream.Write("Lan.ini", kLan);
  EXPECT_EQ(Language::GetValue("checkTip"), std::nullopt);
  EXPECT_EQ(Language::Current(), nullptr);
  ASSERT_TRUE(Language::SetDefLanguage());
  ASSERT_NE(Language::Current(), nullptr);
  EXPECT_EQ(Language::Current()->Name, "Chinese");
  EXPECT_EQ(Language::GetValue("checkTip"), "检查更新");
  EXPECT_EQ(Language::GetValue("missing"), std::nullopt);
}

TEST_F(LanguageTest, AnyMissingStepKeepsTheCurrentSection) {
  for (const char* table : {"[region]\ncn=Chinese\n[Chinese]\ncheckTip=x",          // no "lan"
                            "[region]\nlan=jp\ncn=Chinese\n[Chinese]\ncheckTip=x",  // no key "jp"
                            "[region]\nlan=cn\ncn=Korean\n[Chinese]\ncheckTip=x",   // no section "Korean"
                            "[Chinese]\ncheckTip=x",                                // no region
                            ""}) {
    // Each round first selects a good table, so that a failed selection has a section to keep.
    Language::Reset();
    stream.Write("Lan.ini", kLan);
    ASSERT_TRUE(Language::SetDefLanguage());
    stream.Write("Lan.ini", table);
    Language::Initial();
    EXPECT_FALSE(Language::SetDefLanguage()) << table;
    ASSERT_NE(Language::Current(), nullptr);
    EXPECT_EQ(Language::GetValue("checkTip"), "检查更新") << table;
  }
}

TEST_F(LanguageTest, OnTheDeviceTheTableComesFromThePackage) {
  engine::Application::State().platform = engine::RuntimePlatform::Android;
  // The two copies hold different texts, so the value read shows its source.
  stream.Write("Lan.ini", "[region]\nlan=x\nx=file\n[file]\ncheckTip=file");
  InstallPackage([](const std::string& name) -> engine::AndroidValue {
    return name == "Lan.ini" ? Bytes("[region]\nlan=x\nx=pkg\n[pkg]\ncheckTip=package") : nullptr;
  });
  ASSERT_TRUE(Language::SetDefLanguage());
  EXPECT_EQ(Language::GetValue("checkTip"), "package");

  InstallPackage([](const std::string&) { return engine::AndroidValue(); });
  Language::Initial();
  EXPECT_FALSE(Language::SetDefLanguage());
}

TEST_F(LanguageTest, InTheEditorTheTableIsTheProjectCopy) {
  engine::Application::State().isEditor = true;
  engine::Application::State().platform = engine::RuntimePlatform::Android;
  morvane::test::TempDir project;
  project.Write("Assets/StreamingAssets/Lan.ini", "[region]\nlan=x\nx=ed\n[ed]\ncheckTip=editor");
  auto cwd = fs::current_path();
  fs::current_path(project.path());
  // The table is found relative to the working directory, which is restored before an assertion
  // can leave the test.
  bool selected = Language::SetDefLanguage();
  fs::current_path(cwd);
  ASSERT_TRUE(selected);
  EXPECT_EQ(Language::GetValue("checkTip"), "editor");
}

}  // namespace
