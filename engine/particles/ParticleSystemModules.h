/*
 * Holds the settings of a particle system as one plain record per module, with no methods and no
 * range checks, so whoever writes a value answers for it. Default member initialisers give each
 * record its starting state; many come from the pd constants and the others are literals here.
 * Integer constants are cast to the enums, so the enumerator numbers and those constants have to
 * agree. ParticleModules gathers one of each record, and ParticleSystem reads the main one to
 * drive its clock.
 */
#pragma once
// The modules of a particle system as plain records. Each starts as a freshly added component
// has it (values from ParticleSystemDefaults.h). Where an engine module offers one uniform value
// beside per-axis values, the uniform value is one of the axes (noted per field), as the
// restore of packed data relies on.
#include <cstdint>
#include <memory>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystemDefaults.h"
#include "engine/particles/ParticleValues.h"

namespace engine {

namespace pd = particle_defaults;

// The numbers are explicit because pd::simulationSpace, a plain integer 0, is cast to this type
// and has to land on Local. The velocity, limit velocity and force modules use the type too.
enum class ParticleSystemSimulationSpace : int32_t { Local = 0, World = 1, Custom = 2 };
// The default constant is 1, which casts to Local, so the starting mode is not the zero
// enumerator.
enum class ParticleSystemScalingMode : int32_t { Hierarchy = 0, Local = 1, Shape = 2 };
enum class ParticleSystemEmitterVelocityMode : int32_t { Transform = 0, Rigidbody = 1, Custom = 2 };
enum class ParticleSystemStopAction : int32_t { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleSystemCullingMode : int32_t { Automatic = 0, PauseAndCatchup = 1, Pause = 2, AlwaysSimulate = 3 };
enum class ParticleSystemRingBufferMode : int32_t { Disabled = 0, PauseUntilReplaced = 1, LoopUntilReplaced = 2 };

// Unlike the other modules this one has no enabled flag. ParticleSystem takes duration and loop
// from it for the clock, simulationSpeed and useUnscaledTime for each frame's step, and
// playOnAwake when it awakes.
struct MainModule {
  // Length of one cycle in seconds. At 0 or below, ParticleSystem::Advance neither wraps nor ends
  // the clock, so a system that does not loop would not stop by itself.
  float duration = pd::duration;
  bool loop = pd::loop;
  bool prewarm = pd::prewarm;
  MinMaxCurve startDelay = MinMaxCurve::Constant(pd::startDelay);
  MinMaxCurve startLifetime = MinMaxCurve::Constant(pd::startLifetime);
  MinMaxCurve startSpeed = MinMaxCurve::Constant(pd::startSpeed);
  // While this is off the size is the uniform one, which lives in startSizeX, so code that sets a
  // uniform size has to write X rather than Y or Z.
  bool startSize3D = false;
  MinMaxCurve startSizeX = MinMaxCurve::Constant(pd::startSize);  // also the uniform start size
  MinMaxCurve startSizeY = MinMaxCurve::Constant(pd::startSize);
  MinMaxCurve startSizeZ = MinMaxCurve::Constant(pd::startSize);
  bool startRotation3D = false;
  MinMaxCurve startRotationX = MinMaxCurve::Constant(pd::startRotation);
  MinMaxCurve startRotationY = MinMaxCurve::Constant(pd::startRotation);
  // The uniform value is on Z here but on X for the start size, so the two cannot share one axis
  // rule.
  MinMaxCurve startRotationZ = MinMaxCurve::Constant(pd::startRotation);  // also the uniform rotation
  float flipRotation = pd::flipRotation;
  MinMaxGradient startColor = MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f));
  MinMaxCurve gravityModifier = MinMaxCurve::Constant(pd::gravityModifier);
  ParticleSystemSimulationSpace simulationSpace = static_cast<ParticleSystemSimulationSpace>(pd::simulationSpace);
  // Factor on the frame's step in ParticleSystem::Update: at 2, a step of 0.02 seconds moves the
  // clock by 0.04. At 0 or below, Advance ignores the step and the clock stands still. Simulate
  // does not apply this factor.
  float simulationSpeed = pd::simulationSpeed;
  bool useUnscaledTime = pd::useUnscaledTime;
  ParticleSystemScalingMode scalingMode = static_cast<ParticleSystemScalingMode>(pd::scalingMode);
  bool playOnAwake = pd::playOnAwake;
  int32_t maxParticles = pd::maxParticles;
  ParticleSystemEmitterVelocityMode emitterVelocityMode =
      static_cast<ParticleSystemEmitterVelocityMode>(pd::emitterVelocityMode);
  ParticleSystemStopAction stopAction = static_cast<ParticleSystemStopAction>(pd::stopAction);
  ParticleSystemCullingMode cullingMode = static_cast<ParticleSystemCullingMode>(pd::cullingMode);
  ParticleSystemRingBufferMode ringBufferMode = static_cast<ParticleSystemRingBufferMode>(pd::ringBufferMode);
  Vector2 ringBufferLoopRange{pd::ringBufferLoopMin, pd::ringBufferLoopMax};
};

