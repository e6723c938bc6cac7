#pragma once
// The value types the particle modules take: curves of key frames, colour gradients, values
// that are a constant, a curve or a random pick between two of either, bursts and the
// vertex-stream codes. Curves, key arrays, burst arrays and stream lists are held by shared
// pointer: one object handed to many systems stays one object, so sharing can be checked.
// Enumerations are plain numbered types; a value outside the named ones is kept as it came.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

enum class WeightedMode : int32_t { None = 0, In = 1, Out = 2, Both = 3 };

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  float inWeight = 0.0f;
  float outWeight = 0.0f;
  WeightedMode weightedMode = WeightedMode::None;
  int32_t tangentMode = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  void AddKey(const Keyframe& key) { keys_.push_back(key); }
  // Piecewise linear between keys, clamped at both ends; 0 for a curve without keys.
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
};

struct GradientColorKey {
  Color color;
  float time = 0.0f;
};

struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
};

enum class GradientMode : int32_t { Blend = 0, Fixed = 1 };

using ColorKeys = std::vector<GradientColorKey>;
using AlphaKeys = std::vector<GradientAlphaKey>;

// The keys of a new gradient (white, opaque, from 0 to 1); one shared, immutable pair of arrays.
const std::shared_ptr<const ColorKeys>& DefaultColorKeys();
const std::shared_ptr<const AlphaKeys>& DefaultAlphaKeys();

// A new gradient is white and opaque from 0 to 1 and blends.
struct Gradient {
  GradientMode mode = GradientMode::Blend;
  std::shared_ptr<const ColorKeys> colorKeys = DefaultColorKeys();
  std::shared_ptr<const AlphaKeys> alphaKeys = DefaultAlphaKeys();
};

enum class ParticleSystemCurveMode : int32_t { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

// The curves of a curve value: the upper one alone (curve mode) or both (two-curve mode). One
// immutable pair is made per combination and shared by every value that takes it, so a value
// holds one pointer instead of two: a system has about 75 of these values, and a restore touches
// fewer cache lines the smaller they are.
struct CurvePair {
  std::shared_ptr<const AnimationCurve> min;
  std::shared_ptr<const AnimationCurve> max;
};

// Everything zero unless set: a constant 0 with multiplier 0 and no curves.
struct MinMaxCurve {
  ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
  float constantMin = 0.0f;
  float constantMax = 0.0f;  // the constant of the constant mode
  float curveMultiplier = 0.0f;
  std::shared_ptr<const CurvePair> curves;  // none for the constant modes

  static MinMaxCurve Constant(float value) {
    MinMaxCurve c;
    c.constantMax = value;
    return c;
  }
  float constant() const { return constantMax; }
  const std::shared_ptr<const AnimationCurve>& curveMin() const { return curves ? curves->min : NoCurve(); }
  const std::shared_ptr<const AnimationCurve>& curveMax() const { return curves ? curves->max : NoCurve(); }
  // The curve of the curve mode.
  const std::shared_ptr<const AnimationCurve>& curve() const { return curveMax(); }

 private:
  static const std::shared_ptr<const AnimationCurve>& NoCurve() {
    static const std::shared_ptr<const AnimationCurve> none;
    return none;
  }
};

enum class ParticleSystemGradientMode : int32_t { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3, RandomColor = 4 };

struct MinMaxGradient {
  ParticleSystemGradientMode mode = ParticleSystemGradientMode::Color;
  engine::Color colorMin;
  engine::Color colorMax;  // the colour of the colour mode
  std::shared_ptr<const Gradient> gradientMin;
  std::shared_ptr<const Gradient> gradientMax;  // the gradient of the gradient mode

  static MinMaxGradient Of(const engine::Color& c) {
    MinMaxGradient g;
    g.colorMax = c;
    return g;
  }
  const engine::Color& color() const { return colorMax; }
  const std::shared_ptr<const Gradient>& gradient() const { return gradientMax; }
};

struct Burst {
  float time = 0.0f;
  MinMaxCurve count;
  int32_t cycleCount = 0;
  float repeatInterval = 0.0f;
  float probability = 0.0f;
};

using Bursts = std::vector<Burst>;

// The vertex-stream codes; the numbers are part of the packed particle data.
enum class ParticleSystemVertexStream : int32_t {
  Position = 0, Normal, Tangent, Color, UV, UV2, UV3, UV4, AnimBlend, AnimFrame,
  Center = 10, VertexID, SizeX, SizeXY, SizeXYZ, Rotation, Rotation3D, RotationSpeed, RotationSpeed3D, Velocity,
  Speed = 20, AgePercent, InvStartLifetime, StableRandomX, StableRandomXY, StableRandomXYZ, StableRandomXYZW,
  VaryingRandomX, VaryingRandomXY, VaryingRandomXYZ,
  VaryingRandomXYZW = 30, Custom1X, Custom1XY, Custom1XYZ, Custom1XYZW, Custom2X, Custom2XY, Custom2XYZ, Custom2XYZW,
  NoiseSumX,
  NoiseSumXY = 40, NoiseSumXYZ, NoiseImpulseX, NoiseImpulseXY, NoiseImpulseXYZ, MeshIndex = 45,
};
inline constexpr int kVertexStreamCount = 46;

using VertexStreams = std::vector<ParticleSystemVertexStream>;

}  // namespace engine
