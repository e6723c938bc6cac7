/*
 * Runs the device layer against a recorded Java bridge. Each test picks a platform, usually
 * installs a tool class with scripted answers, calls PlatformTool or JavaTool, and then checks the
 * result, the arguments that crossed the bridge and the error log. PlatformTool decides by
 * platform whether to cross at all, while JavaTool goes straight to the bridge. The quality and
 * app store tests look at engine settings and opened URLs instead. The state involved is static,
 * so the fixture resets it around every test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/AndroidBridge.h"
#include "engine/device/AppToolPlugin.h"
#include "framework/core/MacroDefinition.h"
#include "framework/device/DevicePerformanceUtil.h"
#include "framework/device/JavaTool.h"
#include "framework/device/PlatformTool.h"

using engine::AndroidArgs;
using engine::AndroidRuntime;
using engine::AndroidValue;
using engine::RuntimePlatform;

namespace {

// Reset runs both before and after a test, because the tools, the bridge and the engine keep
// static state that would otherwise carry over into the next test in the same process.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    engine::Player::Reset();
    engine::Application::Reset();
    AndroidRuntime::Reset();
    JavaTool::Reset();
    PlatformTool::Reset();
    DevicePerformanceUtil::Reset();
    MacroDefinition::Reset();
    engine::Log::Reset();
  }
  static void OnDevice() { engine::Application::State().platform = RuntimePlatform::Android; }

  // A tool class of the test's own: every method answers `answer` and remembers its arguments.
  std::shared_ptr<engine::AndroidPlugin> InstallTool(std::function<AndroidValue(const std::string&)> answer) {
    auto plugin = std::make_shared<engine::AndroidPlugin>(engine::kAppToolClass);
    // The bridge finds methods by these strings, so each must match the caller's spelling exactly.
    // GetSignalStrenth is the name that PlatformTool::GetSignalStrength asks for; changing it on
    // this side alone would make that query fail.
    for (const char* m :
         {"CmdString", "CmdJson", "ReadFile", "GetCellType", "GetSignalStrenth", "GetWifiInfo", "isEmulator",
          "UnpackFile", "UnpackFolder", "GetUnpackInfo", "CheckAssets", "GetFreeDisk"}) {
      std::string name = m;
      // Both captures are copies because the plugin calls the lambda long after this function and
      // its loop variables are gone.
      plugin->Define(name, [answer, name](const AndroidArgs&) { return answer(name); });
    }
    AndroidRuntime::Install(plugin);
    return plugin;
  }
  // Searches from the newest call backwards, since one test may send the same method several times
  // and wants the latest arguments.
  static AndroidArgs LastArgs(const std::string& method) {
    auto calls = AndroidRuntime::Calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == method) return it->args;
    // ADD_FAILURE marks the test as failed and carries on. FAIL would not compile in a function
    // that returns a value.
    ADD_FAILURE() << method << " was not called";
    return {};
  }
};

struct OffDeviceCase {
  // Becomes the last part of the test name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* label;
  RuntimePlatform platform;
  bool editor;
};

// DeviceTest already derives from testing::Test, so only the parameter interface is mixed in.
// TestWithParam would bring in a second Test base.
class PlatformToolOffDevice : public DeviceTest, public ::testing::WithParamInterface<OffDeviceCase> {};

TEST_P(PlatformToolOffDevice, AnswersFixedValuesWithoutTheBridge) {
  engine::Application::State().platform = GetParam().platform;
  engine::Application::State().isEditor = GetParam().editor;
  // A throwing tool exposes a sending call that reaches the bridge. The queries swallow such
  // errors, so the call count at the end of the test is what catches those.
  InstallTool([](const std::string&) -> AndroidValue { throw std::runtime_error("bridge touched"); });
  auto* tool = engine::GameObject::Create("boot")->AddComponent<PlatformTool>();
  tool->Initial();
  EXPECT_EQ(PlatformTool::Instance, tool);
  PlatformTool::SendString("installApk", "/tmp/app.apk");
  PlatformTool::SendJson("cmd", "{}");
  EXPECT_FALSE(PlatformTool::ReadFile("BaseSetting.ini").has_value());
  EXPECT_EQ(PlatformTool::GetCellType(), 0);
  EXPECT_EQ(PlatformTool::GetSignalStrength(), 0);
  EXPECT_EQ(PlatformTool::GetWifiStrength(), 0);
  EXPECT_FALSE(PlatformTool::IsEmulator());
  EXPECT_EQ(PlatformTool::UnpakFileAsync("a", "b"), -2);
  EXPECT_EQ(PlatformTool::UnpakFilesAsync("a", "b"), -2);
  EXPECT_EQ(PlatformTool::GetUnpackInfo(), "");
  EXPECT_FALSE(PlatformTool::CheckAssets("a"));
  // 24 GiB, that is 25769803776 bytes. The shift needs the 64-bit operand because the result does
  // not fit in 32 bits.
  EXPECT_EQ(PlatformTool::GetFreeDisk(), int64_t{24} << 30);
  EXPECT_EQ(AndroidRuntime::CallCount(), 0u);
}

// AndroidInEditor shows that the platform value alone does not decide: with isEditor set, even
// Android gets the fixed answers.
INSTANTIATE_TEST_SUITE_P(Platforms, PlatformToolOffDevice,
                         ::testing::Values(OffDeviceCase{"Linux", RuntimePlatform::LinuxPlayer, false},
                                           OffDeviceCase{"iOS", RuntimePlatform::IPhonePlayer, false},
                                           OffDeviceCase{"AndroidInEditor", RuntimePlatform::Android, true},
                                           OffDeviceCase{"Editor", RuntimePlatform::LinuxEditor, true}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(DeviceTest, OnDeviceQueriesReachTheToolClassWithTheirArguments) {
  OnDevice();
  // The return type is spelled out because the branches yield different types that must all
  // convert to AndroidValue. Methods not listed, such as CmdString and GetUnpackInfo, answer null.
  InstallTool([](const std::string& m) -> AndroidValue {
    if (m == "GetCellType") return int32_t{13};
    if (m == "GetSignalStrenth") return int32_t{-85};
    if (m == "GetWifiInfo") return "-61|home|5GHz";
    if (m == "isEmulator" || m == "CheckAssets") return true;
    if (m == "UnpackFile") return int32_t{0};
    if (m == "UnpackFolder") return int32_t{-2};
    if (m == "GetFreeDisk") return int64_t{123456789012};
    if (m == "ReadFile") return AndroidValue::Bytes{1, 2, 3};
    return nullptr;
  });
  auto* boot = engine::GameObject::Create("boot");
  boot->AddComponent<PlatformTool>()->Initial();
  // Initial itself sends listeningSignal. This has to be checked before the next SendString, which
  // also goes through CmdString and would then be the latest call.
  EXPECT_EQ(LastArgs("CmdString"), (AndroidArgs{"listeningSignal", nullptr}));
  PlatformTool::SendString("installApk", "/data/app.apk");
  EXPECT_EQ(LastArgs("CmdString"), (AndroidArgs{"installApk", "/data/app.apk"}));
  PlatformTool::SendJson("cmd", "{\"a\":1}");
  EXPECT_EQ(LastArgs("CmdJson"), (AndroidArgs{"cmd", "{\"a\":1}"}));

  EXPECT_EQ(PlatformTool::GetCellType(), 13);
  EXPECT_EQ(PlatformTool::GetSignalStrength(), -85);
  EXPECT_EQ(PlatformTool::GetWifiStrength(), -61);
  EXPECT_TRUE(PlatformTool::IsEmulator());
  EXPECT_EQ(PlatformTool::UnpakFileAsync("f.zip", "/d"), 0);
  EXPECT_EQ(LastArgs("UnpackFile"), (AndroidArgs{"f.zip", "/d"}));
  // The off-device answer is also -2, so the argument check that follows is what proves the call
  // crossed the bridge.
  EXPECT_EQ(PlatformTool::UnpakFilesAsync("abpack", "/d/android"), -2);
  EXPECT_EQ(LastArgs("UnpackFolder"), (AndroidArgs{"abpack", "/d/android"}));
  EXPECT_TRUE(PlatformTool::CheckAssets("res/a"));
  EXPECT_EQ(LastArgs("CheckAssets"), (AndroidArgs{"res/a"}));
  // The number needs more than 32 bits, so a narrowing anywhere on the way would show.
  EXPECT_EQ(PlatformTool::GetFreeDisk(), 123456789012);
  EXPECT_EQ(PlatformTool::ReadFile("x"), (std::vector<uint8_t>{1, 2, 3}));
  // The unpack step polls the tool class itself; the component forwards nothing.
  EXPECT_EQ(PlatformTool::GetUnpackInfo(), "");
  for (const auto& call : AndroidRuntime::Calls()) EXPECT_NE(call.method, "GetUnpackInfo");

  engine::Object::Destroy(boot);
  // A frame runs before the check so that the destruction has been carried out. Instance must then
  // be null, or static users would keep a pointer to a dead component.
  engine::Player::Frame();
  EXPECT_EQ(PlatformTool::Instance, nullptr);
}

TEST_F(DeviceTest, WifiStrengthReadsTheFirstField) {
  OnDevice();
  struct Case {
    AndroidValue info;
    int32_t strength;
  };
  // The text before the first "|" must be a whole int32 number. "12x|1" therefore gives 0 and not
  // 12, "|5" has an empty first field, and 99999999999 is beyond the int32 range.
  for (const auto& c : {Case{"73|ssid", 73}, Case{"-40", -40}, Case{"", 0}, Case{nullptr, 0},
                        Case{"abc|1", 0}, Case{"12x|1", 0}, Case{"|5", 0}, Case{"99999999999|x", 0}}) {
    // Capturing c by reference works because the next round installs its own tool before it asks
    // again.
    InstallTool([&](const std::string&) { return c.info; });
    EXPECT_EQ(PlatformTool::GetWifiStrength(), c.strength)
        << (c.info.AsString() ? *c.info.AsString() : "null");
  }
}

TEST_F(DeviceTest, FailedCallsGiveNeutralAnswersAndOneTraceEach) {
  OnDevice();
  MacroDefinition::IsDebug = true;
  InstallTool([](const std::string&) -> AndroidValue { throw std::runtime_error("device gone"); });
  EXPECT_FALSE(JavaTool::ReadFile("BaseSetting.ini").has_value());
  EXPECT_EQ(JavaTool::FuncInt("GetCellType"), 0);
  EXPECT_EQ(JavaTool::FuncLong("GetFreeDisk"), 0);
  EXPECT_FALSE(JavaTool::FuncBool("isEmulator"));
  EXPECT_EQ(JavaTool::FuncString("GetUnpackInfo"), std::optional<std::string>(""));
  // The tool never defined this method, so the lookup fails instead of the answer, with the same
  // neutral result and trace.
  EXPECT_EQ(JavaTool::FuncInt("NotAMethod"), 0);
  // One error for each of the six queries above. Note that a failed FuncString gives an empty
  // string, while a null answer gives nullopt, as the next test shows.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 6u);
  EXPECT_TRUE(engine::Log::Contains("device gone"));
  // The sending calls let the failure through.
  EXPECT_ANY_THROW(JavaTool::SendString("listeningSignal"));
  EXPECT_ANY_THROW(JavaTool::SendJson("cmd", "{}"));
  // Initial sends listeningSignal through the bridge, so its caller sees the exception as well.
  EXPECT_ANY_THROW(engine::GameObject::Create("boot")->AddComponent<PlatformTool>()->Initial());
}

TEST_F(DeviceTest, NullAnswersPassSilently) {
  MacroDefinition::IsDebug = true;
  InstallTool([](const std::string&) { return AndroidValue(); });
  EXPECT_FALSE(JavaTool::ReadFile("missing").has_value());
  EXPECT_FALSE(JavaTool::FuncString("GetUnpackInfo").has_value());
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
  // A wrong result kind is a failure, not a value.
  EXPECT_EQ(JavaTool::FuncInt("GetCellType"), 0);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
}

TEST_F(DeviceTest, JavaToolWorksOffDeviceThroughTheAppsStandIn) {
  engine::Application::State().persistentDataPath = ::testing::TempDir();
  // Neither the Android platform nor a tool is set up by this test, yet the call is answered: the
  // platform check belongs to PlatformTool, not to JavaTool.
  EXPECT_GT(JavaTool::FuncLong("GetFreeDisk"), 0);
  JavaTool::SendString("installApk");
  EXPECT_EQ(LastArgs("CmdString"), (AndroidArgs{"installApk", nullptr}));
}

TEST_F(DeviceTest, QualitySettingsTable) {
  struct Case {
    QualityLevel level;
    bool device;
    int quality;
    int frameRate;
    QualityLevel stored;
  };
  // Off the device the quality still changes but the frame rate stays at -1. A level outside High,
  // Mid and Low changes nothing, so 7, -1 and Low are just the values set up before the call.
  for (auto c : {Case{QualityLevel::High, true, 3, 45, QualityLevel::High},
                 Case{QualityLevel::Mid, true, 2, 30, QualityLevel::Mid},
                 Case{QualityLevel::Low, true, 1, 30, QualityLevel::Low},
                 Case{QualityLevel::Mid, false, 2, -1, QualityLevel::Mid},
                 Case{QualityLevel::noQuality, true, 7, -1, QualityLevel::Low},
                 Case{static_cast<QualityLevel>(9), true, 7, -1, QualityLevel::Low}}) {
    // Puts the frame rate back to -1, which the later rows expect after earlier rows have set 45
    // or 30.
    engine::Application::Reset();
    engine::Application::State().platform =
        c.device ? RuntimePlatform::Android : RuntimePlatform::LinuxPlayer;
    // 7 is not a result of any known level, so an untouched quality can be told from a chosen one.
    engine::Application::SetQualityLevel(7);
    DevicePerformanceUtil::qualityLevel = QualityLevel::Low;
    DevicePerformanceUtil::SetQualitySettings(c.level);
    EXPECT_EQ(engine::Application::QualityLevel(), c.quality);
    EXPECT_EQ(engine::Application::TargetFrameRate(), c.frameRate);
    EXPECT_EQ(DevicePerformanceUtil::qualityLevel, c.stored);
  }
}

TEST_F(DeviceTest, AppStoreOpensOnlyForDigitIdsInTheEditorOrOnIos) {
  const std::string url = "itms-apps://itunes.apple.com/cn/app/id1234567890?mt=8&action=write-review";
  struct Case {
    RuntimePlatform platform;
    bool editor;
    const char* id;
    bool opens;
  };
  // An id with other characters would alter the address it is put into: "123?x=1" would start the
  // query early. The empty id is refused as well.
  for (auto c : {Case{RuntimePlatform::IPhonePlayer, false, "1234567890", true},
                 Case{RuntimePlatform::LinuxEditor, true, "1234567890", true},
                 Case{RuntimePlatform::LinuxPlayer, false, "1234567890", false},
                 Case{RuntimePlatform::Android, false, "1234567890", false},
                 Case{RuntimePlatform::IPhonePlayer, false, "123?x=1", false},
                 Case{RuntimePlatform::IPhonePlayer, false, "../evil", false},
                 Case{RuntimePlatform::IPhonePlayer, false, "", false}}) {
    // Also clears the URLs opened by the previous round, since the check expects exactly one.
    engine::Application::Reset();
    engine::Application::State().platform = c.platform;
    engine::Application::State().isEditor = c.editor;
    PlatformTool::OpenAppStore(c.id);
    auto opened = engine::Application::State().openedUrls;
    if (c.opens) {
      EXPECT_EQ(opened, std::vector<std::string>{url});
    } else {
      EXPECT_TRUE(opened.empty()) << c.id;
    }
  }
}

}  // namespace