struct EmissionModule {
  // Emission and shape start enabled; the other modules that have this flag start disabled.
  bool enabled = true;
  MinMaxCurve rateOverTime = MinMaxCurve::Constant(pd::rateOverTime);
  MinMaxCurve rateOverDistance = MinMaxCurve::Constant(pd::rateOverDistance);
  // The bursts are const and held by shared pointer, so the copy made by ParticleSystem::edit
  // still points at the same ones. To change them, build a new Bursts and assign it here.
  std::shared_ptr<const Bursts> bursts;  // none
};

// The numbers have gaps (1, 3 and 7 to 9 have no name), so a check of the bounds alone does not
// prove a value valid. The default constant 4 casts to Cone.
enum class ParticleSystemShapeType : int32_t { Sphere = 0, Hemisphere = 2, Cone = 4, Box = 5, Mesh = 6, Circle = 10 };
// Serves the radius, mesh spawn and arc settings of ShapeModule, each of which pairs a mode with
// its own spread, speed and speed multiplier.
enum class ParticleSystemShapeMultiModeValue : int32_t { Random = 0, Loop = 1, PingPong = 2, BurstSpread = 3 };
enum class ParticleSystemMeshShapeType : int32_t { Vertex = 0, Edge = 1, Triangle = 2 };
enum class ParticleSystemShapeTextureChannel : int32_t { Red = 0, Green = 1, Blue = 2, Alpha = 3 };

// The fields of the different shapes sit side by side, not in a union. Changing shapeType
// therefore leaves angle, donutRadius, boxThickness and the rest as they were, and switching back
// finds the earlier values.
struct ShapeModule {
  bool enabled = true;
  ParticleSystemShapeType shapeType = static_cast<ParticleSystemShapeType>(pd::shapeType);
  float randomDirectionAmount = 0.0f;
  float sphericalDirectionAmount = 0.0f;
  float randomPositionAmount = 0.0f;
  bool alignToDirection = false;
  float radius = pd::shapeRadius;
  ParticleSystemShapeMultiModeValue radiusMode = ParticleSystemShapeMultiModeValue::Random;
  float radiusSpread = 0.0f;
  MinMaxCurve radiusSpeed = MinMaxCurve::Constant(0.0f);
  // Stored apart from the curve, as are the other multipliers in these records: setting one does
  // not alter the other. The starting value of 1 is the neutral factor.
  float radiusSpeedMultiplier = 1.0f;
  float radiusThickness = pd::shapeRadiusThickness;
  float angle = pd::shapeAngle;
  float length = pd::shapeLength;
  Vector3 boxThickness{0.0f, 0.0f, 0.0f};
  ParticleSystemMeshShapeType meshShapeType = ParticleSystemMeshShapeType::Vertex;
  bool useMeshMaterialIndex = false;
  int32_t meshMaterialIndex = 0;
  bool useMeshColors = true;
  float normalOffset = 0.0f;
  ParticleSystemShapeMultiModeValue meshSpawnMode = ParticleSystemShapeMultiModeValue::Random;
  float meshSpawnSpread = 0.0f;
  MinMaxCurve meshSpawnSpeed = MinMaxCurve::Constant(0.0f);
  float meshSpawnSpeedMultiplier = 1.0f;
  float arc = pd::shapeArc;
  ParticleSystemShapeMultiModeValue arcMode = ParticleSystemShapeMultiModeValue::Random;
  float arcSpread = 0.0f;
  MinMaxCurve arcSpeed = MinMaxCurve::Constant(0.0f);
  float arcSpeedMultiplier = 1.0f;
  float donutRadius = pd::shapeDonutRadius;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 rotation{0.0f, 0.0f, 0.0f};
  Vector3 scale{pd::shapeScale, pd::shapeScale, pd::shapeScale};
  // Starts at Alpha, which is 3, and not at the zero enumerator Red. Reset the module by assigning
  // a fresh ShapeModule, since filling it with zeros would give another state.
  ParticleSystemShapeTextureChannel textureClipChannel = ParticleSystemShapeTextureChannel::Alpha;
};

