#pragma once
// The remote debug console's settings as the runtime object carries them (values set on the
// scene object): whether Lua comes from persistent storage, whether the console may start, the
// tool's address, Lua hot fixes, the watched Lua folder and the link's connection key.
#include <cstdint>
#include <string>

struct DebugSetting {
  bool UsePersistentCode = false;
  bool OpenDebug = false;
  std::string ServerIP;
  int32_t ServerPort = 0;
  bool LuaHotFix = false;
  std::string luaPath = "Assets/Code/Lua";
  // The key every debug-link connect carries: "0x" and eight lowercase hexadecimal digits.
  std::string ConnectionKey;
};
