/*
 * Exercises the bridge through which engine code calls Java-style classes by name. The first tests
 * cover values, plugins, objects and class handles; the AppToolTest ones call the built-in tool
 * class against two temporary folders. A call goes from a class handle to the plugin registered
 * under that name and is recorded by the runtime. Plugins and recorded calls are shared state, so
 * each test resets the runtime before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/device/AndroidBridge.h"
#include "engine/device/AppToolPlugin.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::AndroidArgs;
using engine::AndroidJavaClass;
using engine::AndroidJavaException;
using engine::AndroidPlugin;
using engine::AndroidRuntime;
using engine::AndroidValue;

namespace {

class AndroidBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Drops plugins a test installed and empties the list of recorded calls, so the next test sees
  // the built-in classes again.
  static void Reset() {
    AndroidRuntime::Reset();
    engine::Application::Reset();
  }
};

TEST_F(AndroidBridgeTest, ValuesKeepTheirKindAndRefuseOthers) {
  EXPECT_EQ(AndroidValue("text").kind(), AndroidValue::Kind::String);
  // A null char pointer gives a Null value, not an empty string.
  EXPECT_EQ(AndroidValue(static_cast<const char*>(nullptr)).kind(), AndroidValue::Kind::Null);
  EXPECT_EQ(AndroidValue(std::optional<std::string>()).kind(), AndroidValue::Kind::Null);
  EXPECT_EQ(AndroidValue(int64_t{5}).AsLong(), 5);
  // Strings and bytes are read as optionals, so Null comes back as an empty one. A bool has no
  // such empty state, and reading one from Null throws below.
  EXPECT_FALSE(AndroidValue(nullptr).AsString().has_value());
  EXPECT_FALSE(AndroidValue(nullptr).AsBytes().has_value());
  // Kinds are matched exactly, with no widening: an int32 5 is not readable as a long, though the
  // int64 5 above is.
  EXPECT_THROW(AndroidValue(int32_t{5}).AsLong(), AndroidJavaException);
  EXPECT_THROW(AndroidValue("5").AsInt(), AndroidJavaException);
  EXPECT_THROW(AndroidValue(nullptr).AsBool(), AndroidJavaException);
}

TEST_F(AndroidBridgeTest, MissingClassOrMethodRaises) {
  EXPECT_THROW(AndroidJavaClass("com.example.Missing"), AndroidJavaException);
  AndroidJavaClass tool(engine::kAppToolClass);
  EXPECT_THROW(tool.CallStatic("NoSuchMethod"), AndroidJavaException);
  // A wrong argument list is refused as a wrong signature would be.
  EXPECT_THROW(tool.CallStatic<int32_t>("GetCellType", {int32_t{1}}), AndroidJavaException);
  // The return type counts as part of the signature: this method answers with an int32, so asking
  // for an int64 throws.
  EXPECT_THROW(tool.CallStatic<int64_t>("GetCellType"), AndroidJavaException);
}

TEST_F(AndroidBridgeTest, InstalledPluginTakesOverAndCallsAreRecorded) {
  AndroidJavaClass tool(engine::kAppToolClass);
  auto plugin = std::make_shared<AndroidPlugin>(engine::kAppToolClass);
  plugin->Define("GetCellType", [](const AndroidArgs&) { return AndroidValue(int32_t{4}); });
  plugin->Define("Fails",
                 [](const AndroidArgs&) -> AndroidValue { throw std::runtime_error("broken radio"); });
  // The handle was made before this plugin was installed and still reaches it, so the plugin is
  // looked up at the time of the call and not stored at construction.
  AndroidRuntime::Install(plugin);

  EXPECT_EQ(tool.CallStatic<int32_t>("GetCellType"), 4);
  try {
    tool.CallStatic("Fails", {"a", nullptr});
    FAIL() << "no exception";
  } catch (const AndroidJavaException& e) {
    // An exception from the plugin's function arrives as an AndroidJavaException that still
    // carries the original message.
    EXPECT_NE(std::string(e.what()).find("broken radio"), std::string::npos);
  }
  auto calls = AndroidRuntime::Calls();
  // The call that threw is recorded too, with its null argument kept.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].method, "Fails");
  EXPECT_EQ(calls[1].args, (AndroidArgs{"a", nullptr}));

  AndroidRuntime::Reset();
  // After the reset the same handle gets the built-in answer, 0 instead of 4, and the count starts
  // again with this one call.
  EXPECT_EQ(tool.CallStatic<int32_t>("GetCellType"), 0);
  EXPECT_EQ(AndroidRuntime::CallCount(), 1u);
}

TEST_F(AndroidBridgeTest, ObjectsAndStaticFieldsCrossTheBridge) {
  auto counter = std::make_shared<engine::AndroidObject>("com.example.Counter");
  int32_t total = 0;
  // The running total is captured by reference and the new sum is returned: adding 2 gives 2, then
  // adding 5 gives 7. The variable must outlive the calls made on the object.
  counter->Define("add", [&](const AndroidArgs& args) { return AndroidValue(total += args.at(0).AsInt()); });
  auto plugin = std::make_shared<AndroidPlugin>("com.example.Holder");
  plugin->DefineStaticField("counter", AndroidValue(counter)).DefineStaticField("none", nullptr);
  plugin->DefineStaticField("number", AndroidValue(int32_t{3}));
  AndroidRuntime::Install(plugin);

  AndroidJavaClass holder("com.example.Holder");
  engine::AndroidJavaObject object = holder.GetStaticObject("counter");
  EXPECT_EQ(object.Call<int32_t>("add", {int32_t{2}}), 2);
  EXPECT_EQ(object.Call<int32_t>("add", {int32_t{5}}), 7);
  auto calls = AndroidRuntime::Calls();
  // Fetching the static field leaves no record; just the two calls on the object do, under the
  // object's own class name and marked as instance calls.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].className, "com.example.Counter");
  EXPECT_TRUE(calls[0].instance);

  EXPECT_THROW(object.Call("missing"), AndroidJavaException);
  EXPECT_THROW(holder.GetStaticObject("absent"), AndroidJavaException);
  EXPECT_THROW(holder.GetStaticObject("number"), AndroidJavaException);  // not an object
  // A field defined as null gives a null object without an error, while an undefined field throws
  // above. The error comes when a method is called on the null object.
  engine::AndroidJavaObject none = holder.GetStaticObject("none");
  EXPECT_TRUE(none.IsNull());
  EXPECT_THROW(none.Call("add", {int32_t{1}}), AndroidJavaException);
}

TEST_F(AndroidBridgeTest, ClassHandlesAreCountedUntilReleased) {
  // Compared against a starting count, so handles that already exist do not matter. The copy holds
  // a count of its own, which makes two, and the failed construction below must leave none behind.
  const auto before = AndroidRuntime::LiveClassHandles();
  {
    AndroidJavaClass tool(engine::kAppToolClass);
    AndroidJavaClass copy = tool;
    EXPECT_EQ(AndroidRuntime::LiveClassHandles(), before + 2);
  }
  EXPECT_THROW(AndroidJavaClass("com.example.Missing"), AndroidJavaException);
  EXPECT_EQ(AndroidRuntime::LiveClassHandles(), before);
}

// Adds a package folder and a persistent folder for the tool class. The base SetUp has to run
// first, because it resets the Application state that the two paths are then written to.
class AppToolTest : public AndroidBridgeTest {
 protected:
  void SetUp() override {
    AndroidBridgeTest::SetUp();
    engine::Application::State().streamingAssetsPath = package.str();
    engine::Application::State().persistentDataPath = persistent.str();
  }
  morvane::test::TempDir package;
  morvane::test::TempDir persistent;
  AndroidJavaClass tool{engine::kAppToolClass};
};

TEST_F(AppToolTest, ReadsPackageFilesAndNothingAboveThePackage) {
  package.Write("BaseSetting.ini", "[Option]\nnet=a");
  persistent.Write("secret", "no");
  auto bytes = tool.CallStatic<std::optional<AndroidValue::Bytes>>("ReadFile", {"BaseSetting.ini"});
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "[Option]\nnet=a");

  // With both temporary folders under one parent, this path leads to the existing secret file, so
  // an empty result means the climb was refused and not that the file was absent.
  std::string climb = "../" + persistent.path().filename().string() + "/secret";
  // A missing file, an empty name and an absolute path each give an empty optional instead of an
  // exception.
  for (const char* name : {"missing.ini", "", "/etc/passwd"})
    EXPECT_FALSE(tool.CallStatic<std::optional<AndroidValue::Bytes>>("ReadFile", {name})) << name;
  EXPECT_FALSE(tool.CallStatic<std::optional<AndroidValue::Bytes>>("ReadFile", {climb}));

  EXPECT_TRUE(tool.CallStatic<bool>("CheckAssets", {"BaseSetting.ini"}));
  EXPECT_FALSE(tool.CallStatic<bool>("CheckAssets", {"other.ini"}));
}

TEST_F(AppToolTest, FreeDiskIsTheFreeSpaceOfThePersistentFolder) {
  int64_t reported = tool.CallStatic<int64_t>("GetFreeDisk");
  auto actual = static_cast<int64_t>(fs::space(persistent.path()).available);
  EXPECT_GT(reported, 0);
  // Other processes write to the same disk meanwhile; the figures must still be close.
  EXPECT_LT(std::llabs(reported - actual), int64_t{1} << 30);

  // With no persistent path set the query throws instead of reporting zero bytes.
  engine::Application::State().persistentDataPath.clear();
  EXPECT_THROW(tool.CallStatic<int64_t>("GetFreeDisk"), AndroidJavaException);
}

TEST_F(AppToolTest, UnpackCopiesPackageContentIntoTheTarget) {
  package.Write("abpack/version.json", "{}");
  package.Write("abpack/ui/main.ab", "bundle");
  package.Write("single.zip", "zip");
  fs::path target = persistent / "android";

  // The target folder does not exist yet. The files are read straight after the call, so despite
  // the result's name the copy must be complete when it returns.
  EXPECT_EQ(tool.CallStatic<int32_t>("UnpackFolder", {"abpack", target.string()}), engine::kUnpackStarted);
  EXPECT_EQ(morvane::test::ReadFileBytes(target / "ui/main.ab"), "bundle");
  EXPECT_EQ(morvane::test::ReadFileBytes(target / "version.json"), "{}");
  EXPECT_EQ(tool.CallStatic<std::optional<std::string>>("GetUnpackInfo"), "done");

  // The second argument is a folder here too; the file keeps its name inside it.
  EXPECT_EQ(tool.CallStatic<int32_t>("UnpackFile", {"single.zip", target.string()}), engine::kUnpackStarted);
  EXPECT_EQ(morvane::test::ReadFileBytes(target / "single.zip"), "zip");

  // A folder that is absent and a path that climbs out of the package give the same result code.
  EXPECT_EQ(tool.CallStatic<int32_t>("UnpackFolder", {"nopack", target.string()}), engine::kUnpackMissing);
  EXPECT_EQ(tool.CallStatic<int32_t>("UnpackFile", {"../x", target.string()}), engine::kUnpackMissing);
  EXPECT_FALSE(fs::exists(target / "ui/main.ab.tmp"));
}

TEST_F(AppToolTest, RadioQueriesAnswerAsADeviceWithoutRadios) {
  EXPECT_EQ(tool.CallStatic<int32_t>("GetCellType"), 0);
  EXPECT_EQ(tool.CallStatic<int32_t>("GetSignalStrenth"), 0);
  EXPECT_EQ(tool.CallStatic<std::optional<std::string>>("GetWifiInfo"), "0");
  EXPECT_FALSE(tool.CallStatic<bool>("isEmulator"));
  // The second argument may be null, but a null command name is refused below.
  EXPECT_NO_THROW(tool.CallStatic("CmdString", {"listeningSignal", nullptr}));
  EXPECT_NO_THROW(tool.CallStatic("CmdJson", {"cmd", "{}"}));
  EXPECT_THROW(tool.CallStatic("CmdString", {nullptr, nullptr}), AndroidJavaException);
}

}  // namespace