// The linear, orbital, offset and radial curves have no initialiser here and start as
// MinMaxCurve's default constructor leaves them. Only speedModifier is set, to 1, the factor that
// leaves a speed unchanged.
struct VelocityOverLifetimeModule {
  bool enabled = false;
  ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
  MinMaxCurve x, y, z;
  float xMultiplier = 1.0f, yMultiplier = 1.0f, zMultiplier = 1.0f;
  MinMaxCurve orbitalX, orbitalY, orbitalZ;
  float orbitalXMultiplier = 1.0f, orbitalYMultiplier = 1.0f, orbitalZMultiplier = 1.0f;
  MinMaxCurve orbitalOffsetX, orbitalOffsetY, orbitalOffsetZ;
  float orbitalOffsetXMultiplier = 1.0f, orbitalOffsetYMultiplier = 1.0f, orbitalOffsetZMultiplier = 1.0f;
  MinMaxCurve radial;
  float radialMultiplier = 1.0f;
  MinMaxCurve speedModifier = MinMaxCurve::Constant(1.0f);
  float speedModifierMultiplier = 1.0f;
};

struct LimitVelocityOverLifetimeModule {
  bool enabled = false;
  ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
  bool multiplyDragByParticleSize = true;
  bool multiplyDragByParticleVelocity = true;
  // Chooses between one limit per axis and the uniform limit kept in limitX. Code that turns it on
  // should fill limitY and limitZ as well, or they stay at 1.
  bool separateAxes = false;
  MinMaxCurve limitX = MinMaxCurve::Constant(1.0f);  // also the uniform limit
  MinMaxCurve limitY = MinMaxCurve::Constant(1.0f);
  MinMaxCurve limitZ = MinMaxCurve::Constant(1.0f);
  float limitXMultiplier = 1.0f, limitYMultiplier = 1.0f, limitZMultiplier = 1.0f;
  float dampen = 0.0f;
  MinMaxCurve drag = MinMaxCurve::Constant(0.0f);
  float dragMultiplier = 1.0f;
};

enum class ParticleSystemInheritVelocityMode : int32_t { Initial = 0, Current = 1 };

struct InheritVelocityModule {
  bool enabled = false;
  ParticleSystemInheritVelocityMode mode = ParticleSystemInheritVelocityMode::Initial;
  // The curve starts at 0 and its multiplier at 1, a product of 0, so raising the multiplier alone
  // has no effect until the curve is set.
  MinMaxCurve curve = MinMaxCurve::Constant(0.0f);
  float curveMultiplier = 1.0f;
};

