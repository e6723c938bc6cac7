#pragma once
// The scripts' link to the channel SDK of the Android build. Scripts call static Java methods of
// the SDK's classes by name; the SDK answers by sending a message to the object this behaviour
// sits on (method "ReceiveFromSDK"), which is passed on to the scripts' callback. It also offers
// the scripts a full restart of the app. Nothing but the scripts calls it.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/device/AndroidMessages.h"

namespace Game {

class SDKTool : public engine::Behaviour, public engine::AndroidMessageReceiver {
 public:
  // The instance becomes the stored one when it is created.
  SDKTool();
  ~SDKTool() override;

  // The last created instance while it lives, or what the scripts stored since; else null.
  static SDKTool* Instance();
  static void SetInstance(SDKTool* instance);

  // Set by the scripts; receives every SDK message. Released when the behaviour is destroyed.
  std::function<void(const std::string& param)> callback;

  // In channel builds: logs the call and calls the static Java method funcName of className with
  // param. Java exceptions reach the caller.
  void CallToSDK(const std::string& className, const std::string& funcName, const std::string& param);
  // The SDK's answer: handed to callback; dropped while none is set.
  void ReceiveFromSDK(const std::string& param);
  // Relaunches the app's activity in a new task, finishes this one and kills the process. Each
  // step's Java exception reaches the caller; the player class handle is released either way.
  static void RestartApp();

  // FLAG_ACTIVITY_NEW_TASK | FLAG_ACTIVITY_CLEAR_TASK
  static constexpr int32_t RestartFlags = 0x10008000;

  bool ReceiveAndroidMessage(const std::string& method, const std::string& param) override;
  void OnDestroy() override;

  // Tests: no stored instance.
  static void ResetForTests();

 private:
  static SDKTool*& Stored();
};

}  // namespace Game
