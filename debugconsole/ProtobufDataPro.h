#pragma once
// The console's encoded requests from the tool, run on the main thread: relayed requests
// unwrapped from their transit envelopes (at most MaxTransitDepth inside each other), the scene
// tree (4), one object's description (5), an object's active flag (6), a component member (8)
// and a material property (9). Replies go back on the carrying link, in a transit to the
// current relay source. A payload that does not decode is logged by the dispatcher and gets no
// reply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "debugconsole/link/DebugMsg.h"
#include "debugconsole/proto/NetLog.pb.h"

namespace engine {
class Component;
class GameObject;
class Material;
}  // namespace engine

namespace NetLog {

class ProtobufDataPro {
 public:
  static constexpr int MaxTransitDepth = 8;

  static void Handle(DebugMsg& msg);
  static void HandleTransit(DebugMsg& msg);
  static void HandleDebug(DebugMsg& msg);
  static void HandleLog(uint32_t, const void*) {}

  static engine::GameObject* FindObjectById(int32_t ins);
  static void SetProperty(const SetObjectInfo& info);
  static void SetShader(const SetObjectInfo& info);
  static void SetShader(engine::Material& material, const SetObjectInfo& info);
  // key is a "/"-separated member path; value-typed members on the way are written back, so
  // "transform/position/x" moves the object. False when a member is missing, cannot be written
  // or the text does not make a value of its type.
  static bool SetTargetValue(engine::Component& component, std::string_view key, std::string_view value);
  // The registry form of the text for a declared type; nothing for a reference type other than
  // string, a value type it does not know, a name no enumeration member has, or a non-finite
  // number.
  static std::optional<nlohmann::json> ParseValue(std::string_view type, std::string_view text);
  // The full name of the code module a registered type belongs to.
  static std::string ModuleOf(std::string_view type);
  // The object's material for inspection and edits: its renderer's own material instance, or
  // without a renderer its custom renderer's material; nullptr for none.
  static engine::Material* MaterialOf(engine::GameObject& object);

 private:
  static void HandleAt(DebugMsg& msg, int depth);
  static void HandleTransitAt(DebugMsg& msg, int depth);
};

class ComponentDebug {
 public:
  static void Pro(uint32_t, const void*) {}
};

}  // namespace NetLog