struct LifetimeByEmitterSpeedModule {
  bool enabled = false;
  // Starts at 1, not 0 as in InheritVelocityModule: this curve is a factor, and 1 leaves the
  // lifetime as it is.
  MinMaxCurve curve = MinMaxCurve::Constant(1.0f);
  float curveMultiplier = 1.0f;
  // The low speed is in x and the high speed in y; nothing here sorts or checks the pair.
  Vector2 range{0.0f, 1.0f};
};

struct ForceOverLifetimeModule {
  bool enabled = false;
  MinMaxCurve x, y, z;
  float xMultiplier = 1.0f, yMultiplier = 1.0f, zMultiplier = 1.0f;
  ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
  bool randomized = false;
};

struct ColorOverLifetimeModule {
  bool enabled = false;
  // Opaque white, with all four channels at 1, is the neutral tint: a colour multiplied by it does
  // not change.
  MinMaxGradient color = MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f));
};

struct ColorBySpeedModule {
  bool enabled = false;
  MinMaxGradient color = MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f));
  Vector2 range{0.0f, 1.0f};
};

// Also the base of SizeBySpeedModule, so a field added or a default changed here reaches that
// module too.
struct SizeOverLifetimeModule {
  bool enabled = false;
  bool separateAxes = false;
  MinMaxCurve x = MinMaxCurve::Constant(1.0f);  // also the uniform size
  MinMaxCurve y = MinMaxCurve::Constant(1.0f);
  MinMaxCurve z = MinMaxCurve::Constant(1.0f);
  float xMultiplier = 1.0f, yMultiplier = 1.0f, zMultiplier = 1.0f;
};

// Reuses the fields of the base and adds the speed range. Copy it by its own type: assigning it to
// a SizeOverLifetimeModule drops the range.
struct SizeBySpeedModule : SizeOverLifetimeModule {
  Vector2 range{0.0f, 1.0f};
};

struct RotationOverLifetimeModule {
  bool enabled = false;
  bool separateAxes = false;
  MinMaxCurve x, y;
  // The only axis given a value here, so x and y start as MinMaxCurve's default constructor leaves
  // them. RotationBySpeedModule inherits this start.
  MinMaxCurve z = MinMaxCurve::Constant(0.7853982f);  // also the uniform angular velocity
  float xMultiplier = 1.0f, yMultiplier = 1.0f, zMultiplier = 1.0f;
};

// As with the size modules, a copy made through the base type loses the range.
struct RotationBySpeedModule : RotationOverLifetimeModule {
  Vector2 range{0.0f, 1.0f};
};

enum class ParticleSystemGameObjectFilter : int32_t { LayerMask = 0, List = 1, LayerMaskAndList = 2 };

struct ExternalForcesModule {
  bool enabled = false;
  ParticleSystemGameObjectFilter influenceFilter = ParticleSystemGameObjectFilter::LayerMask;
  float multiplier = 1.0f;
  MinMaxCurve multiplierCurve = MinMaxCurve::Constant(1.0f);
  // A bit mask: -1 has all 32 bits set. To leave out layer 3, for example, clear its bit with
  // influenceMask & ~(1 << 3).
  int32_t influenceMask = -1;  // every layer
};

// pd::noiseQuality is 2 and has to stay the number of High, or the starting quality changes
// without a compile error.
enum class ParticleSystemNoiseQuality : int32_t { Low = 0, Medium = 1, High = 2 };

