#pragma once
// What a freshly added particle system and its renderer hold, each value stated once. The
// modules take their initial values from here; the particle data packer writes its flags
// against these values and the restore leaves every unflagged option at them.
#include <cstdint>

namespace engine::particle_defaults {

// Main module.
inline constexpr float duration = 5.0f;
inline constexpr bool loop = true;
inline constexpr bool prewarm = false;
inline constexpr float startDelay = 0.0f;
inline constexpr float startLifetime = 5.0f;
inline constexpr float startSpeed = 5.0f;
inline constexpr float startSize = 1.0f;
inline constexpr float startRotation = 0.0f;
inline constexpr float flipRotation = 0.0f;
inline constexpr float gravityModifier = 0.0f;
inline constexpr float simulationSpeed = 1.0f;
inline constexpr int32_t maxParticles = 1000;
inline constexpr bool playOnAwake = true;
inline constexpr bool useUnscaledTime = false;
inline constexpr int32_t simulationSpace = 0;      // local
inline constexpr int32_t scalingMode = 1;          // local
inline constexpr int32_t emitterVelocityMode = 1;  // rigid body
inline constexpr int32_t stopAction = 0;           // none
inline constexpr int32_t cullingMode = 0;          // automatic
inline constexpr int32_t ringBufferMode = 0;       // disabled
inline constexpr float ringBufferLoopMin = 0.0f;
inline constexpr float ringBufferLoopMax = 1.0f;

// Emission.
inline constexpr float rateOverTime = 10.0f;
inline constexpr float rateOverDistance = 0.0f;

// Shape.
inline constexpr int32_t shapeType = 4;  // cone
inline constexpr float shapeAngle = 25.0f;
inline constexpr float shapeRadius = 1.0f;
inline constexpr float shapeRadiusThickness = 1.0f;
inline constexpr float shapeArc = 360.0f;
inline constexpr float shapeLength = 5.0f;
inline constexpr float shapeDonutRadius = 0.2f;
inline constexpr float shapeScale = 1.0f;

// Noise, collision, lights, trails, texture sheet.
inline constexpr float noiseStrength = 1.0f;
inline constexpr float noiseFrequency = 0.5f;
inline constexpr int32_t noiseOctaves = 1;
inline constexpr float noiseOctaveMultiplier = 0.5f;
inline constexpr float noiseOctaveScale = 2.0f;
inline constexpr int32_t noiseQuality = 2;  // high
inline constexpr float collisionRadiusScale = 1.0f;
inline constexpr float collisionVoxelSize = 0.5f;
inline constexpr int32_t collisionMaxShapes = 256;
inline constexpr float collisionMaxKillSpeed = 10000.0f;
inline constexpr float lightsRatio = 0.0f;
inline constexpr int32_t lightsMaxLights = 20;
inline constexpr float trailMinVertexDistance = 0.2f;
inline constexpr float trailLifetime = 1.0f;
inline constexpr float trailRatio = 1.0f;
inline constexpr int32_t trailRibbonCount = 1;
inline constexpr int32_t sheetTiles = 1;
inline constexpr int32_t sheetCycles = 1;
inline constexpr int32_t sheetUvChannelMask = -1;  // every channel
inline constexpr float sheetFps = 30.0f;

// Renderer.
inline constexpr int32_t renderMode = 0;      // billboard
inline constexpr int32_t renderAlignment = 0;  // view
inline constexpr int32_t sortMode = 0;         // none
inline constexpr int32_t maskInteraction = 0;  // none
inline constexpr int32_t meshDistribution = 0;  // uniform random
inline constexpr float lengthScale = 2.0f;
inline constexpr float velocityScale = 0.0f;
inline constexpr float cameraVelocityScale = 0.0f;
inline constexpr float normalDirection = 1.0f;
inline constexpr float shadowBias = 0.0f;
inline constexpr float sortingFudge = 0.0f;
inline constexpr float minParticleSize = 0.0f;
inline constexpr float maxParticleSize = 0.5f;
inline constexpr bool enableGPUInstancing = true;
inline constexpr bool allowRoll = true;
inline constexpr bool freeformStretching = false;
inline constexpr bool rotateWithStretchDirection = true;

}  // namespace engine::particle_defaults
