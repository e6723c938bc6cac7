#pragma once
// The draw group of a world's buildings: per material group the instance buckets and shadow
// lists, with the meshes and materials of its renders. Only its shadow draw is reachable, and only
// through a world's shadow step given a building group, which no world passes.
#include <cstdint>
#include <vector>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "framework/data/ArrayBuffer.h"
#include "framework/data/records/ZRender.h"
#include "world/bigworld/InstanceRenderBuffer.h"
#include "resources/materials/MaterialEx.h"

namespace ZRender {

class ComplexEntityGroup {
 public:
  struct RenderGroup {
    int32_t sCount = 0;
    std::vector<engine::Matrix4x4> shadows;
    int32_t sCount2 = 0;
    std::vector<engine::Matrix4x4> shadows2;
    RenderCBuffer front;
    RenderCBuffer flip;
  };
  struct MeshRenderData {
    uint8_t aState = 0;
    uint8_t draw = 0;
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<MaterialEx> mate;
  };

  int32_t layer = 0;
  float maxSD = 0;
  std::vector<RenderGroup> matGroups;
  morvane::Data::Extension::ArrayBuffer::Array<ComplexPrefab> prefabs;
  morvane::Data::Extension::ArrayBuffer::Array<RenderInfoD> rinfos;
  std::vector<morvane::Data::Extension::ArrayBuffer::Array<MRenderInfo>> lights;
  std::vector<MeshRenderData> mrs;
  morvane::Data::Extension::ArrayBuffer::Array<ComplexRender> renders;
  std::vector<uint8_t> InsLoad;
  bool occ = false;
  std::vector<uint8_t> occState;
  bool SRP_BATCH_OFF = false;
  engine::Bounds cameraBox;
  std::vector<engine::Matrix4x4> tempBuffer;
  std::vector<engine::Vector4> lightSTs;
  std::vector<engine::Vector4> indexs;
  engine::CommandBuffer* prez = nullptr;
  engine::CommandBuffer* opaque = nullptr;
  engine::CommandBuffer* alpha = nullptr;

  // For every material group with shadow matrices: an immediate instanced draw of its mesh into
  // the shadow maps. Groups without a mesh, material or render record are passed over.
  void DrawShadow(engine::MaterialPropertyBlock& block);
};

}  // namespace ZRender
