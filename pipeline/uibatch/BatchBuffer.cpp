/*
 * Collects one batch of UI geometry in fixed-size arrays and uploads it as a mesh. Callers write
 * vertices, triangle indices, per-instance parameter records and textures, then Apply sends the
 * first VertPoint vertices and the indices to a mesh that is created once and refilled. Clear
 * resets the counts for the next round and keeps the storage. Writers refuse what does not fit by
 * returning false or -1.
 */
#include "pipeline/uibatch/BatchBuffer.h"

#include <span>
#include <string>

#include "engine/core/Log.h"

namespace morvane::Core::ZGUI {

using engine::VertexAttribute;
using engine::VertexAttributeFormat;

// The attributes have to follow the memory order of the vertex struct, which is uploaded as raw
// data: 12 bytes of position, 4 of colour and three 8-byte UV pairs, 40 in all.
BatchBuffer::BatchBuffer()
    : vertices(MaxVertices),
      VertexLayout{{{VertexAttribute::Position, VertexAttributeFormat::Float32, 3, 0},
                    {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4, 0},
                    {VertexAttribute::TexCoord0, VertexAttributeFormat::Float32, 2, 0},
                    {VertexAttribute::TexCoord1, VertexAttributeFormat::Float32, 2, 0},
                    {VertexAttribute::TexCoord2, VertexAttributeFormat::Float32, 2, 0}}},
      graphics(GraphicSlots) {
  tris.reserve(4096);
  MatParams.resize(ParamVectors);
  textures.resize(TextureSlots);
}

// Leaves uv2 alone, so a reused slot keeps its earlier uv2 until SetUV2 writes it. VertPoint is
// not advanced either.
bool BatchBuffer::SetVertex(const engine::Vector3& position, const engine::Color32& color, const engine::Vector2& uv,
                            const engine::Vector2& uv1, int index) {
  if (!IndexFits(index)) return false;
  auto& v = vertices[static_cast<std::size_t>(index)];
  v.position = position;
  v.color = color;
  v.uv = uv;
  v.uv1 = uv1;
  return true;
}

bool BatchBuffer::SetUV2(const engine::Vector2& uv2, int index) {
  if (!IndexFits(index)) return false;
  vertices[static_cast<std::size_t>(index)].uv2 = uv2;
  return true;
}

bool BatchBuffer::SetUV2(float x, int index) {
  if (!IndexFits(index)) return false;
  vertices[static_cast<std::size_t>(index)].uv2.x = x;
  return true;
}

// Tests the record about to be written, not those already there: with stride 4 and InstanceCount 2
// it needs 12 vectors.
bool BatchBuffer::RecordFits(int stride) const {
  return InstanceCount >= 0 && static_cast<long long>(stride) * (InstanceCount + 1) <= ParamVectors;
}

// Takes three vectors: rotation, position, scale. The w of the last two is not written and keeps
// its old value.
void BatchBuffer::WriteShiftRecord(int first, const morvane::Render::Shift& shift) {
  auto& p = MatParams;
  const auto at = [&](int k) -> engine::Vector4& { return p[static_cast<std::size_t>(first + k)]; };
  at(0) = {shift.Rotation.x, shift.Rotation.y, shift.Rotation.z, shift.Rotation.w};
  at(1).x = shift.Position.x;
  at(1).y = shift.Position.y;
  at(1).z = shift.Position.z;
  at(2).x = shift.Scale.x;
  at(2).y = shift.Scale.y;
  at(2).z = shift.Scale.z;
}

// Outline colour, shadow colour, outline width (y) and shadow offset (xy) from vector `first`.
void BatchBuffer::WriteTextRecord(int first, const engine::ui::TextFormat& format) {
  const auto at = [&](int k) -> engine::Vector4& { return MatParams[static_cast<std::size_t>(first + k)]; };
  const auto& o = format.outlineColor;
  const auto& s = format.shadowColor;
  at(0) = {o.r, o.g, o.b, o.a};
  at(1) = {s.r, s.g, s.b, s.a};
  at(2).y = format.outlineWidth;
  at(3).x = format.shadowOffset.x;
  at(3).y = format.shadowOffset.y;
}

// Records start at stride × InstanceCount, so one batch should hold one kind: after two
// five-vector records, which fill 0 to 9, a record from here would start at 8 and overwrite the
// last two.
bool BatchBuffer::Add(const morvane::Render::Shift& shift, const engine::Vector4& clip) {
  if (!RecordFits(4)) return false;
  const int first = 4 * InstanceCount;
  WriteShiftRecord(first, shift);
  MatParams[static_cast<std::size_t>(first + 3)] = clip;
  ++InstanceCount;
  return true;
}

// Vector 0 is the clip and 1 to 4 the text. InstanceCount stays as it is, so a second call before
// it moves overwrites the same record.
bool BatchBuffer::CombineTextFormat(const engine::ui::TextFormat& format, const engine::Vector4& clip) {
  if (!RecordFits(5)) return false;
  const int first = 5 * InstanceCount;
  MatParams[static_cast<std::size_t>(first)] = clip;
  WriteTextRecord(first + 1, format);
  return true;
}

// Vectors 0 to 2 hold the shift, 3 the clip and 4 to 7 the text; InstanceCount is again left to
// the caller.
bool BatchBuffer::CombineTextFormat2(const engine::ui::TextFormat& format, const morvane::Render::Shift& shift,
                                     const engine::Vector4& clip) {
  if (!RecordFits(8)) return false;
  const int first = 8 * InstanceCount;
  WriteShiftRecord(first, shift);
  MatParams[static_cast<std::size_t>(first + 3)] = clip;
  WriteTextRecord(first + 4, format);
  return true;
}

// Returns the texture's slot, reusing the slot of an equal texture, or -1 when the texture is null
// or a new one finds no free slot.
int BatchBuffer::CombinationTexture(const engine::ui::UITexturePtr& texture) {
  if (!texture) return -1;
  for (int i = 0; i < top; ++i) {
    const auto& slot = textures[static_cast<std::size_t>(i)];
    if (slot && slot->IsSameTexture(*texture)) return i;
  }
  if (top >= TextureSlots) return -1;
  textures[static_cast<std::size_t>(top)] = texture;
  return top++;
}

// Drops the texture references but leaves vertices, parameter vectors and the mesh as they were.
void BatchBuffer::Clear() {
  VertPoint = 0;
  tris.clear();
  InstanceCount = 0;
  for (int i = 0; i < top && i < TextureSlots; ++i) textures[static_cast<std::size_t>(i)].reset();
  top = 0;
}

void BatchBuffer::Apply() {
  // The caller advances VertPoint, even past refused vertices, so it can leave the range; the span
  // below would then read outside the array. The mesh keeps its previous contents, and the error
  // is logged once per buffer, not every frame.
  if (VertPoint < 0 || VertPoint > MaxVertices) {
    if (!loggedBadVertPoint_) {
      loggedBadVertPoint_ = true;
      engine::Log::Error("BatchBuffer.Apply: vertex count " + std::to_string(VertPoint) + " is outside 0 to " +
                         std::to_string(MaxVertices) + "; nothing uploaded");
    }
    return;
  }
  engine::Mesh* m = mesh.get();
  if (!m) {
    m = engine::Object::New<engine::Mesh>("UIBatch");
    m->setIndexFormat(engine::IndexFormat::UInt16);
    m->MarkDynamic();
    mesh = m;
  }
  m->Clear();
  m->SetVertexBufferParams(VertPoint, VertexLayout);
  m->SetVertexBufferData(std::span<const morvane::core::Data::ZVertex>(vertices.data(), static_cast<std::size_t>(VertPoint)));
  m->SetIndexBufferParams(static_cast<int>(tris.size()), engine::IndexFormat::UInt16);
  m->SetIndexBufferData(tris);
  m->SetSubMesh(0, {0, static_cast<int>(tris.size()), engine::MeshTopology::Triangles});
}

}  // namespace morvane::Core::ZGUI
