/*
 * Runs the link host for a module and publishes it in one process-wide slot where any thread can
 * find it. Run builds and opens the host, then either starts its thread or leaves it to be stepped
 * from Update; Dispose withdraws it from the slot before shutting it down. The device name sits
 * beside the slot under its own mutex.
 */
#include "debugconsole/DebugModule.h"

#include <mutex>

#include "debugconsole/DebugDataProc.h"
#include "debugconsole/SharedRef.h"
#include "debugconsole/link/DebugLogUser.h"
#include "debugconsole/link/DebugNetMissionTask.h"
#include "engine/core/Log.h"

namespace NetLog {
namespace {

struct Shared {
  std::mutex nameLock;
  std::string deviceName;
  SharedRef<DebugNetServer> running;
};

Shared& Console() {
  static Shared shared;
  return shared;
}

}  // namespace

std::string DebugModule::deviceName() {
  auto& s = Console();
  std::lock_guard lock(s.nameLock);
  return s.deviceName;
}

void DebugModule::SetDeviceName(std::string name) {
  auto& s = Console();
  std::lock_guard lock(s.nameLock);
  s.deviceName = std::move(name);
}

std::shared_ptr<DebugNetServer> DebugModule::Running() { return Console().running.load(); }

void DebugModule::Run(bool mainThread) {
  // A held host makes a further Run do nothing, even if it came in through set_server.
  if (server_) return;
  auto s = std::make_shared<DebugNetServer>();
  s->CreateNew = [] { return std::make_shared<DebugLogUser>(); };
  s->SetKey(connectionKey);
  s->OnPass = &DebugDataProc::DrainLogs;
  s->SetSocket(std::move(socket));
  // A failed open is only logged; the host is still kept and published.
  if (!s->OpenServer(0)) engine::Log::Error("debug console: cannot open the link's UDP socket");
  server_ = s;
  mt = mainThread;
  if (!mt)
    s->TreadRun();
  else
    stopwatch = std::chrono::steady_clock::now();
  Console().running.store(s);
}

void DebugModule::Update(float) {
  if (mt && server_) {
    const auto now = std::chrono::steady_clock::now();
    float elapsed = std::chrono::duration<float, std::milli>(now - stopwatch).count();
    stopwatch = now;
    // Milliseconds, kept above zero: two frames on one clock tick still pass 0.001.
    server_->MainUpdate(elapsed > 0 ? elapsed : 0.001f);
  }
  // Runs in both modes, with or without a host.
  DebugNetMissionTask::MainUpdate();
}

void DebugModule::Dispose() {
  if (!server_) return;
  // Unpublished first: senders on other threads stop finding the host.
  Console().running.reset_if(server_);
  server_->Dispose();
  server_.reset();
}

void DebugModule::ResetForTests() {
  if (auto s = Console().running.exchange(nullptr)) s->Dispose();
  SetDeviceName({});
}

}  // namespace NetLog
