#include "engine/core/CoreTypes.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterCoreTypes() {
  if (TypeRegistry::Find("Transform")) return;
  using json = nlohmann::json;
  TypeBuilder<Transform>("Transform", "Component")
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
      .Property("childCount", "int", [](const Transform& t) { return json(t.childCount()); });
}

}  // namespace engine
