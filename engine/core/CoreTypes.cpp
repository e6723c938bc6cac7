/*
 * Describes the core object types to the type registry, so that their properties can be read and
 * written as JSON by name. Each type names its base, forming the chain Object, Component,
 * Behaviour or Transform, with GameObject directly under Object. Getters and setters go through
 * the objects' own methods, so a write has the same effects as a direct call. Object references
 * travel as instance ids, made by Ref and turned back by TransformOf.
 */
#include "engine/core/CoreTypes.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {

// An object reference in the registry's JSON form (null for none).
nlohmann::json Ref(const Object* o) { return o ? nlohmann::json{{"$id", o->GetInstanceID()}} : nlohmann::json(); }

// Turns a reference back into a transform; JSON null gives a null pointer. A game object's id is
// accepted too and stands for its transform.
Transform* TransformOf(const nlohmann::json& j) {
  if (j.is_null()) return nullptr;
  if (!j.is_object() || !j.contains("$id") || !j["$id"].is_number_integer())
    throw JsonValueError(std::string("expected an object reference, got ") + j.type_name());
  Object* o = Object::FindByInstanceID(static_cast<int>(JsonToInteger(j["$id"], INT32_MIN, INT32_MAX)));
  if (auto* go = dynamic_cast<GameObject*>(o)) return go->transform();
  auto* t = dynamic_cast<Transform*>(o);
  // Reached both when the id finds no object and when it finds one of another kind, such as a
  // Behaviour; either raises instead of passing for null.
  if (!t) throw JsonValueError("the reference names no transform");
  return t;
}

}  // namespace

void RegisterCoreTypes() {
  // Makes repeated calls harmless. Transform is the last type registered below, so finding it
  // stands for a completed earlier run.
  if (TypeRegistry::Find("Transform")) return;
  using json = nlohmann::json;
  TypeRegistry::RegisterValueTypes();
  // A component's name is its game object's.
  TypeBuilder<Object>("Object").Property(
      "name", "string",
      [](const Object& o) {
        // An attached component answers with its game object's name, and the setter renames that
        // game object, so the change shows on its other components as well. Other objects use
        // their own name.
        auto* c = dynamic_cast<const Component*>(&o);
        return json(c && c->gameObject() ? c->gameObject()->name() : o.name());
      },
      [](Object& o, const json& j) {
        std::string name = FieldCodec<std::string>::FromJson(j);
        auto* c = dynamic_cast<Component*>(&o);
        if (c && c->gameObject()) c->gameObject()->setName(std::move(name));
        else o.setName(std::move(name));
      });
  // A property given only a getter, such as activeSelf or transform here, has no write path
  // through this table.
  TypeBuilder<GameObject, Object>("GameObject", "Object")
      .Property("layer", "int", [](const GameObject& g) { return json(g.layer()); },
                [](GameObject& g, const json& j) { g.setLayer(FieldCodec<int>::FromJson(j)); })
      .Property("tag", "string", [](const GameObject& g) { return json(g.tag()); },
                [](GameObject& g, const json& j) { g.setTag(FieldCodec<std::string>::FromJson(j)); })
      .Property("activeSelf", "bool", [](const GameObject& g) { return json(g.activeSelf()); })
      .Property("transform", "Transform", [](const GameObject& g) { return Ref(g.transform()); });
  TypeBuilder<Component, Object>("Component", "Object")
      .Property("transform", "Transform", [](const Component& c) { return Ref(c.transform()); })
      .Property("gameObject", "GameObject", [](const Component& c) { return Ref(c.gameObject()); });
  // Writing goes through setEnabled, so OnEnable or OnDisable may run before the registry's set
  // returns.
  TypeBuilder<Behaviour, Component>("Behaviour", "Component")
      .Property("enabled", "bool", [](const Behaviour& b) { return json(b.enabled()); },
                [](Behaviour& b, const json& j) { b.setEnabled(FieldCodec<bool>::FromJson(j)); });
  TypeBuilder<Transform, Component>("Transform", "Component")
      .Property("position", "Vector3", [](const Transform& t) { return json(t.position()); },
                [](Transform& t, const json& j) { t.setPosition(j.get<Vector3>()); })
      .Property("localPosition", "Vector3", [](const Transform& t) { return json(t.localPosition()); },
                [](Transform& t, const json& j) { t.setLocalPosition(j.get<Vector3>()); })
      .Property("eulerAngles", "Vector3", [](const Transform& t) { return json(t.eulerAngles()); },
                [](Transform& t, const json& j) { t.setEulerAngles(j.get<Vector3>()); })
      .Property("localEulerAngles", "Vector3", [](const Transform& t) { return json(t.localEulerAngles()); },
                [](Transform& t, const json& j) { t.setLocalEulerAngles(j.get<Vector3>()); })
      .Property("rotation", "Quaternion", [](const Transform& t) { return json(t.rotation()); },
                [](Transform& t, const json& j) { t.setRotation(j.get<Quaternion>()); })
      .Property("localRotation", "Quaternion", [](const Transform& t) { return json(t.localRotation()); },
                [](Transform& t, const json& j) { t.setLocalRotation(j.get<Quaternion>()); })
      .Property("localScale", "Vector3", [](const Transform& t) { return json(t.localScale()); },
                [](Transform& t, const json& j) { t.setLocalScale(j.get<Vector3>()); })
      .Property("lossyScale", "Vector3", [](const Transform& t) { return json(t.lossyScale()); })
      .Property("childCount", "int", [](const Transform& t) { return json(t.childCount()); })
      .Property("parent", "Transform", [](const Transform& t) { return Ref(t.parent()); },
                [](Transform& t, const json& j) {
                  // A null value passes a null parent on to SetParent. When SetParent refuses, its
                  // false result is raised as a value error, so the caller learns that the parent
                  // was not set.
                  if (!t.SetParent(TransformOf(j))) throw JsonValueError("the parent cannot be set");
                })
      .Property("root", "Transform", [](const Transform& t) { return Ref(const_cast<Transform&>(t).root()); });
}

}  // namespace engine
