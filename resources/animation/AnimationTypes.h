#pragma once
// Registry field types of the animation records, and the registration of the animation and
// skinning types (components and data assets) with the type registry and the bundle reader.
#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "resources/animation/BindingMap.h"
#include "resources/animation/Shift.h"

namespace engine {

// [pos x, y, z, rot x, y, z, w, scale x, y, z]
template <>
struct FieldCodec<Runtime::Render::Shift> {
  static std::string Name() { return "Shift"; }
  static nlohmann::json ToJson(const Runtime::Render::Shift& s);
  static Runtime::Render::Shift FromJson(const nlohmann::json& j);
};

// The Shift's ten numbers, then cc and os.
template <>
struct FieldCodec<Runtime::Render::BoneEntity> {
  static std::string Name() { return "BoneEntity"; }
  static nlohmann::json ToJson(const Runtime::Render::BoneEntity& e);
  static Runtime::Render::BoneEntity FromJson(const nlohmann::json& j);
};

// {"name": text, "map": [bytes]}
template <>
struct FieldCodec<morvane::Animation::BindingMap> {
  static std::string Name() { return "BindingMap"; }
  static nlohmann::json ToJson(const morvane::Animation::BindingMap& m);
  static morvane::Animation::BindingMap FromJson(const nlohmann::json& j);
};

}  // namespace engine

namespace morvane::Animation {
// Registers every animation and skinning type once (again after a registry reset).
void RegisterAnimationTypes();
}  // namespace morvane::Animation
