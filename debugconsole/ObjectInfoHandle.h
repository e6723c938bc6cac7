#pragma once
// The inspection replies: the scene tree in three groups (the active scene, objects kept across
// loads, templates) and one object's description, read from its components' registry
// descriptions. Nothing is cached between requests.
#include <array>
#include <optional>
#include <string_view>

#include "debugconsole/proto/NetLog.pb.h"

namespace engine {
class Component;
class GameObject;
class Material;
class Transform;
}  // namespace engine

namespace NetLog {

class ObjectInfoHandle {
 public:
  // Property names never reported.
  static constexpr std::array<std::string_view, 4> Filtes{"parent", "root", "sharedMaterial", "sharedMesh"};

  static SceneObjectTree LoadSceneTree();
  static std::optional<ObjectInfo> LoadFromScene(int32_t ins);
  static ObjectInfo LoadFromObject(engine::GameObject& object);
  static ComInfo LoadObjectInfo(engine::Component& member, int layer);
  static void LoadFromProperties(engine::Component& member, ComInfo& info, int layer);
  // The shader's properties with their kinds and the material's current values.
  static ShaderInfo LoadFromShader(const engine::Material& material);
  static void LoadFromGame(ObjectTree& tree, const std::vector<engine::GameObject*>& roots);
  static void LoadFromTransform(ObjectTree& tree, const engine::Transform& transform);

  // The registry name of a component's type ("Component" when it has none).
  static std::string TypeNameOf(const engine::Component& component);
};

}  // namespace NetLog
