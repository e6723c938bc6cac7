#include "world/bigworld/DistanceLod.h"

#include <algorithm>
#include <cmath>

#include "engine/content/RegistryTypes.h"
#include "engine/core/RecordCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "world/FrustumCut.h"

namespace ZRender {

namespace {
const bool registered = (DistanceLod::RegisterType(), true);
}  // namespace

void DistanceLod::setTargetPos(const engine::Vector3& p) {
  const engine::Vector3 d = p - _targetPos;
  _needRefresh = d.x * d.x + d.y * d.y + d.z * d.z > 1.0f;
  _targetPos = p;
}

void DistanceLod::ResetStatics() {
  _needRefresh = false;
  _targetPos = {};
}

void DistanceLod::Start() {
  render = GetComponent<engine::Renderer>();
  meshFilter = GetComponent<engine::MeshFilter>();
  for (std::size_t i = 0; i < distance.size(); ++i) distanceSqr[i] = distance[i] * distance[i];
  area = 10000.0f;
  if (!Meshs.empty() && Meshs[0]) {
    const engine::Vector3 scale = transform() ? transform()->lossyScale() : engine::Vector3(1, 1, 1);
    const engine::Vector3 size = Meshs[0]->bounds().size();
    const engine::Vector3 s(size.x * scale.x, size.y * scale.y, size.z * scale.z);
    area = std::max({s.x * s.z, s.x * s.y, s.y * s.z});
  }
}

int32_t DistanceLod::Levels() const { return std::clamp(LodCount, 0, kMaxLevels); }

float DistanceLod::Share(float d2) const {
  return area * ((10.0f / std::sqrt(d2)) * FrustumCut::TanHalfFov) / FrustumCut::ScreenArea;
}

void DistanceLod::Compute(int64_t) {
  const engine::Vector3 d = _targetPos - pos;
  const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
  const int32_t n = Levels();
  if (n == 0) {
    tarIndex = -1;
    return;
  }
  if (UnitMod == LodUnit::Percent) {
    tarIndex = 0;
    // At the point itself (or a distance that is not a number) the object fills the screen.
    if (!(d2 > 0.0f)) return;
    const float share = Share(d2);
    for (int32_t i = n - 1; i >= 0; --i) {
      if (share < SAP[static_cast<std::size_t>(i)]) {
        tarIndex = i;
        return;
      }
    }
    return;
  }
  tarIndex = n - 1;
  for (int32_t i = 0; i < n - 1; ++i) {
    if (d2 < distanceSqr[static_cast<std::size_t>(i)]) {
      tarIndex = i;
      return;
    }
  }
}

void DistanceLod::ApplyLod() {
  engine::Renderer* r = render.get();
  if (!r || curLevel == tarIndex || tarIndex < 0 || static_cast<std::size_t>(tarIndex) >= Meshs.size()) return;
  engine::Mesh* mesh = Meshs[static_cast<std::size_t>(tarIndex)].get();
  if (Levels() < tarIndex || !mesh) {
    r->setEnabled(false);
  } else {
    r->setEnabled(true);
    if (engine::MeshFilter* f = meshFilter.get()) f->setSharedMesh(mesh);
  }
  curLevel = tarIndex;
}

void DistanceLod::DoLod() {
  Compute(0);
  if (tarIndex < 0 || static_cast<std::size_t>(tarIndex) >= Meshs.size()) return;
  if (engine::MeshFilter* f = meshFilter.get()) f->setSharedMesh(Meshs[static_cast<std::size_t>(tarIndex)].get());
}

void DistanceLod::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("DistanceLod")) {
    engine::TypeRegistry::RegisterEnum({"LodUnit", {{"Metric", 0}, {"Percent", 1}}});
    engine::TypeBuilder<DistanceLod, engine::Behaviour>("DistanceLod", "Behaviour")
        .Field("Meshs", &DistanceLod::Meshs, "Mesh[]")
        .Field("UnitMod", &DistanceLod::UnitMod, "LodUnit")
        .Field("LodCount", &DistanceLod::LodCount)
        .Field("distance", &DistanceLod::distance)
        .Field("SAP", &DistanceLod::SAP);
  }
  if (!engine::content::ContentTypes::Find("DistanceLod"))
    engine::content::RegisterRegistryComponent<DistanceLod>("DistanceLod");
}

}  // namespace ZRender
