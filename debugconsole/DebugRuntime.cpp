/*
 * Brings the console up from its setting, keeps the link alive and starts the Lua hot fix once.
 * Start checks the setting, adds and runs the module, then connects and opens log forwarding. Each
 * frame, Update counts down to a reconnect while the link is down and waits for a Lua state to
 * appear.
 */
#include "debugconsole/DebugRuntime.h"

#include "debugconsole/DebugDataProc.h"
#include "debugconsole/DebugModule.h"
#include "debugconsole/LuaFileWatcher.h"
#include "debugconsole/StringDataProc.h"
#include "debugconsole/link/DebugNetServer.h"
#include "engine/core/Log.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaCore.h"

namespace NetLog {

void DebugRuntime::ExeLua(const std::string& text) {
  auto* client = engine::lua::LuaClient::Instance();
  auto* state = client ? client->luaState() : nullptr;
  if (!state) {
    engine::Log::Error("debug console: no Lua client to run the text\n  at DebugRuntime.ExeLua");
    return;
  }
  try {
    state->Run(text, "debugconsole");
  } catch (const engine::lua::LuaError& e) {
    engine::Log::Error(std::string(e.what()) + "\n" + e.Trace());
  } catch (const std::exception& e) {
    engine::Log::Error(engine::MessageAndTrace(e));
  }
}

void DebugRuntime::Start() {
  engine::Log::Info("启动远程调试!");
  DefInitial();
}

void DebugRuntime::DefInitial() {
  // Installed before the setting is checked, so the Lua hook is in place even when no link is
  // opened.
  StringDataProc::ProLua() = &DebugRuntime::ExeLua;
  if (!setting || setting->ServerIP.empty()) return;
  // Checked before the module is added, so a bad key leaves no module and no network thread
  // behind.
  if (!DebugNetServer::ParseConnectionKey(setting->ConnectionKey)) {
    engine::Log::Error("debug console: no valid connection key");
    return;
  }
  auto module = morvane::Framework::ZFBase::AddModule<DebugModule>();
  DebugModule::SetDeviceName(engine::SystemInfo::deviceName());
  // Socket and key are given only to a module without a host, since Run ignores one that has it.
  if (!module->server()) {
    module->socket = std::make_unique<engine::ReliableUdp>();
    module->connectionKey = setting->ConnectionKey;
  }
  module->Run(false);
  DebugDataProc::Connect(setting->ServerIP, setting->ServerPort);
  DebugDataProc::OpenLog();
}

void DebugRuntime::Update() { DefUpdate(); }

void DebugRuntime::DefUpdate() {
  // The countdown stands still while the link is up and goes on from its remainder at the next
  // loss.
  if (auto link = DebugDataProc::user(); link && !link->Connected()) {
    retryTime -= engine::Time::deltaTime();
    if (retryTime < 0) {
      retryTime = 8;
      if (setting) DebugDataProc::Connect(setting->ServerIP, setting->ServerPort);
    }
  }
  if (!hotFixDone_ && setting && setting->LuaHotFix) {
    auto* client = engine::lua::LuaClient::Instance();
    if (client && client->luaState()) {
      // Set before the script runs, so a script that fails is not started again on every frame.
      hotFixDone_ = true;
      client->luaState()->DoString("require('hotfix/Hotfix')", "hotfix");
      LuaFileWatcher::CreateLuaFileWatcher(*client->luaState(), setting->luaPath);
    }
  }
}

void DebugRuntime::OnDestroy() { morvane::Framework::ZFBase::ReleaseModule<DebugModule>(); }

void DebugRuntime::OnApplicationQuit() { morvane::Framework::ZFBase::ReleaseModule<DebugModule>(); }

}  // namespace NetLog