struct NoiseModule {
  bool enabled = false;
  bool separateAxes = false;
  MinMaxCurve strengthX = MinMaxCurve::Constant(pd::noiseStrength);  // also the uniform strength
  MinMaxCurve strengthY = MinMaxCurve::Constant(pd::noiseStrength);
  MinMaxCurve strengthZ = MinMaxCurve::Constant(pd::noiseStrength);
  float strengthXMultiplier = 1.0f, strengthYMultiplier = 1.0f, strengthZMultiplier = 1.0f;
  float frequency = pd::noiseFrequency;
  bool damping = true;
  int32_t octaveCount = pd::noiseOctaves;
  float octaveMultiplier = pd::noiseOctaveMultiplier;
  float octaveScale = pd::noiseOctaveScale;
  ParticleSystemNoiseQuality quality = static_cast<ParticleSystemNoiseQuality>(pd::noiseQuality);
  MinMaxCurve scrollSpeed = MinMaxCurve::Constant(0.0f);
  float scrollSpeedMultiplier = 1.0f;
  bool remapEnabled = false;
  MinMaxCurve remapX, remapY, remapZ;  // remapX is also the uniform remap
  float remapXMultiplier = 1.0f, remapYMultiplier = 1.0f, remapZMultiplier = 1.0f;
  // With this at 1 and the next two at 0, the noise starts out acting on position in full and on
  // rotation and size not at all.
  MinMaxCurve positionAmount = MinMaxCurve::Constant(1.0f);
  MinMaxCurve rotationAmount = MinMaxCurve::Constant(0.0f);
  MinMaxCurve sizeAmount = MinMaxCurve::Constant(0.0f);
};

enum class ParticleSystemCollisionType : int32_t { Planes = 0, World = 1 };
enum class ParticleSystemCollisionMode : int32_t { Collision3D = 0, Collision2D = 1 };
// Numbered the opposite way to ParticleSystemNoiseQuality: High is 0 here and 2 there, so the
// integers of the two must not be exchanged or compared.
enum class ParticleSystemCollisionQuality : int32_t { High = 0, Medium = 1, Low = 2 };

struct CollisionModule {
  bool enabled = false;
  ParticleSystemCollisionType type = ParticleSystemCollisionType::Planes;
  ParticleSystemCollisionMode mode = ParticleSystemCollisionMode::Collision3D;
  ParticleSystemCollisionQuality quality = ParticleSystemCollisionQuality::High;
  // The starting values take nothing away in a collision: dampen 0, bounce 1 and lifetimeLoss 0.
  MinMaxCurve dampen = MinMaxCurve::Constant(0.0f);
  float dampenMultiplier = 1.0f;
  MinMaxCurve bounce = MinMaxCurve::Constant(1.0f);
  float bounceMultiplier = 1.0f;
  MinMaxCurve lifetimeLoss = MinMaxCurve::Constant(0.0f);
  float lifetimeLossMultiplier = 1.0f;
  float minKillSpeed = 0.0f;
  float maxKillSpeed = pd::collisionMaxKillSpeed;
  // A bit mask like ExternalForcesModule::influenceMask, starting with every bit set.
  int32_t collidesWith = -1;
  bool enableDynamicColliders = true;
  int32_t maxCollisionShapes = pd::collisionMaxShapes;
  float voxelSize = pd::collisionVoxelSize;
  float radiusScale = pd::collisionRadiusScale;
  bool sendCollisionMessages = false;
  float colliderForce = 0.0f;
  bool multiplyColliderForceByCollisionAngle = true;
  bool multiplyColliderForceByParticleSpeed = false;
  bool multiplyColliderForceByParticleSize = false;
};

enum class ParticleSystemAnimationMode : int32_t { Grid = 0, Sprites = 1 };
enum class ParticleSystemAnimationTimeMode : int32_t { Lifetime = 0, Speed = 1, FPS = 2 };
enum class ParticleSystemAnimationType : int32_t { WholeSheet = 0, SingleRow = 1 };
enum class ParticleSystemAnimationRowMode : int32_t { Custom = 0, Random = 1, MeshIndex = 2 };

