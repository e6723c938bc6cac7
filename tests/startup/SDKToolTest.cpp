#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/AndroidBridge.h"
#include "engine/device/AndroidMessages.h"
#include "engine/lua/LuaState.h"
#include "startup/SDKTool.h"
#include "startup/Startup_lua.h"
#include "framework/settings/LocalSetting.h"

using engine::AndroidArgs;
using engine::AndroidCall;
using engine::AndroidJavaException;
using engine::AndroidObject;
using engine::AndroidPlugin;
using engine::AndroidRuntime;
using engine::AndroidValue;
using Game::SDKTool;

namespace {

class SdkBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    // Taken after the reset, so the later comparison starts from a known state.
    handlesBefore = AndroidRuntime::LiveClassHandles();
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    LocalSetting::Reset();
    SDKTool::ResetForTests();
    AndroidRuntime::Reset();
    engine::Application::Reset();
    engine::Log::Reset();
  }
  static void SetChannel(bool on) { LocalSetting::IsChannel = on; }
  // The object name is the address Java messages are sent to, so tests that send messages must use
  // the same name. The returned pointer is good until the game object is destroyed.
  static SDKTool* PlaceTool(const std::string& objectName = "SDK") {
    return engine::GameObject::Create(objectName)->AddComponent<SDKTool>();
  }
  // A channel SDK class whose "pay" records what it was given.
  std::shared_ptr<AndroidPlugin> InstallSdk() {
    auto sdk = std::make_shared<AndroidPlugin>("com.channel.Sdk");
    sdk->Define("pay", [this](const AndroidArgs& args) {
      // at(0) throws if no argument was given, and the string is dereferenced unchecked, so "pay"
      // has to be called with a string.
      paid.push_back(*args.at(0).AsString());
      return AndroidValue();
    });
    // An exception thrown in a handler plays the part of a Java one: the caller receives an
    // AndroidJavaException that still carries this text.
    sdk->Define("broken", [](const AndroidArgs&) -> AndroidValue { throw std::runtime_error("no session"); });
    AndroidRuntime::Install(sdk);
    return sdk;
  }

  std::vector<std::string> paid;
  std::size_t handlesBefore = 0;
};

// With the channel switch off, CallToSDK has to leave before it logs or looks up a class. That is
// why both the call count and the whole log are checked.
TEST_F(SdkBridge, CallsOutsideChannelBuildsDoNothing) {
  InstallSdk();
  SDKTool* tool = PlaceTool();
  SetChannel(false);
  tool->CallToSDK("com.channel.Sdk", "pay", "{}");
  tool->CallToSDK("com.missing.Sdk", "pay", "{}");  // not even the missing class is noticed
  EXPECT_EQ(AndroidRuntime::CallCount(), 0u);
  EXPECT_TRUE(engine::Log::Entries().empty());
}

TEST_F(SdkBridge, ChannelBuildsLogAndCallTheStaticJavaMethod) {
  InstallSdk();
  SetChannel(true);
  SDKTool* tool = PlaceTool();
  tool->CallToSDK("com.channel.Sdk", "pay", "{\"sku\":7}");
  EXPECT_EQ(paid, std::vector<std::string>{"{\"sku\":7}"});
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Log),
            std::vector<std::string>{"CallToSDK: com.channel.Sdk pay {\"sku\":7}"});

  // Java failures reach the script.
  EXPECT_THROW(tool->CallToSDK("com.channel.Sdk", "broken", ""), AndroidJavaException);
  EXPECT_THROW(tool->CallToSDK("com.missing.Sdk", "pay", ""), AndroidJavaException);
  // Three calls were made and two of them threw, yet the count is back at its start, so handles
  // are released on the way out of an exception too.
  EXPECT_EQ(AndroidRuntime::LiveClassHandles(), handlesBefore);
}

