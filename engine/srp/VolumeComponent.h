#pragma once
// Volume components: sets of parameters that volumes override and the per-camera stack blends.
// A component type derives from VolumeComponentOf<T> and lists its parameters once:
//
//   class Fog : public VolumeComponentOf<Fog> {
//    public:
//     FloatParameter density{0.1f};
//     ColorParameter color{Color{1, 1, 1, 1}};
//     Fog() { Parameters({&density, &color}); }
//   };
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <cmath>

#include "engine/core/Object.h"
#include "engine/graphics/Texture3D.h"
#include "engine/particles/ParticleValues.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class Texture;
class Material;

class VolumeParameter {
 public:
  virtual ~VolumeParameter() = default;
  bool overrideState = false;
  // This value moves towards `to` by t (0 keeps it, 1 takes `to`).
  virtual void InterpFrom(const VolumeParameter& to, float t) = 0;
  virtual void SetValueFrom(const VolumeParameter& other) = 0;
};

template <class T>
class VolumeParameterOf : public VolumeParameter {
 public:
  VolumeParameterOf() = default;
  explicit VolumeParameterOf(T v, bool overridden = false) : value(std::move(v)) { overrideState = overridden; }
  T value{};

  void Override(T v) {
    value = std::move(v);
    overrideState = true;
  }
  void InterpFrom(const VolumeParameter& to, float t) override {
    const auto& other = static_cast<const VolumeParameterOf&>(to);
    if constexpr (std::is_same_v<T, float>) {
      value = value + (other.value - value) * t;
    } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4>) {
      value = value + (other.value - value) * t;
    } else if constexpr (std::is_same_v<T, Color>) {
      value = Color{value.r + (other.value.r - value.r) * t, value.g + (other.value.g - value.g) * t,
                    value.b + (other.value.b - value.b) * t, value.a + (other.value.a - value.a) * t};
    } else {
      // Values that do not blend switch as soon as the volume has any weight.
      if (t > 0.0f) value = other.value;
    }
  }
  void SetValueFrom(const VolumeParameter& other) override { value = static_cast<const VolumeParameterOf&>(other).value; }
};

using FloatParameter = VolumeParameterOf<float>;
using IntParameter = VolumeParameterOf<int>;
using BoolParameter = VolumeParameterOf<bool>;
using ColorParameter = VolumeParameterOf<Color>;
using Vector2Parameter = VolumeParameterOf<Vector2>;
using Vector3Parameter = VolumeParameterOf<Vector3>;
using Vector4Parameter = VolumeParameterOf<Vector4>;
using TextureParameter = VolumeParameterOf<Handle<Texture>>;

// A float kept within [min, max] (or at least min): overrides and blends are clamped.
class ClampedFloatParameter : public FloatParameter {
 public:
  ClampedFloatParameter(float v, float minimum, float maximum, bool overridden = false)
      : FloatParameter(v, overridden), min(minimum), max(maximum) {}
  float min;
  float max;
  void Override(float v) { FloatParameter::Override(Clamp(v)); }
  void InterpFrom(const VolumeParameter& to, float t) override {
    FloatParameter::InterpFrom(to, t);
    value = Clamp(value);
  }
  void SetValueFrom(const VolumeParameter& other) override {
    FloatParameter::SetValueFrom(other);
    value = Clamp(value);
  }
  float Clamp(float v) const { return v < min ? min : (v > max ? max : v); }
};

class MinFloatParameter : public ClampedFloatParameter {
 public:
  MinFloatParameter(float v, float minimum, bool overridden = false)
      : ClampedFloatParameter(v, minimum, 3.402823466e+38f, overridden) {}
};

// An int kept within [min, max].
class ClampedIntParameter : public IntParameter {
 public:
  ClampedIntParameter(int v, int minimum, int maximum, bool overridden = false)
      : IntParameter(v, overridden), min(minimum), max(maximum) {}
  int min;
  int max;
  void Override(int v) { IntParameter::Override(Clamp(v)); }
  void InterpFrom(const VolumeParameter& to, float t) override {
    // Ints blend as floats and round to the nearest.
    const int other = static_cast<const IntParameter&>(to).value;
    value = Clamp(static_cast<int>(std::lround(value + (other - value) * t)));
  }
  void SetValueFrom(const VolumeParameter& other) override {
    IntParameter::SetValueFrom(other);
    value = Clamp(value);
  }
  int Clamp(int v) const { return v < min ? min : (v > max ? max : v); }
};

// References switch as soon as a volume with any weight overrides them.
using Texture3DParameter = VolumeParameterOf<Handle<Texture3D>>;
using MaterialReferenceParameter = VolumeParameterOf<Handle<Material>>;
// A curve object: the stack hands out the very object of the volume that wins, so users can
// tell a replaced curve from one whose keys were edited.
using AnimationCurveParameter = VolumeParameterOf<std::shared_ptr<AnimationCurve>>;

class VolumeComponent {
 public:
  virtual ~VolumeComponent() = default;
  bool active = true;
  const std::vector<VolumeParameter*>& parameters() const { return parameters_; }
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<VolumeComponent> MakeDefault() const = 0;

 protected:
  VolumeComponent() = default;
  VolumeComponent(const VolumeComponent&) = delete;
  VolumeComponent& operator=(const VolumeComponent&) = delete;
  void Parameters(std::initializer_list<VolumeParameter*> list) { parameters_.assign(list.begin(), list.end()); }

 private:
  std::vector<VolumeParameter*> parameters_;
};

template <class T>
class VolumeComponentOf : public VolumeComponent {
 public:
  std::type_index type() const override { return typeid(T); }
  std::unique_ptr<VolumeComponent> MakeDefault() const override { return std::make_unique<T>(); }
};

}  // namespace engine
