#include "world/MaterialBatchRender.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "world/FrustumCut.h"

namespace ZRender {

std::vector<StaticEntityData2> MaterialBatchRender::ReadEntities(std::span<const uint8_t> blob) {
  const std::size_t n = blob.size() / StaticEntityData2::Size;
  std::vector<StaticEntityData2> out(n);
  if (n) std::memcpy(out.data(), blob.data(), n * StaticEntityData2::Size);
  return out;
}

void MaterialBatchRender::Awake() {
  JobsA.entitys = ReadEntities(EntityData);
  const auto count = static_cast<std::size_t>(std::max(bufferCount, 0));
  buffer.assign(count, engine::Matrix4x4{});
  JobsA.len = static_cast<int32_t>(JobsA.entitys.size());
  JobsA.bufferCount = bufferCount;
  JobsA.buf.assign(count, engine::Matrix4x4{});
  JobsA.shadowBuf.assign(count, engine::Matrix4x4{});
  JobsA.types.assign(256, 0);
  JobsA.counts.assign(256, 0);
  JobsA.shadowCounts.assign(256, 0);
  // The job's area list holds the largest area. The table opens with its number of areas, then
  // an offset and a count per area, then the index lists.
  std::size_t largest = 0;
  if (!areaData.empty()) {
    for (std::size_t i = 0, at = 2; i < areaData[0] && at < areaData.size(); ++i, at += 2)
      largest = std::max<std::size_t>(largest, areaData[at]);
  }
  JobsA.area.assign(largest, 0);
  AnalyseVariants();
  Register();
  SelectArea(0);
  OK = static_cast<bool>(material);
}

void MaterialBatchRender::SelectArea(int32_t index) {
  curIndex = index;
  if (areaData.empty()) return;
  const int64_t countAt = 2 * static_cast<int64_t>(index) + 2;
  const int64_t offsetAt = countAt - 1;
  if (index < 0 || countAt >= static_cast<int64_t>(areaData.size())) {
    if (!areaWarned_) engine::Log::Warning("material batch: area " + std::to_string(index) + " is not in the area table");
    areaWarned_ = true;
    return;
  }
  const std::size_t count = areaData[static_cast<std::size_t>(countAt)];
  const std::size_t offset = areaData[static_cast<std::size_t>(offsetAt)];
  if (count == 0) return;
  if (offset + count > areaData.size()) {
    if (!areaWarned_) engine::Log::Warning("material batch: area " + std::to_string(index) + " runs past the area table");
    areaWarned_ = true;
    return;
  }
  if (JobsA.area.size() < count) JobsA.area.resize(count);
  for (std::size_t i = 0; i < count; ++i) JobsA.area[i] = areaData[offset + i];
}

void MaterialBatchRender::AnalyseVariants() {}

void MaterialBatchRender::Cull() {
  if (!OK) return;
  if (preIndex != curIndex) SelectArea(preIndex);
  const auto view = FrustumCut::Published();
  JobsA.maxDistance = LookDistance * LookDistance;
  JobsA.cameraPos = view.cameraPos;
  JobsA.useArea = UseTileMap;
  JobsA.useShadow = CastShadow && CustomRender::UseShadow;
  JobsA.shadowDistance = CustomRender::ShadowDistanceSqrt;
  JobsA.ForWard = view.forward;
  JobsA.size = aabbSize;
  JobsA.Fov = view.fov;
  JobsA.instanceTypesCount = JobsA.instanceCount = JobsA.shadowTypesCount = JobsA.shadowsCount = 0;
  if (JobsA.size < 0.0f) JobsA.size = -JobsA.size;
}

}  // namespace ZRender