TEST_F(SdkBridge, MessagesFromJavaReachTheCallbackOnALaterFrame) {
  SDKTool* tool = PlaceTool("SDKRoot");
  // Sending just queues the message. It is delivered by the frame below, when the tool has no
  // callback, and is not kept for one that is set later.
  engine::AndroidMessages::Send("SDKRoot", "ReceiveFromSDK", "early");
  engine::Player::Frame();  // no callback yet: dropped

  std::vector<std::string> got;
  tool->callback = [&](const std::string& param) { got.push_back(param); };
  engine::AndroidMessages::Send("SDKRoot", "ReceiveFromSDK", "login:ok");
  EXPECT_TRUE(got.empty());  // never inside the send
  engine::Player::Frame();
  EXPECT_EQ(got, std::vector<std::string>{"login:ok"});

  engine::AndroidMessages::Send("SDKRoot", "Other", "x");
  engine::AndroidMessages::Send("Nobody", "ReceiveFromSDK", "x");
  engine::Player::Frame();
  EXPECT_EQ(got.size(), 1u);
  // One warning for the unknown method and one for the unknown object. The early message without a
  // callback must not add a third.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Warning), 2u);
}

TEST_F(SdkBridge, InstanceIsTheLastCreatedWhileItLives) {
  SDKTool* first = PlaceTool("a");
  EXPECT_EQ(SDKTool::Instance(), first);
  SDKTool* second = PlaceTool("b");
  EXPECT_EQ(SDKTool::Instance(), second);
  second->callback = [](const std::string&) {};
  // Destruction takes effect at the end of the frame, so the instance is checked after stepping
  // one.
  engine::Object::Destroy(second->gameObject());
  engine::Player::Frame();
  // There is no falling back to the first tool, although it is still alive; it has to be set again
  // by hand.
  EXPECT_EQ(SDKTool::Instance(), nullptr);
  SDKTool::SetInstance(first);
  EXPECT_EQ(SDKTool::Instance(), first);
}

