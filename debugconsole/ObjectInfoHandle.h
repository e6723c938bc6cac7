#pragma once
// The inspection replies: the scene tree in three groups (the active scene, objects kept across
// loads, templates) and one object's description, read from its components' registry
// descriptions. Nothing is cached between requests.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "debugconsole/proto/NetLog.pb.h"

namespace engine {
class Component;
class GameObject;
class Material;
class Object;
class Transform;
struct FieldInfo;
struct TypeInfo;
}  // namespace engine

namespace NetLog {

class ObjectInfoHandle {
 public:
  // Property names never reported.
  static constexpr std::array<std::string_view, 4> Filtes{"parent", "root", "sharedMaterial", "sharedMesh"};

  static SceneObjectTree LoadSceneTree();
  static std::optional<ObjectInfo> LoadFromScene(int32_t ins);
  static ObjectInfo LoadFromObject(engine::GameObject& object);
  // A component or a referenced engine object: its module and full type name, its readable and
  // writable properties (pps), its fields (fds) and, while layer stays above 1, the engine
  // objects its members refer to (subObjects, keyed by member name).
  static ComInfo LoadObjectInfo(engine::Object& member, int layer);
  static void LoadFromProperties(engine::Object& member, ComInfo& info, int layer);
  static void LoadFromFieldInfo(engine::Object& member, ComInfo& info, int layer);
  // The shader's properties with their kinds and the material's current values.
  static ShaderInfo LoadFromShader(const engine::Material& material);
  static void LoadFromGame(ObjectTree& tree, const std::vector<engine::GameObject*>& roots);
  static void LoadFromTransform(ObjectTree& tree, const engine::Transform& transform);

  // The registry name of an object's type ("Component" or "Object" when it has none).
  static std::string TypeNameOf(const engine::Object& object);
  static const engine::TypeInfo* TypeOf(const engine::Object& object);

 private:
  // A member's value text; an engine object gives its name and, at a layer above 0, is expanded
  // into info's subObjects.
  static std::optional<std::string> MemberText(const engine::FieldInfo& field, const nlohmann::json& value,
                                               ComInfo& info, int layer);
};

}  // namespace NetLog
