/*
 * Calls static methods of the app's Android tool class by name, through one shared handle that
 * Class creates on first use. Send calls let exceptions reach the caller; queries run inside
 * Guarded, which logs the failure and returns the neutral value it was given.
 */
#include "framework/device/JavaTool.h"

#include "engine/core/Log.h"
#include "engine/device/AppToolPlugin.h"
#include "framework/core/CLog.h"

namespace {

// Bridge failures are written as the trace alone.
template <class R, class F>
R Guarded(R neutral, F&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    CLog::LogError(engine::StackTraceOf(e));
  } catch (...) {
    CLog::LogError("unknown exception from the Android bridge");
  }
  return neutral;
}

}  // namespace

void JavaTool::Initial() {
  // If the constructor throws, the optional stays empty, so the next call tries again.
  if (!jc) jc.emplace(engine::kAppToolClass);
}

engine::AndroidJavaClass& JavaTool::Class() {
  // Creating the handle on demand means no caller has to run Initial first, and calls still work
  // after Reset.
  Initial();
  return *jc;
}

void JavaTool::Reset() {
  jc.reset();
}

void JavaTool::SendString(const std::string& cmd) {
  Class().CallStatic("CmdString", {cmd, nullptr});
}

void JavaTool::SendString(const std::string& cmd, const std::optional<std::string>& str) {
  Class().CallStatic("CmdString", {cmd, str});
}

void JavaTool::SendJson(const std::string& cmd, const std::string& json) {
  Class().CallStatic("CmdJson", {cmd, json});
}

std::optional<JavaTool::Bytes> JavaTool::ReadFile(const std::string& path) {
  // Class() runs inside the lambda, so a tool class that cannot be opened also ends in the neutral
  // answer instead of an exception.
  return Guarded<std::optional<Bytes>>(
      std::nullopt, [&] { return Class().CallStatic<std::optional<Bytes>>("ReadFile", {path}); });
}

int32_t JavaTool::FuncInt(const std::string& cmd) {
  return FuncInt(cmd, {});
}

int32_t JavaTool::FuncInt(const std::string& cmd, const engine::AndroidArgs& args) {
  return Guarded<int32_t>(0, [&] { return Class().CallStatic<int32_t>(cmd, args); });
}

int64_t JavaTool::FuncLong(const std::string& cmd) {
  return Guarded<int64_t>(0, [&] { return Class().CallStatic<int64_t>(cmd); });
}

bool JavaTool::FuncBool(const std::string& cmd) {
  return FuncBool(cmd, {});
}

bool JavaTool::FuncBool(const std::string& cmd, const engine::AndroidArgs& args) {
  return Guarded<bool>(false, [&] { return Class().CallStatic<bool>(cmd, args); });
}

std::optional<std::string> JavaTool::FuncString(const std::string& cmd) {
  return Guarded<std::optional<std::string>>(
      std::string(), [&] { return Class().CallStatic<std::optional<std::string>>(cmd); });
}
