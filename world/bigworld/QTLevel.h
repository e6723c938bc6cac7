#pragma once
// The cull state of one quad-tree of a big world. The world fills the planes and camera values
// before every cull and calls Execute: the walk rejects whole subtrees with one box test, skips
// the plane tests below a node with more than four entities that lies inside the four side
// planes, gates entities by distance first (60 units for instance groups, 1000 for the rest), and
// hands each passing entity to the part that draws its kind. Indices were checked once when the
// data was read, so the walk itself checks nothing. Main thread.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/bigworld/InstanceRenderBuffer.h"
#include "world/bigworld/QuadTreeWorldData.h"

namespace ZFramework::Data {
class InsFactory;
}

namespace ZRender {

class SrpEntityGroup;

struct QTLevel {
  // Layers drawn by every world (all on at first); the world's SetLayerState changes it.
  static inline int32_t CullingMask = -1;
  // Squared shadow distance, set by a cull with shadows on.
  static inline float lightSD = 0.0f;

  bool CastShadow = false;
  std::array<engine::Vector4, 6> cullingPlanes{};
  std::array<engine::Vector3, 6> cullingPlanes2{};
  std::array<engine::Vector4, 5> shadowPlanes{};
  std::array<engine::Vector3, 5> shadowPlanes2{};
  int32_t spc = 0;
  int32_t frame = 1;
  float far = 0;
  float TanHalfFov = 0;
  engine::Vector3 camPos{};
  QuadTreeWorldData::Array<QTInfo> tree;
  QuadTreeWorldData::Array<EntityInfo> entities;
  std::vector<uint8_t> states;
  std::vector<uint8_t>* InsLoad = nullptr;
  bool occlusion = false;
  std::vector<RenderInsData>* games = nullptr;
  const std::vector<InstanceGroup>* InsGroups = nullptr;
  std::vector<InstanceRenderBuffer>* InsBuffers = nullptr;
  SrpEntityGroup* srp = nullptr;
  ZFramework::Data::InsFactory* factory = nullptr;
  bool sGroup = false;

  void Execute();
  void CullRenders(int32_t node);
  void ExecuteNodeA(int32_t node);
  void ExecuteNode(int32_t start, int32_t count);
  void ExecuteNodeA(int32_t start, int32_t count);

  void AddInsMatrix(const engine::Matrix4x4& matrix, bool flip, int32_t id, float sh, float distance,
                    const InstanceGroup& g, int32_t t);
  void AddInsMatrix2(const engine::Matrix4x4& matrix, bool flip, int32_t id, const InsRenderInfo& lod,
                     int32_t renderCount, const std::vector<LightInfoEx>& lights);
  void AddInsAndShadow(const engine::Matrix4x4& matrix, bool flip, int32_t id, const InsRenderInfo& lod,
                       int32_t renderCount, const std::vector<LightInfoEx>& lights);

  bool AllinFrustum(const engine::Vector3& center, const engine::Vector3& extent) const;
  bool Culling(const engine::Vector3& center, const engine::Vector3& extent) const { return Outside(center, extent, 6); }
  bool Culling4(const engine::Vector3& center, const engine::Vector3& extent) const { return Outside(center, extent, 4); }
  bool Culling3(const engine::Vector3& center, const engine::Vector3& extent) const { return Outside(center, extent, 3); }

 private:
  // The box is outside one of the first `planes` planes.
  bool Outside(const engine::Vector3& c, const engine::Vector3& e, int planes) const {
    for (int j = 0; j < planes; ++j) {
      const engine::Vector4& p = cullingPlanes[static_cast<std::size_t>(j)];
      const engine::Vector3& a = cullingPlanes2[static_cast<std::size_t>(j)];
      if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + (e.x * a.x + e.y * a.y + e.z * a.z) <= 0) return true;
    }
    return false;
  }
  template <bool Test>
  void Dispatch(int32_t start, int32_t count);
};

}  // namespace ZRender
