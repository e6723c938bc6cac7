/*
 * Registers the SceneNode component and converts its parent list to and from JSON, where each
 * transform is an object holding an instance id under "$id". Reading resolves ids to live objects,
 * so those must exist by then.
 */
#include "world/SceneNode.h"

#include "engine/content/RegistryTypes.h"

namespace ZRender {

namespace {

// A transform reference in a bundle names the game object record (a transform is no record of
// its own); a reference to a transform itself is taken as it is.
engine::Handle<engine::Transform> TransformOf(const nlohmann::json& j) {
  // Null gives an empty handle, while a malformed reference raises an error.
  if (j.is_null()) return {};
  if (!j.is_object() || !j.contains("$id") || !j["$id"].is_number_integer())
    throw engine::JsonValueError(std::string("expected an object reference, got ") + j.type_name());
  engine::Object* obj = engine::Object::FindByInstanceID(static_cast<int>(engine::JsonToInteger(j["$id"], INT32_MIN, INT32_MAX)));
  if (auto* go = dynamic_cast<engine::GameObject*>(obj)) return go->transform();
  // An unknown id, or an object of another type, ends as an empty handle through the failed cast.
  return dynamic_cast<engine::Transform*>(obj);
}

}  // namespace

std::vector<engine::Transform*> SceneNode::ParentsOf(engine::GameObject* root) {
  std::vector<engine::Transform*> out;
  if (!root) return out;
  auto* node = root->GetComponent<SceneNode>();
  if (!node) return out;
  // Empty handles are passed on as null instead of being dropped, so positions in the list hold.
  for (const auto& h : node->nodes) out.push_back(h.get());
  return out;
}

void SceneNode::RegisterType() {
  if (engine::TypeRegistry::Find("SceneNode")) return;
  engine::TypeBuilder<SceneNode, engine::Behaviour>("SceneNode", "Behaviour")
      .Property(
          "nodes", "Transform[]",
          [](const SceneNode& n) {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& h : n.nodes) {
              engine::Transform* t = h.get();
              // A lost transform is written as null to keep the indices of those after it.
              out.push_back(t ? nlohmann::json{{"$id", t->GetInstanceID()}} : nlohmann::json());
            }
            return out;
          },
          [](SceneNode& n, const nlohmann::json& j) {
            if (!j.is_array()) throw engine::JsonValueError(std::string("expected an array, got ") + j.type_name());
            // Built aside and moved in at the end, so an error in one element leaves the
            // component's old list intact.
            std::vector<engine::Handle<engine::Transform>> nodes;
            for (const auto& e : j) nodes.push_back(TransformOf(e));
            n.nodes = std::move(nodes);
          });
  engine::content::RegisterRegistryComponent<SceneNode>("SceneNode");
}

}  // namespace ZRender
