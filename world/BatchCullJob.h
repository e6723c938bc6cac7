/*
 * Carries a cull's lists, camera values and limits as plain public data, with an Execute that
 * touches only four counts and `size`.
 */
#pragma once
// The material batch renderer's cull inputs and outputs. The cull itself only resets its counters.
#include <cstdint>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/StaticEntityData2.h"

struct BatchCullJob {
  std::vector<StaticEntityData2> entitys;
  std::vector<engine::Matrix4x4> buf;
  std::vector<int32_t> area;
  std::vector<uint16_t> types;
  std::vector<int32_t> counts;
  std::vector<float> distances;
  std::vector<engine::Vector4> cullingPlanes;
  std::vector<engine::Matrix4x4> shadowBuf;
  std::vector<int32_t> shadowCounts;
  engine::Vector3 cameraPos{};
  engine::Vector3 ForWard{};
  int32_t len = 0;
  int32_t bufferCount = 0;
  bool useArea = false;
  bool useShadow = false;
  int32_t instanceTypesCount = 0;
  int32_t instanceCount = 0;
  float maxDistance = 0.0f;
  int32_t shadowTypesCount = 0;
  int32_t shadowsCount = 0;
  float shadowDistance = 0.0f;
  float Fov = 0.0f;
  float size = 0.0f;

  void Execute() { CullObject(); }
  // The lists, `len` and `bufferCount` stay as they were, so results from earlier use are not
  // cleared here. Running it twice gives the same state as once.
  void CullObject() {
    instanceTypesCount = 0;
    instanceCount = 0;
    shadowTypesCount = 0;
    shadowsCount = 0;
    // Makes the size non-negative: -3 becomes 3.
    if (size < 0.0f) size = -size;
  }
};
