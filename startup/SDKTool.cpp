/*
 * Carries strings between the scripts and static Java methods, and keeps one non-owning pointer to
 * the current bridge object. Outgoing calls go through CallToSDK; answers enter at
 * ReceiveAndroidMessage and travel through ReceiveFromSDK to callback. The constructor fills the
 * slot, while the destructor and OnDestroy empty it.
 */
#include "startup/SDKTool.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/device/AndroidBridge.h"
#include "framework/settings/LocalSetting.h"

namespace Game {

SDKTool*& SDKTool::Stored() {
  static SDKTool* instance = nullptr;
  return instance;
}

SDKTool::SDKTool() { Stored() = this; }

SDKTool::~SDKTool() {
  // Only the holder clears the slot: if A and then B were created, destroying A leaves B stored.
  if (Stored() == this) Stored() = nullptr;
}

SDKTool* SDKTool::Instance() {
  SDKTool* stored = Stored();
  // The destructor clears the slot, so a stored pointer is always a real object; a destroyed
  // one reads as none.
  return stored && stored->IsAlive() ? stored : nullptr;
}

void SDKTool::SetInstance(SDKTool* instance) { Stored() = instance; }

void SDKTool::ResetForTests() { Stored() = nullptr; }

void SDKTool::CallToSDK(const std::string& className, const std::string& funcName, const std::string& param) {
  // Other builds return before any Java class is looked up.
  if (!LocalSetting::IsChannel) return;
  engine::Log::Info("CallToSDK: " + className + " " + funcName + " " + param);
  engine::AndroidJavaClass(className).CallStatic(funcName, {param});
}

void SDKTool::ReceiveFromSDK(const std::string& param) {
  if (callback) callback(param);
}

bool SDKTool::ReceiveAndroidMessage(const std::string& method, const std::string& param) {
  // False tells the caller that this receiver does not handle the method.
  if (method != "ReceiveFromSDK") return false;
  ReceiveFromSDK(param);
  return true;
}

void SDKTool::RestartApp() {
  // The class handle is a local: it is released on the way out, by a throw as well.
  engine::AndroidJavaClass player(engine::kPlayerActivityClass);
  engine::AndroidJavaObject activity = player.GetStaticObject("currentActivity");
  auto packageManager = activity.Call<engine::AndroidJavaObject>("getPackageManager");
  auto intent = packageManager.Call<engine::AndroidJavaObject>("getLaunchIntentForPackage",
                                                               {engine::Application::State().identifier});
  // The flags must be on the intent before startActivity uses it.
  intent.Call<engine::AndroidJavaObject>("setFlags", {RestartFlags});
  activity.Call("startActivity", {intent});
  activity.Call("finish");
  engine::AndroidJavaClass process("android.os.Process");
  const int32_t pid = process.CallStatic<int32_t>("myPid");
  // Killing comes last, since nothing after it would run.
  process.CallStatic("killProcess", {pid});
}

void SDKTool::OnDestroy() {
  // Drops the script function now, without waiting for the destructor.
  callback = nullptr;
  if (Stored() == this) Stored() = nullptr;
}

}  // namespace Game
