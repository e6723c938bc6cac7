/*
 * Checks the layered settings: defaults from BaseSetting.ini, and a user file in the persistent
 * folder that overrides them key by key. Initial loads both, picks a server section and derives
 * baseurl, bundleUrl, versionUrl and IsChannel from it. SetString and SetInt write the user file
 * at once, while RemoveBlock waits for Save; SetOption and SetServer change the defaults in
 * memory. The state is static, so a file must be in place before Initial, or wait for Clear, to be
 * seen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "tests/framework/settings/SettingsFixture.h"

namespace fs = std::filesystem;

namespace {

using morvane::test::SettingsFixture;
using LocalSettingTest = SettingsFixture;

// net=A makes A the default section. The flags are spelled True, false and TRUE on purpose, since
// the option reader has to ignore case, and Template exists only under A.
constexpr const char* kDefaults =
    "[Option]\nnet=A\naab=True\nlog=false\nnoCheckAB=TRUE\nappVersion=1.2.3\nuiVersion=7\n"
    "[A]\nAssetsUrl=http://a.example/\nVer=http://a.example/ver.json\nChannel=0\nTemplate=http://a.example/t/"
    "\n"
    "[B]\nAssetsUrl=http://b.example/\nVer=http://b.example/ver.json\nChannel=1\n";

TEST_F(LocalSettingTest, UserValuesWinButTheVersionUrlComesFromTheDefaults) {
  // The user file overrides net and two keys of B, so the checks below can tell for each value
  // which of the two files it came from.
  stream.Write("BaseSetting.ini", kDefaults);
  persistent.Write(
      "androidsetting.ini",
      "[Option]\nnet=B\n[B]\nAssetsUrl=http://user.example/\nVer=http://evil.example/ver.json\n");
  LocalSetting::Initial();

  EXPECT_EQ(MacroDefinition::platform, "android");
  EXPECT_EQ(LocalSetting::platform, "android");
  EXPECT_EQ(LocalSetting::AssetsPath, persistent.str() + "/android");
  EXPECT_TRUE(fs::is_directory(LocalSetting::AssetsPath));
  EXPECT_TRUE(fs::is_directory(persistent / "assets"));
  EXPECT_EQ(morvane::VirtualSystem::FileEx::RootFolder, LocalSetting::AssetsPath);

  EXPECT_EQ(LocalSetting::NetScetion, "B");              // the user file chose the section
  EXPECT_EQ(LocalSetting::GetDefaultSectionIndex(), 0);  // the defaults still name A
  EXPECT_EQ(LocalSetting::baseurl, "http://user.example/");
  EXPECT_EQ(LocalSetting::bundleUrl, "http://user.example/assetsbundle/");
  // versionUrl skips the user file's Ver and takes the one from the defaults, although
  // GetString("B", "Ver") further down does return the user's value.
  EXPECT_EQ(LocalSetting::versionUrl, "http://b.example/ver.json");
  EXPECT_TRUE(LocalSetting::IsChannel);

  // The user file has no [A], so this lookup falls through to the defaults.
  EXPECT_EQ(LocalSetting::GetString("A", "Template"), "http://a.example/t/");
  EXPECT_EQ(LocalSetting::GetString("B", "Ver"), "http://evil.example/ver.json");
  EXPECT_EQ(LocalSetting::GetString("B", "Missing"), std::nullopt);
  EXPECT_EQ(LocalSetting::GetString("Nowhere", "AssetsUrl"), std::nullopt);
  EXPECT_EQ(LocalSetting::GetInt("B", "Channel"), 1);
  // Text that is no number reads as 0 and does not throw.
  EXPECT_EQ(LocalSetting::GetInt("A", "AssetsUrl"), 0);
  EXPECT_EQ(LocalSetting::GetUrl("AssetsUrl"), "http://user.example/");

  ASSERT_TRUE(LocalSetting::assetsOption);
  // assetsOption is filled from the defaults alone: net stays A although the user file's [Option]
  // says B.
  EXPECT_EQ(LocalSetting::assetsOption->net, "A");
  EXPECT_TRUE(LocalSetting::assetsOption->aab);
  EXPECT_FALSE(LocalSetting::assetsOption->log);
  EXPECT_TRUE(LocalSetting::assetsOption->noCheckAB);
  EXPECT_EQ(LocalSetting::assetsOption->appVersion, "1.2.3");
  EXPECT_EQ(LocalSetting::assetsOption->uiVersion, "7");
}

TEST_F(LocalSettingTest, ChannelFlagAndUrlForms) {
  // [Option] stands between other sections here, so that leaving it out of the section list is
  // tested in the middle and not just at the front.
  stream.Write("BaseSetting.ini",
               "[one]\nChannel=1\nAssetsUrl=http://h.example/\nVer=v1\n"
               "[two]\nChannel=2\nAssetsUrl=http://h.example\n"
               "[text]\nChannel=yes\n"
               "[Option]\nnet=one\n"
               "[bare]\n");
  LocalSetting::Initial();
  struct Case {
    const char* section;
    bool channel;
    const char* baseurl;
    const char* bundleUrl;
    const char* versionUrl;
  };
  for (auto c : {Case{"one", true, "http://h.example/", "http://h.example/assetsbundle/", "v1"},
                 Case{"two", false, "http://h.example", "http://h.exampleassetsbundle/", ""},
                 Case{"text", false, "", "assetsbundle/", ""}, Case{"bare", false, "", "assetsbundle/", ""},
                 Case{"absent", false, "", "assetsbundle/", ""}}) {
    LocalSetting::SetNetScetion(c.section);
    EXPECT_EQ(LocalSetting::IsChannel, c.channel) << c.section;
    EXPECT_EQ(LocalSetting::baseurl, c.baseurl) << c.section;
    EXPECT_EQ(LocalSetting::bundleUrl, c.bundleUrl) << c.section;
    EXPECT_EQ(LocalSetting::versionUrl, c.versionUrl) << c.section;
  }
  // "Option" is left out wherever it stands.
  EXPECT_EQ(LocalSetting::GetAllSections(), (std::vector<std::string>{"one", "two", "text", "bare"}));
  EXPECT_EQ(LocalSetting::GetDefaultSectionIndex(), 0);
  LocalSetting::SetOption(AssetsOption{.net = "bare"});
  // The index counts in the list without [Option]: one 0, two 1, text 2, bare 3.
  EXPECT_EQ(LocalSetting::GetDefaultSectionIndex(), 3);
  LocalSetting::SetOption(AssetsOption{.net = "nowhere"});
  // A net that names no section falls back to index 0.
  EXPECT_EQ(LocalSetting::GetDefaultSectionIndex(), 0);
}

TEST_F(LocalSettingTest, SetStringWritesTheWholeFileAtOnce) {
  stream.Write("BaseSetting.ini", kDefaults);
  persistent.Write("androidsetting.ini", "[game]\nlastSelectServer=3");
  LocalSetting::Initial();
  EXPECT_TRUE(LocalSetting::SetString("Package", "loadedIndex", "12"));
  // A new section goes behind the existing ones, and the text ends without a line break.
  EXPECT_EQ(UserFile(), "[game]\nlastSelectServer=3\n[Package]\nloadedIndex=12");
  EXPECT_TRUE(LocalSetting::SetInt("game", "lastSelectServer", -4));
  // An existing key is replaced where it stands, so the order of the file does not change.
  EXPECT_EQ(UserFile(), "[game]\nlastSelectServer=-4\n[Package]\nloadedIndex=12");
  EXPECT_FALSE(fs::exists(persistent / "androidsetting.ini.tmp"));

  // A fresh load reads what was written; the file wins over the defaults.
  EXPECT_TRUE(LocalSetting::SetString("A", "AssetsUrl", "http://mine.example/"));
  // Clear drops the loaded tables and Setting loads them again, so the values below come from disk
  // and not from memory.
  LocalSetting::Clear();
  LocalSetting::Setting();
  EXPECT_EQ(LocalSetting::GetInt("game", "lastSelectServer"), -4);
  EXPECT_EQ(LocalSetting::GetUrl("AssetsUrl"), "http://mine.example/");
  EXPECT_EQ(LocalSetting::bundleUrl, "http://mine.example/assetsbundle/");
}

TEST_F(LocalSettingTest, WriteInterruptedBeforeTheRenameLeavesTheOldFile) {
  stream.Write("BaseSetting.ini", kDefaults);
  persistent.Write("androidsetting.ini", "[game]\nhistoryOpenId=old");
  LocalSetting::Initial();
  // The hook runs after the new text is prepared and before it replaces the old file; throwing
  // there stands in for a process killed at the worst moment.
  morvane::Framework::SetAtomicWriteHook([](const fs::path&) { throw std::runtime_error("killed"); });
  EXPECT_THROW(LocalSetting::SetString("game", "historyOpenId", "new"), std::runtime_error);
  // SetString saves at once, so the exception comes out of it, and the user file still holds the
  // old text.
  EXPECT_EQ(UserFile(), "[game]\nhistoryOpenId=old");
  // The three entries are the user file and the folders "android" and "assets" that Initial makes;
  // a leftover temporary file would be a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(persistent.path()), fs::directory_iterator()),
            3);  // no leftovers

  LocalSetting::RemoveBlock("game");
  EXPECT_THROW(LocalSetting::Save(), std::runtime_error);
  // Changed is cleared by a successful write alone. Were it cleared earlier, the Save after the
  // hook is removed would have nothing to do and the removal would be lost.
  EXPECT_TRUE(LocalSetting::Changed);  // still to be written
  EXPECT_EQ(UserFile(), "[game]\nhistoryOpenId=old");

  morvane::Framework::SetAtomicWriteHook({});
  LocalSetting::Save();
  EXPECT_FALSE(LocalSetting::Changed);
  // [game] was the only section, so its removal leaves an empty text.
  EXPECT_EQ(UserFile(), "");
}

TEST_F(LocalSettingTest, RemoveBlockOfAMissingSectionWritesNothing) {
  stream.Write("BaseSetting.ini", kDefaults);
  LocalSetting::Initial();
  LocalSetting::RemoveBlock("active");
  // Removing a section that is not there must not mark the settings as changed, otherwise Save
  // would create a user file for nothing.
  EXPECT_FALSE(LocalSetting::Changed);
  LocalSetting::Save();
  EXPECT_FALSE(fs::exists(persistent / "androidsetting.ini"));
  LocalSetting::Clear();
  LocalSetting::RemoveBlock("active");  // not loaded: nothing to remove
  EXPECT_FALSE(LocalSetting::Changed);
}

TEST_F(LocalSettingTest, SetStringRefusesWhatWouldBreakTheFile) {
  stream.Write("BaseSetting.ini", kDefaults);
  persistent.Write("androidsetting.ini", "[game]\nk=v");
  LocalSetting::Initial();
  struct Case {
    const char* block;
    const char* key;
    const char* value;
  };
  // These names would read back as something else: a line break splits the line, "=" ends the key
  // early, a leading "[" looks like a section header even after a blank, "#" looks like a note,
  // and "]" closes the header too soon. In the last case the value holds a backslash followed by n
  // as well as a real line break.
  for (auto c : {Case{"game", "a\nb", "v"}, Case{"game", "a\rb", "v"}, Case{"game", "a=b", "v"},
                 Case{"game", "[x]", "v"}, Case{"game", " [x", "v"}, Case{"game", "grp\\k", "v"},
                 Case{"game", "#note", "v"}, Case{"game", "  ", "v"}, Case{"ga]me", "k", "v"},
                 Case{"x\n[Option]", "k", "v"}, Case{"x\ry", "k", "v"}, Case{"game", "k", "C:\\new\nline"}}) {
    // Cleared for each case, so that the count of one belongs to this refusal.
    engine::Log::Clear();
    EXPECT_FALSE(LocalSetting::SetString(c.block, c.key, c.value)) << c.block << " " << c.key;
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u) << c.key;
  }
  EXPECT_EQ(UserFile(), "[game]\nk=v");
  // Values may hold "=", brackets and "#" once they follow the key.
  EXPECT_TRUE(LocalSetting::SetString("game", "k", "a=[b]#c"));
  LocalSetting::Clear();
  // A size of 1 shows that k was replaced and not added a second time.
  EXPECT_EQ(LocalSetting::Setting().FindSection("game")->Values.size(), 1u);
  EXPECT_EQ(LocalSetting::GetString("game", "k"), "a=[b]#c");
}

TEST_F(LocalSettingTest, KeysWithBracketsAndValuesWithLineBreaksSurviveTheUserFile) {
  stream.Write("BaseSetting.ini", kDefaults);
  LocalSetting::Initial();
  struct Case {
    const char* block;
    const char* key;
    const char* value;
  };
  // Brackets are accepted in a key when it does not start with "[", and a section name may start
  // with "[". The last value holds lines that look like a key and a header, so it has to come back
  // as one value.
  const Case cases[] = {{"ui", "Panel[2]", "open"}, {"ui", "a]", "1"},         {"[ui", "k", "v"},
                        {"ui", "note", "line\nbreak"}, {"ui", "multi", "a\n\nb=c\n[x]"}};
  for (const auto& c : cases) EXPECT_TRUE(LocalSetting::SetString(c.block, c.key, c.value)) << c.key;
  // A fresh start reads the rewritten user file.
  LocalSetting::Clear();
  LocalSetting::Initial();
  for (const auto& c : cases) EXPECT_EQ(LocalSetting::GetString(c.block, c.key), c.value) << c.key;
  // "b=c" was a line inside the value of multi; finding a key b would mean that the value had been
  // split on reading.
  EXPECT_EQ(LocalSetting::GetString("ui", "b"), std::nullopt);
}

TEST_F(LocalSettingTest, MissingDefaultsLogAnErrorAndLeaveThemEmpty) {
  persistent.Write("androidsetting.ini", "[Option]\nnet=mine\n[mine]\nAssetsUrl=http://m.example/");
  EXPECT_NO_THROW(LocalSetting::Initial());
  EXPECT_TRUE(engine::Log::Contains("BaseSetting.ini"));
  EXPECT_GE(engine::Log::Count(engine::LogType::Error), 1u);
  ASSERT_TRUE(LocalSetting::assetsOption);
  // The option object exists even without defaults, with its flags at their initial values, so
  // callers can read it without a null check.
  EXPECT_FALSE(LocalSetting::assetsOption->noCheckAB);
  EXPECT_TRUE(LocalSetting::GetAllSections().empty());
  // With no defaults to name a section, net from the user file decides. versionUrl stays empty
  // because it is read from the defaults alone.
  EXPECT_EQ(LocalSetting::NetScetion, "mine");
  EXPECT_EQ(LocalSetting::bundleUrl, "http://m.example/assetsbundle/");
  EXPECT_EQ(LocalSetting::versionUrl, "");
}

TEST_F(LocalSettingTest, BadOptionTextKeepsTheOptionDefaults) {
  // "yes" is no accepted flag text; only the True and false spellings used in kDefaults are known
  // to parse.
  stream.Write("BaseSetting.ini", "[Option]\nnet=A\naab=yes\n[A]\n");
  EXPECT_NO_THROW(LocalSetting::Initial());
  ASSERT_TRUE(LocalSetting::assetsOption);
  EXPECT_FALSE(LocalSetting::assetsOption->aab);
  EXPECT_TRUE(engine::Log::Contains("[Option]"));
  // The bad flag does not cost the section choice: net=A still selects A.
  EXPECT_EQ(LocalSetting::NetScetion, "A");
}

// One row per place the app may run; fromPackage is the expected answer, while platform and editor
// are the inputs.
struct DefaultsSource {
  const char* label;
  engine::RuntimePlatform platform;
  bool editor;
  bool fromPackage;
};

// Joins the shared fixture with the parameter, since TestWithParam would bring its own Test base.
class LocalSettingSource : public SettingsFixture, public ::testing::WithParamInterface<DefaultsSource> {};

// The platform field always reads "android"; only the engine's platform decides the source.
TEST_P(LocalSettingSource, DefaultsComeFromThePackageOnlyOnTheDevice) {
  engine::Application::State().platform = GetParam().platform;
  engine::Application::State().isEditor = GetParam().editor;
  stream.Write("BaseSetting.ini", "[Option]\nnet=file\n[file]\nAssetsUrl=http://file.example/");
  InstallPackage([&](const std::string& name) -> engine::AndroidValue {
    if (name == "BaseSetting.ini")
      return Bytes("[Option]\nnet=package\n[package]\nAssetsUrl=http://package.example/");
    return nullptr;
  });
  LocalSetting::Initial();
  EXPECT_EQ(LocalSetting::NetScetion, GetParam().fromPackage ? "package" : "file");
  // Reading from the package leaves a log entry about BaseSetting that does not call it missing.
  EXPECT_EQ(engine::Log::Contains("BaseSetting") && !engine::Log::Contains("missing"),
            GetParam().fromPackage);
  bool bridged = false;
  // The recorded bridge calls show whether the tool class was asked at all, which the chosen
  // section alone could not prove.
  for (const auto& call : engine::AndroidRuntime::Calls()) bridged = bridged || call.method == "ReadFile";
  EXPECT_EQ(bridged, GetParam().fromPackage);
}

// The AndroidInEditor row shows that the editor flag outranks the Android platform. The labels
// become part of the test names, so they hold letters alone.
INSTANTIATE_TEST_SUITE_P(
    Platforms, LocalSettingSource,
    ::testing::Values(DefaultsSource{"Linux", engine::RuntimePlatform::LinuxPlayer, false, false},
                      DefaultsSource{"AndroidDevice", engine::RuntimePlatform::Android, false, true},
                      DefaultsSource{"AndroidInEditor", engine::RuntimePlatform::Android, true, false},
                      DefaultsSource{"Editor", engine::RuntimePlatform::LinuxEditor, true, false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(LocalSettingTest, PackageWithoutDefaultsOnTheDeviceIsReported) {
  engine::Application::State().platform = engine::RuntimePlatform::Android;
  InstallPackage([](const std::string&) { return engine::AndroidValue(); });
  EXPECT_NO_THROW(LocalSetting::Initial());
  EXPECT_TRUE(engine::Log::Contains("BaseSetting.ini is missing"));
}

TEST_F(LocalSettingTest, OptionAndServerChangeOnlyTheDefaultsInMemory) {
  stream.Write("BaseSetting.ini", kDefaults);
  LocalSetting::Initial();
  LocalSetting::SetOption(
      AssetsOption{.net = "C", .aab = true, .noCheckAB = true, .appVersion = "2.0", .uiVersion = "9"});
  // The file spells this flag TRUE, so reading "True" proves that SetOption wrote it back.
  EXPECT_EQ(LocalSetting::GetString("Option", "noCheckAB"), "True");
  EXPECT_EQ(LocalSetting::GetString("Option", "aab"), "True");  // kept from the file: not written
  EXPECT_EQ(LocalSetting::assetsOption->appVersion, "2.0");

  LocalSetting::SetServer(ServerSetting{
      .Net = "C", .AssetsUrl = "http://c.example/", .Ver = "http://c.example/v", .Channel = "1"});
  EXPECT_EQ(LocalSetting::GetAllSections(), (std::vector<std::string>{"A", "B", "C"}));
  // SetServer adds section C to the defaults but leaves the selected section and its derived urls
  // as they were, until SetNetScetion is called.
  EXPECT_EQ(LocalSetting::NetScetion, "A");  // not selected
  EXPECT_EQ(LocalSetting::bundleUrl, "http://a.example/assetsbundle/");
  LocalSetting::SetNetScetion("C");
  EXPECT_TRUE(LocalSetting::IsChannel);
  EXPECT_EQ(LocalSetting::versionUrl, "http://c.example/v");
  EXPECT_EQ(stream.Read("BaseSetting.ini"), kDefaults);
  EXPECT_FALSE(fs::exists(persistent / "androidsetting.ini"));
}

TEST_F(LocalSettingTest, ClearReloadsOnNextAccess) {
  stream.Write("BaseSetting.ini", kDefaults);
  LocalSetting::Initial();
  EXPECT_EQ(LocalSetting::GetString("game", "k"), std::nullopt);
  persistent.Write("androidsetting.ini", "[game]\nk=written elsewhere");
  // The file written behind its back is not noticed, because the tables stay in memory until
  // Clear.
  EXPECT_EQ(LocalSetting::GetString("game", "k"), std::nullopt);
  LocalSetting::Clear();
  EXPECT_EQ(LocalSetting::Setting().FindSection("game")->GetValue("k")[0], "written elsewhere");
}

TEST_F(LocalSettingTest, AssetsVersionIsCopied) {
  auto ver = std::make_shared<AssetsVersion>(
      AssetsVersion{.assversion = "105", .firstpack = "0", .codeversion = "c7", .temp = 3});
  LocalSetting::SetAssetsVersion(ver);
  // The shared object itself is kept, and its fields are copied to the static members as well.
  EXPECT_EQ(LocalSetting::version, ver);
  EXPECT_EQ(LocalSetting::assetsVersion, "105");
  EXPECT_EQ(LocalSetting::firstPack, "0");
  EXPECT_EQ(LocalSetting::codeVersion, "c7");
  EXPECT_EQ(LocalSetting::tempVersion, 3);
}

}  // namespace
