/*
 * Prepares instanced drawing of entity records grouped by mesh and material variant. Awake decodes
 * the records, sizes the job's arrays, works out how each variant differs from the base material,
 * registers the renderer and selects area 0. Cull then copies the camera and the settings into
 * JobsA. The two render methods take a job's grouped matrices and copy them, one group at a time,
 * through the shared member buffer into instanced draws.
 */
#include "world/MaterialBatchRender.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "world/FrustumCut.h"

namespace ZRender {

std::vector<StaticEntityData2> MaterialBatchRender::ReadEntities(std::span<const uint8_t> blob) {
  // Whole records only: 170 bytes give two. The byte copy below puts no alignment demand on the
  // blob.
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
    // Starting at 2 and stepping by 2 visits the counts. For a table that opens 2, 5, 3, 8, 4 the
    // areas have 3 and 4 entries, so largest becomes 4.
    for (std::size_t i = 0, at = 2; i < areaData[0] && at < areaData.size(); ++i, at += 2)
      largest = std::max<std::size_t>(largest, areaData[at]);
  }
  JobsA.area.assign(largest, 0);
  AnalyseVariants();
  Register();
  SelectArea(0);
  // Cull returns at once while this is false, so a renderer without a base material does not
  // prepare its job.
  OK = static_cast<bool>(material);
}

void MaterialBatchRender::SelectArea(int32_t index) {
  // Recorded before the checks, so a rejected index is not tried again by each Cull.
  curIndex = index;
  if (areaData.empty()) return;
  // Area 1 has its offset at entry 3 and its count at entry 4. The 64-bit arithmetic keeps a large
  // index from overflowing before the range check.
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
  // Offsets count from the start of the table, not from the start of the index lists.
  if (offset + count > areaData.size()) {
    if (!areaWarned_) engine::Log::Warning("material batch: area " + std::to_string(index) + " runs past the area table");
    areaWarned_ = true;
    return;
  }
  if (JobsA.area.size() < count) JobsA.area.resize(count);
  for (std::size_t i = 0; i < count; ++i) JobsA.area[i] = areaData[offset + i];
}

void MaterialBatchRender::BlockSetter::Apply(engine::MaterialPropertyBlock& block) const {
  switch (kind) {
    case Kind::Color: block.SetColor(name, color); break;
    case Kind::Vector: block.SetVector(name, vector); break;
    case Kind::Float: block.SetFloat(name, value); break;
    case Kind::Texture: block.SetTexture(name, texture.get()); break;
  }
}

