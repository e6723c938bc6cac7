/*
 * Forwards log lines to the engine log and runs a replaceable start hook for the debug console.
 */
#include "toolkit/LogUtils.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace Game {

namespace {
// One hook for the whole process, created empty on first use, so it can be set during static
// initialisation too.
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void LogUtils::Error(std::string_view str) { engine::Log::Error(str); }

void LogUtils::Warning(std::string_view str) { engine::Log::Warning(str); }

void LogUtils::StartDebug() {
  if (!Hook()) throw std::runtime_error("LogUtils.StartDebug: no framework runtime to start the debug console");
  Hook()();
}

void LogUtils::SetStartDebugHook(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace Game