TEST_F(SdkBridge, ScriptsCallTheSdkAndTakeItsMessages) {
  InstallSdk();
  SetChannel(true);
  PlaceTool("SDKRoot");
  engine::lua::LuaState state;
  // Puts Game.SDKTool into the state, so it has to run before a script that uses it.
  Game::OpenSDKTool(state);
  // got, ok and err are left global on purpose, because the C++ checks and the later scripts read
  // them. pcall turns the Java failure into a Lua error value instead of ending the script.
  state.Run(R"(
    got = {}
    local sdk = Game.SDKTool.Instance
    sdk.callback = function(param) got[#got + 1] = param end
    sdk:CallToSDK("com.channel.Sdk", "pay", "order-1")
    ok, err = pcall(function() sdk:CallToSDK("com.channel.Sdk", "broken", "") end)
  )");
  EXPECT_EQ(paid, std::vector<std::string>{"order-1"});
  EXPECT_FALSE(state.Globals().Get<bool>("ok"));
  EXPECT_NE(state.Globals().Get<std::string>("err").find("no session"), std::string::npos);

  engine::AndroidMessages::Send("SDKRoot", "ReceiveFromSDK", "paid:order-1");
  engine::Player::Frame();
  state.Run("count = #got; last = got[1]");
  EXPECT_EQ(state.Globals().Get<int>("count"), 1);
  EXPECT_EQ(state.Globals().Get<std::string>("last"), "paid:order-1");

  // Destroying the tool releases the script function it held.
  const int refs = state.ReferenceCount();
  engine::Object::Destroy(SDKTool::Instance()->gameObject());
  engine::Player::Frame();
  // The tool held a reference to the Lua callback. The state must still exist when that is
  // released, so the tool is destroyed here and not left to the teardown.
  EXPECT_LT(state.ReferenceCount(), refs);
  state.Run("gone = Game.SDKTool.Instance == nil");
  EXPECT_TRUE(state.Globals().Get<bool>("gone"));
}

// The Android side of a restart: the player class with its activity, the package manager, the
// launch intent and the process class, each step recorded.
class Restart : public SdkBridge {
 protected:
  void SetUp() override {
    // Has to come first, since it resets AndroidRuntime and would remove the classes installed
    // below.
    SdkBridge::SetUp();
    engine::Application::State().identifier = "com.morvane.game";
    intent = std::make_shared<AndroidObject>("android.content.Intent");
    intent->Define("setFlags", [this](const AndroidArgs& args) {
      flags = args.at(0).AsInt();
      // Returns the intent itself, as Android's setFlags does for chaining. The handler captures
      // the fixture and not the shared pointer, so the object does not keep itself alive.
      return AndroidValue(intent);
    });
    packageManager = std::make_shared<AndroidObject>("android.content.pm.PackageManager");
    packageManager->Define("getLaunchIntentForPackage", [this](const AndroidArgs& args) {
      // Thrown before launched is set, so a failed lookup leaves no trace there.
      if (failLaunchIntent) throw std::runtime_error("package gone");
      launched = *args.at(0).AsString();
      return AndroidValue(intent);
    });
    activity = std::make_shared<AndroidObject>("android.app.Activity");
    activity->Define("getPackageManager", [this](const AndroidArgs&) { return AndroidValue(packageManager); });
    activity->Define("startActivity", [this](const AndroidArgs& args) {
      // Compares identity, so a different intent with the same contents would not count.
      started = args.at(0).AsObject() == intent;
      return AndroidValue();
    });
    activity->Define("finish", [](const AndroidArgs&) { return AndroidValue(); });
    auto player = std::make_shared<AndroidPlugin>(engine::kPlayerActivityClass);
    player->DefineStaticField("currentActivity", AndroidValue(activity));
    AndroidRuntime::Install(player);
    auto process = std::make_shared<AndroidPlugin>("android.os.Process");
    process->Define("myPid", [](const AndroidArgs&) { return AndroidValue(int32_t{4242}); });
    process->Define("killProcess", [this](const AndroidArgs& args) {
      // The id is recorded and nothing is ended, so the test process survives.
      killed = args.at(0).AsInt();
      return AndroidValue();
    });
    AndroidRuntime::Install(process);
  }
  // Lists method calls as "class.method" in the order made. Reading the currentActivity field does
  // not appear among them.
  static std::vector<std::string> Steps() {
    std::vector<std::string> out;
    for (const AndroidCall& c : AndroidRuntime::Calls()) out.push_back(c.className + "." + c.method);
    return out;
  }

  std::shared_ptr<AndroidObject> intent, packageManager, activity;
  bool failLaunchIntent = false;
  std::string launched;
  int32_t flags = 0;
  bool started = false;
  int32_t killed = 0;
};

TEST_F(Restart, RelaunchesInANewTaskThenKillsTheProcess) {
  SDKTool::RestartApp();
  EXPECT_EQ(Steps(), (std::vector<std::string>{
                         "android.app.Activity.getPackageManager",
                         "android.content.pm.PackageManager.getLaunchIntentForPackage",
                         "android.content.Intent.setFlags",
                         "android.app.Activity.startActivity",
                         "android.app.Activity.finish",
                         "android.os.Process.myPid",
                         "android.os.Process.killProcess",
                     }));
  EXPECT_EQ(launched, "com.morvane.game");
  // The bits 0x10000000 and 0x00008000 have to arrive together in the one setFlags call that the
  // step list allows.
  EXPECT_EQ(flags, 0x10008000);
  EXPECT_TRUE(started);
  // The id from myPid must be passed on to killProcess: 4242 goes in and comes out. Killing is the
  // last step, since nothing after it would run on a device.
  EXPECT_EQ(killed, 4242);
  EXPECT_EQ(AndroidRuntime::LiveClassHandles(), handlesBefore);
}

TEST_F(Restart, AFailedStepReachesTheCallerAfterTheClassIsReleased) {
  failLaunchIntent = true;
  try {
    SDKTool::RestartApp();
    FAIL() << "no exception";
  } catch (const AndroidJavaException& e) {
    EXPECT_NE(std::string(e.what()).find("package gone"), std::string::npos);
  }
  // getPackageManager and the failing getLaunchIntentForPackage; a call is recorded even if it
  // throws.
  EXPECT_EQ(Steps().size(), 2u);  // nothing after the failed step
  // A relaunch that could not be started must not kill the running game, or the player would be
  // left with nothing.
  EXPECT_EQ(killed, 0);
  EXPECT_EQ(AndroidRuntime::LiveClassHandles(), handlesBefore);

  // Off the device the player class is not there at all.
  AndroidRuntime::Reset();
  // After the reset not even the first lookup succeeds, and the failure is still an exception the
  // caller can catch.
  EXPECT_THROW(SDKTool::RestartApp(), AndroidJavaException);
  EXPECT_EQ(AndroidRuntime::LiveClassHandles(), handlesBefore);
}

}  // namespace