namespace {
float SquaredDistance(const engine::Vector4& a, const engine::Vector4& b) {
  const engine::Vector4 d{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}
}  // namespace

void MaterialBatchRender::AnalyseVariants() {
  // Sized before the early return, so each variant has a list, empty if need be, and RenderObject
  // can use this size as its bound for variant numbers.
  blockSetters.assign(Materials.size(), {});
  engine::Material* base = material.get();
  if (!base || !base->shader()) return;
  for (std::size_t i = 0; i < Materials.size(); ++i) {
    engine::Material* variant = Materials[i].get();
    if (!variant) continue;
    auto& setters = blockSetters[i];
    for (const engine::ShaderProperty& p : base->shader()->properties()) {
      BlockSetter s;
      s.name = p.name;
      switch (p.type) {
        case engine::ShaderPropertyType::Color: {
          const engine::Color a = variant->GetColor(p.name), b = base->GetColor(p.name);
          // The limit applies to the squared distance: one channel off by 0.001 gives 1e-6 and is
          // kept as an override. The continue moves on to the next property, so nothing is pushed.
          if (SquaredDistance({a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a}) < 1e-10f) continue;
          s.kind = BlockSetter::Kind::Color;
          s.color = a;
          break;
        }
        case engine::ShaderPropertyType::Vector: {
          const engine::Vector4 a = variant->GetVector(p.name);
          if (SquaredDistance(a, base->GetVector(p.name)) < 1e-10f) continue;
          s.kind = BlockSetter::Kind::Vector;
          s.vector = a;
          break;
        }
        case engine::ShaderPropertyType::Float:
        case engine::ShaderPropertyType::Range: {
          const float a = variant->GetFloat(p.name);
          // Floats are compared exactly, unlike colours and vectors, so the smallest difference
          // makes an override.
          if (a == base->GetFloat(p.name)) continue;
          s.kind = BlockSetter::Kind::Float;
          s.value = a;
          break;
        }
        case engine::ShaderPropertyType::Texture: {
          engine::Texture* a = variant->GetTexture(p.name);
          // Compared by identity: two textures with equal content still count as different.
          if (a == base->GetTexture(p.name)) continue;
          s.kind = BlockSetter::Kind::Texture;
          s.texture = a;
          break;
        }
        default:
          continue;
      }
      setters.push_back(std::move(s));
    }
  }
}

void MaterialBatchRender::RenderObject(const BatchCullJob& job) {
  engine::Material* base = material.get();
  if (!base) return;
  std::size_t s = 0;
  // Variant numbers are never negative, so the first group drawn fills the property block.
  int previous = -1;
  const int groups = std::clamp(job.instanceTypesCount, 0, static_cast<int>(std::min(job.types.size(), job.counts.size())));
  for (int i = 0; i < groups; ++i) {
    const int n = job.counts[static_cast<std::size_t>(i)];
    if (n <= 0) continue;
    const std::size_t from = s;
    // The groups lie back to back in job.buf. The start moves on before the checks below, so a
    // skipped group still uses up its matrices: with counts 3, 0, 2 the third group starts at 3
    // even if the first one is skipped.
    s += static_cast<std::size_t>(n);
    const uint16_t t = job.types[static_cast<std::size_t>(i)];
    // The high byte is the variant and the low byte the mesh: 0x0203 means variant 2, mesh 3.
    const int variant = t >> 8, meshIndex = t & 0xFF;
    if (static_cast<std::size_t>(meshIndex) >= Meshes.size() || static_cast<std::size_t>(variant) >= blockSetters.size())
      continue;
    engine::Mesh* m = Meshes[static_cast<std::size_t>(meshIndex)].get();
    if (!m || from + static_cast<std::size_t>(n) > job.buf.size() || static_cast<std::size_t>(n) > buffer.size()) continue;
    // The block is refilled only when the variant changes, so consecutive groups of one variant
    // share it. Clearing first keeps the previous variant's overrides out.
    if (variant != previous) {
      propertyBlock.Clear();
      for (const auto& setter : blockSetters[static_cast<std::size_t>(variant)]) setter.Apply(propertyBlock);
      previous = variant;
    }
    std::copy_n(job.buf.begin() + static_cast<std::ptrdiff_t>(from), n, buffer.begin());
    engine::Graphics::DrawMeshInstanced(m, 0, base, std::span(buffer.data(), static_cast<std::size_t>(n)), n, &propertyBlock);
  }
}

void MaterialBatchRender::RenderShadow(const BatchCullJob& job) {
  engine::Material* base = material.get();
  if (!base) return;
  std::size_t s = 0;
  // Halved because shadowCounts holds pairs of mesh index and count. With 4, 10, 7, 2, mesh 4
  // takes matrices 0 to 9 and mesh 7 takes 10 and 11.
  const int groups = std::clamp(job.shadowTypesCount, 0, static_cast<int>(job.shadowCounts.size() / 2));
  for (int i = 0; i < groups; ++i) {
    const int meshIndex = job.shadowCounts[2 * static_cast<std::size_t>(i)];
    const int n = job.shadowCounts[2 * static_cast<std::size_t>(i) + 1];
    if (n <= 0) continue;
    const std::size_t from = s;
    s += static_cast<std::size_t>(n);
    if (meshIndex < 0 || static_cast<std::size_t>(meshIndex) >= Meshes.size()) continue;
    engine::Mesh* m = Meshes[static_cast<std::size_t>(meshIndex)].get();
    if (!m || from + static_cast<std::size_t>(n) > job.shadowBuf.size() || static_cast<std::size_t>(n) > buffer.size()) continue;
    std::copy_n(job.shadowBuf.begin() + static_cast<std::ptrdiff_t>(from), n, buffer.begin());
    engine::Graphics::DrawMeshInstanced(m, 0, base, std::span(buffer.data(), static_cast<std::size_t>(n)), n, nullptr,
                                        true, false);
  }
}

void MaterialBatchRender::Cull() {
  if (!OK) return;
  // preIndex is the area asked for and curIndex the one last passed to SelectArea, so the index
  // copy runs only after a change.
  if (preIndex != curIndex) SelectArea(preIndex);
  // One copy taken under the lock, so position, direction and field of view come from the same
  // publish even when the main thread updates during the cull.
  const auto view = FrustumCut::Published();
  JobsA.maxDistance = LookDistance * LookDistance;
  JobsA.cameraPos = view.cameraPos;
  JobsA.useArea = UseTileMap;
  JobsA.useShadow = CastShadow && CustomRender::UseShadow;
  JobsA.shadowDistance = CustomRender::ShadowDistanceSqrt;
  JobsA.ForWard = view.forward;
  JobsA.size = aabbSize;
  JobsA.Fov = view.fov;
  // Zeroed so that the group counts of an earlier run do not carry over into this one.
  JobsA.instanceTypesCount = JobsA.instanceCount = JobsA.shadowTypesCount = JobsA.shadowsCount = 0;
  if (JobsA.size < 0.0f) JobsA.size = -JobsA.size;
}

}  // namespace ZRender
