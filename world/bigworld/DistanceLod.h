#pragma once
// Mesh level of detail by distance from one shared point: up to three levels, chosen by the
// object's screen share (Percent) or by distance bands (Metric), shown by swapping the mesh of
// the object's mesh filter or hiding its renderer. Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Vector3.h"
#include "world/bigworld/ILod.h"
#include "world/bigworld/LodUnit.h"

namespace ZRender {

class DistanceLod : public engine::Behaviour, public ILod {
 public:
  static constexpr int32_t kMaxLevels = 3;
  static inline bool _needRefresh = false;
  static inline engine::Vector3 _targetPos{};
  // The point distances are measured from; a move of more than one unit asks for a refresh.
  static void setTargetPos(const engine::Vector3& p);
  static void ResetStatics();

  engine::Handle<engine::MeshFilter> meshFilter;
  std::vector<engine::Handle<engine::Mesh>> Meshs;
  LodUnit UnitMod = LodUnit::Percent;
  int32_t LodCount = 3;
  std::array<float, 3> distance{5.0f, 13.0f, 50.0f};
  std::array<float, 3> distanceSqr{};
  std::array<float, 3> SAP{0.6f, 0.4f, 0.2f};
  engine::Vector3 pos{};
  engine::Vector3 extents{};
  bool cull = true;
  int32_t curLevel = -1;
  int32_t tarIndex = 10;
  float time = 0.0f;
  float area = 0.0f;
  float LastExeTime = 0.0f;
  engine::Handle<engine::Renderer> render;

  void Start() override;
  void Compute(int64_t time) override;
  void ApplyLod() override;
  // Chooses the level and sets the mesh filter's mesh at once.
  void DoLod();

  // LodCount held to the three levels the tables have.
  int32_t Levels() const;
  // The object's share of the screen at squared distance d2 (d2 > 0).
  float Share(float d2) const;

  static void RegisterType();
};

}  // namespace ZRender
