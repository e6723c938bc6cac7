#pragma once
// The remote debug console's entry on the device: a behaviour that the framework runtime adds
// when its setting opens the console. At start it brings up the console module and its link,
// connects to the tool and starts forwarding; each frame it reconnects while the link is down
// (after 6 s of link-down time, then every 8 s; scaled time) and drives the Lua hot fix. On
// destruction it releases the module.
#include <string>

#include "engine/core/Component.h"
#include "framework/core/DebugSetting.h"

namespace NetLog {

class DebugRuntime : public engine::Behaviour {
 public:
  float retryTime = 6;
  // The runtime's own record (shared, not copied); it lives on the same object.
  DebugSetting* setting = nullptr;

  // Runs Lua text from the tool on the Lua client's state; an error, or no client, goes to the
  // error log as message and traceback.
  static void ExeLua(const std::string& text);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // The app is ending: the module goes now, so its network thread is joined before exit.
  void OnApplicationQuit() override;

 private:
  void DefInitial();
  void DefUpdate();
  bool hotFixDone_ = false;
};

}  // namespace NetLog
