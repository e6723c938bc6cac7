#pragma once
// A batch that gathers the vertices, 16-bit indices, up to eight textures and up to 128
// per-instance parameter records of many UI elements into one dynamic mesh, drawn with one
// material in one draw. Every array is allocated once and reused after Clear().
//
// Instance records live in MatParams at stride × n (n = InstanceCount): Add writes 4 vectors
// (rotation, position, scale, clip) and counts the instance; CombineTextFormat writes 5 (clip,
// outline colour, shadow colour, outline width in y, shadow offset in xy) and
// CombineTextFormat2 writes 8 (the Add record then the text record's last four), both without
// counting. A writer whose record or index does not fit writes nothing and answers false.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Shift.h"
#include "engine/ui/Text.h"
#include "pipeline/uibatch/BatchBase.h"
#include "pipeline/uibatch/ZVertex.h"

namespace morvane::Core::ZGUI {

class BatchBuffer : public BatchBase {
 public:
  static constexpr int MaxVertices = 16384;
  static constexpr int MaxInstances = 128;
  static constexpr int ParamVectors = 512;
  static constexpr int TextureSlots = 8;
  static constexpr int GraphicSlots = 256;

  BatchBuffer();

  // Room for `count` more vertices (at most 16,383 in all) and one more instance record.
  bool CanWrite(int count) const { return VertPoint + count < MaxVertices && InstanceCount < MaxInstances; }

  bool SetVertex(const engine::Vector3& position, const engine::Color32& color, const engine::Vector2& uv,
                 const engine::Vector2& uv1, int index);
  bool SetUV2(const engine::Vector2& uv2, int index);
  bool SetUV2(float x, int index);

  bool Add(const morvane::Render::Shift& shift, const engine::Vector4& clip);
  bool CombineTextFormat(const engine::ui::TextFormat& format, const engine::Vector4& clip);
  bool CombineTextFormat2(const engine::ui::TextFormat& format, const morvane::Render::Shift& shift,
                          const engine::Vector4& clip);

  // The slot holding the same texture, else a new slot; -1 when the eight slots are full.
  int CombinationTexture(const engine::ui::UITexturePtr& texture);

  // Ready for reuse: no vertices, indices, instances or textures (vertex data and parameters
  // are overwritten by the next user, not erased).
  void Clear();
  // Uploads vertices [0, VertPoint) and every index as one sub-mesh. A VertPoint outside
  // 0..16,384 uploads nothing (logged once per buffer).
  void Apply() override;

  std::vector<uint16_t> tris;
  int top = 0;
  std::vector<morvane::core::Data::ZVertex> vertices;
  std::array<engine::VertexAttributeDescriptor, 5> VertexLayout;
  std::vector<std::weak_ptr<engine::ui::UIObject>> graphics;
  int InstanceCount = 0;

 private:
  bool RecordFits(int stride) const;
  bool IndexFits(int index) const { return index >= 0 && index < MaxVertices; }
  void WriteTextRecord(int first, const engine::ui::TextFormat& format);
  void WriteShiftRecord(int first, const morvane::Render::Shift& shift);
  bool loggedBadVertPoint_ = false;
};

}  // namespace morvane::Core::ZGUI
