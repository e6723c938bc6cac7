#pragma once
// Volume components in bundles and in the type registry. A component type registers each
// parameter as a field, in declaration order, whose value travels as
// {"overrideState": bool, "value": v} (either key may be left out: that part stays as it is;
// clamped floats and ints are clamped). A profile's "components" is a list of
// {"$type": registered component name, "active": bool, <parameter>: ...} entries:
//
//   VolumeComponentBuilder<Fog>("Fog").Parameter("density", &Fog::density).Parameter("color", &Fog::color);
//
// (registered when the builder goes out of scope). Entries of an unregistered or non-component
// type are skipped with a warning; the rest of the list loads.
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/Texture3D.h"
#include "engine/particles/AnimationCurveCodec.h"
#include "engine/srp/VolumeComponent.h"

namespace engine {

// The declared type name of a parameter field.
template <class P>
struct VolumeParameterName;
template <> struct VolumeParameterName<BoolParameter> { static std::string Name() { return "BoolParameter"; } };
template <> struct VolumeParameterName<IntParameter> { static std::string Name() { return "IntParameter"; } };
template <> struct VolumeParameterName<FloatParameter> { static std::string Name() { return "FloatParameter"; } };
template <> struct VolumeParameterName<ClampedFloatParameter> {
  static std::string Name() { return "ClampedFloatParameter"; }
};
template <> struct VolumeParameterName<MinFloatParameter> { static std::string Name() { return "MinFloatParameter"; } };
template <> struct VolumeParameterName<ColorParameter> { static std::string Name() { return "ColorParameter"; } };
template <> struct VolumeParameterName<Vector2Parameter> { static std::string Name() { return "Vector2Parameter"; } };
template <> struct VolumeParameterName<Vector3Parameter> { static std::string Name() { return "Vector3Parameter"; } };
template <> struct VolumeParameterName<Vector4Parameter> { static std::string Name() { return "Vector4Parameter"; } };
template <> struct VolumeParameterName<TextureParameter> { static std::string Name() { return "TextureParameter"; } };
template <> struct VolumeParameterName<ClampedIntParameter> {
  static std::string Name() { return "ClampedIntParameter"; }
};
template <> struct VolumeParameterName<Texture3DParameter> {
  static std::string Name() { return "Texture3DParameter"; }
};
template <> struct VolumeParameterName<MaterialReferenceParameter> {
  static std::string Name() { return "MaterialReferenceParameter"; }
};
template <> struct VolumeParameterName<AnimationCurveParameter> {
  static std::string Name() { return "AnimationCurveParameter"; }
};

// {"overrideState", "value"} of a parameter, and back. FromJson decodes everything before it
// changes anything, so a bad value leaves the parameter as it was (and throws).
template <class P>
nlohmann::json VolumeParameterToJson(const P& p) {
  using V = decltype(p.value);
  return nlohmann::json{{"overrideState", p.overrideState}, {"value", FieldCodec<V>::ToJson(p.value)}};
}
template <class P>
void VolumeParameterFromJson(P& p, const nlohmann::json& j) {
  using V = decltype(p.value);
  if (!j.is_object()) throw JsonValueError(std::string("expected a volume parameter, got ") + j.type_name());
  const bool hasValue = j.contains("value");
  const bool hasState = j.contains("overrideState");
  V value = hasValue ? FieldCodec<V>::FromJson(j["value"]) : p.value;
  const bool state = hasState ? FieldCodec<bool>::FromJson(j["overrideState"]) : p.overrideState;
  if constexpr (std::is_base_of_v<ClampedFloatParameter, P>) value = p.Clamp(value);
  if constexpr (std::is_base_of_v<ClampedIntParameter, P>) value = p.Clamp(value);
  p.value = std::move(value);
  p.overrideState = state;
}

// Registers the base type "VolumeComponent" and "VolumeProfile" (a bundle asset); called by
// RegisterSrpTypes.
void RegisterVolumeTypes();

template <class T>
class VolumeComponentBuilder {
 public:
  explicit VolumeComponentBuilder(std::string name) : builder_(std::move(name), "VolumeComponent") {
    static_assert(std::is_base_of_v<VolumeComponent, T>);
    builder_.DefaultFactory();
  }
  template <class P>
  VolumeComponentBuilder& Parameter(std::string name, P T::*member) {
    builder_.Property(
        std::move(name), VolumeParameterName<P>::Name(),
        [member](const T& c) { return VolumeParameterToJson(c.*member); },
        [member](T& c, const nlohmann::json& j) { VolumeParameterFromJson(c.*member, j); });
    return *this;
  }
  const TypeInfo* Register() { return builder_.Register(); }

 private:
  TypeBuilder<T, VolumeComponent> builder_;
};

}  // namespace engine
