/*
 * Registers the file operations for scripts as static functions of one class. DecodeText and
 * SplitLines are not bound, so scripts get their effect through ReadAllText and ReadAllLines.
 */
#include "toolkit/FileUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenFileUtils(engine::lua::LuaState& state) {
  state.Class<FileUtils>("Game.FileUtils")
      .Static("md5file", &FileUtils::md5file)
      // Lua strings carry the bytes as they are.
      .Static("WriteFileBytes", &FileUtils::WriteFileBytes)
      .Static("CopyFile", &FileUtils::CopyFile)
      .Static("ReadAllLines", &FileUtils::ReadAllLines)
      .Static("ReadAllText", &FileUtils::ReadAllText)
      .Static("ReadAll", &FileUtils::ReadAll)
      .Static("FileExists", &FileUtils::FileExists);
}

}  // namespace Game
