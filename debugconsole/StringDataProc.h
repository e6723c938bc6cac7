#pragma once
// The console's text messages from the tool. ProLua runs Lua text from the tool; the text
// commands themselves are not handled yet, so Handle ignores every message.
#include <functional>
#include <string>

#include "debugconsole/link/DebugMsg.h"

namespace NetLog {

class StringDataProc {
 public:
  static std::function<void(const std::string&)>& ProLua();
  static void Handle(DebugMsg& msg);
  static void ResetForTests() { ProLua() = nullptr; }
};

}  // namespace NetLog