struct TextureSheetAnimationModule {
  bool enabled = false;
  ParticleSystemAnimationMode mode = ParticleSystemAnimationMode::Grid;
  ParticleSystemAnimationTimeMode timeMode = ParticleSystemAnimationTimeMode::Lifetime;
  float fps = pd::sheetFps;
  // One tile each way makes the whole texture a single frame; 4 by 2 tiles would give 4 * 2 = 8
  // frames.
  int32_t numTilesX = pd::sheetTiles;
  int32_t numTilesY = pd::sheetTiles;
  ParticleSystemAnimationType animation = ParticleSystemAnimationType::WholeSheet;
  ParticleSystemAnimationRowMode rowMode = ParticleSystemAnimationRowMode::Random;
  MinMaxCurve frameOverTime = MinMaxCurve::Constant(0.0f);
  float frameOverTimeMultiplier = 1.0f;
  MinMaxCurve startFrame = MinMaxCurve::Constant(0.0f);
  float startFrameMultiplier = 1.0f;
  int32_t cycleCount = pd::sheetCycles;
  int32_t rowIndex = 0;
  int32_t uvChannelMask = pd::sheetUvChannelMask;
  Vector2 speedRange{0.0f, 1.0f};
};

struct LightsModule {
  bool enabled = false;
  // Starts at 0, so enabling the module gives no particle a light until this is raised.
  // TrailModule::ratio starts at 1 instead.
  float ratio = pd::lightsRatio;
  bool useRandomDistribution = true;
  bool useParticleColor = true;
  bool sizeAffectsRange = true;
  bool alphaAffectsIntensity = true;
  MinMaxCurve range = MinMaxCurve::Constant(1.0f);
  float rangeMultiplier = 1.0f;
  MinMaxCurve intensity = MinMaxCurve::Constant(1.0f);
  float intensityMultiplier = 1.0f;
  int32_t maxLights = pd::lightsMaxLights;
};

enum class ParticleSystemTrailMode : int32_t { PerParticle = 0, Ribbon = 1 };
enum class ParticleSystemTrailTextureMode : int32_t { Stretch = 0, Tile = 1, DistributePerSegment = 2, RepeatPerSegment = 3 };

struct TrailModule {
  bool enabled = false;
  ParticleSystemTrailMode mode = ParticleSystemTrailMode::PerParticle;
  float ratio = pd::trailRatio;
  MinMaxCurve lifetime = MinMaxCurve::Constant(pd::trailLifetime);
  float lifetimeMultiplier = 1.0f;
  float minVertexDistance = pd::trailMinVertexDistance;
  ParticleSystemTrailTextureMode textureMode = ParticleSystemTrailTextureMode::Stretch;
  bool worldSpace = false;
  bool dieWithParticles = true;
  bool sizeAffectsWidth = true;
  bool sizeAffectsLifetime = false;
  bool inheritParticleColor = true;
  MinMaxGradient colorOverLifetime = MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f));
  MinMaxCurve widthOverTrail = MinMaxCurve::Constant(1.0f);
  float widthOverTrailMultiplier = 1.0f;
  MinMaxGradient colorOverTrail = MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f));
  bool generateLightingData = false;
  int32_t ribbonCount = pd::trailRibbonCount;
  // A literal of its own: pd::shadowBias is 0 and listed among the renderer's values, so using it
  // here would change the trail's start from 0.5.
  float shadowBias = 0.5f;
  bool splitSubEmitterRibbons = false;
  bool attachRibbonsToTransform = false;
};

enum class ParticleSystemCustomDataMode : int32_t { Disabled = 0, Vector = 1, Color = 2 };

// Two independent streams. The first index means the same stream in all three arrays: mode[i]
// tells whether vector[i] or color[i] applies, and both stay stored whichever is chosen.
struct CustomDataModule {
  bool enabled = false;
  ParticleSystemCustomDataMode mode[2] = {ParticleSystemCustomDataMode::Disabled,
                                          ParticleSystemCustomDataMode::Disabled};
  // The second index is the component, 0 to 3, which makes 2 * 4 = 8 curves.
  MinMaxCurve vector[2][4];
  // Both entries are written out because an initialiser with one value would leave color[1]
  // default constructed and not set to opaque white.
  MinMaxGradient color[2] = {MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f)),
                             MinMaxGradient::Of(Color(1.0f, 1.0f, 1.0f, 1.0f))};
};

}  // namespace engine
