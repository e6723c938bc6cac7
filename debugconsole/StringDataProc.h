#pragma once
// The console's text requests from the tool, run on the main thread: Lua text (command 3) and
// one-line commands (command 2) that move, turn, scale, show, hide or destroy scene objects,
// swap a material, switch fog and quality, restart, instantiate a template by key and steer
// the link. Commands send no reply; a command whose object, type or material cannot be found
// does nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "debugconsole/link/DebugMsg.h"
#include "engine/math/Vector3.h"

namespace engine {
class GameObject;
class Material;
struct TypeInfo;
}  // namespace engine

namespace NetLog {

class StringDataProc {
 public:
  static std::function<void(const std::string&)>& ProLua();
  // Set by "snap"; nothing reads them.
  static inline bool snap = false;
  static inline std::string snapUrl;

  // Channel 130 only.
  static void Handle(DebugMsg& msg);
  // 3: Lua text through ProLua; 2: one command line; the whole code is compared.
  static void HandleDebugMsg(uint32_t cmd, const std::optional<std::string>& text);
  static void Cmd(const std::string& line);

  // "Root.Child.2": a parentless object by name (active or not, templates included, in creation
  // order), then per part a child by name or "/"-path, else by index.
  static engine::GameObject* FindObjectByPath(std::string_view path);
  // "module:Type" or "Type".
  static const engine::TypeInfo* FindType(std::string_view text);
  // "bundle-material": the material asset of a loaded bundle.
  static engine::Material* FindMat(std::string_view text);
  // Up to three ","-separated numbers replace x, y, z; an unparsable or non-finite part gives 0.
  static void GetVector3(std::string_view text, engine::Vector3& vector);

  static void ResetForTests() {
    ProLua() = nullptr;
    snap = false;
    snapUrl.clear();
  }
};

}  // namespace NetLog
