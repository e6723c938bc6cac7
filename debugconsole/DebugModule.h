#pragma once
// The console's framework module: it owns the link host and, each frame, runs the messages the
// network thread handed to the main thread. While it runs, its host is published for the
// senders on every thread (log threads never scan the module list).
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "debugconsole/link/DebugNetServer.h"
#include "engine/net/ReliableUdp.h"
#include "framework/core/ZFBase.h"

namespace NetLog {

class DebugModule : public morvane::Framework::ZFBase {
 public:
  // The device's name as sent on every (re)connection; any thread reads it.
  static std::string deviceName();
  static void SetDeviceName(std::string name);

  // The published host while a module runs, else null.
  static std::shared_ptr<DebugNetServer> Running();

  std::shared_ptr<DebugNetServer> server() const { return server_; }
  void set_server(std::shared_ptr<DebugNetServer> s) { server_ = std::move(s); }

  std::unique_ptr<engine::ReliableUdp> socket;
  std::chrono::steady_clock::time_point stopwatch;
  bool mt = false;
  // The connection key the host uses; set before Run.
  std::string connectionKey;

  void Run(bool mainThread);
  void Dispose() override;
  std::string TypeName() const override { return "DebugModule"; }

  static void ResetForTests();

 protected:
  void Update(float time) override;

 private:
  std::shared_ptr<DebugNetServer> server_;
};

}  // namespace NetLog
