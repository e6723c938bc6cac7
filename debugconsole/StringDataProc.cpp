#include "debugconsole/StringDataProc.h"

namespace NetLog {

std::function<void(const std::string&)>& StringDataProc::ProLua() {
  static std::function<void(const std::string&)> proLua;
  return proLua;
}

void StringDataProc::Handle(DebugMsg&) {}

}  // namespace NetLog
