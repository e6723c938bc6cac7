/*
 * Stores mesh data in two pooled blocks, one of whole vertices and one of 16-bit indices.
 * SetVertices sizes the vertex block and sets its count; the UV and colour setters only fill
 * fields in the space already there, so vertices must be set first. The getters read back just the
 * counted vertices.
 */
#include "pipeline/uibatch/UIMesh.h"

#include <algorithm>
#include <cmath>

namespace morvane::Core::ZGUI {

std::vector<engine::Vector3> UIMesh::vertices() const {
  std::vector<engine::Vector3> out;
  auto span = vertCache.Span();
  // DataCount is open to callers, so it is held between 0 and the block's size before use.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, vertCache.DataCount)), span.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(span[i].position);
  return out;
}

void UIMesh::SetVertices(std::span<const engine::Vector3> values) {
  // The cap keeps the block's size in bytes within a 32-bit signed int.
  const int n = static_cast<int>(std::min<std::size_t>(values.size(), 0x7fffffff / sizeof(morvane::core::Data::ZVertex)));
  // Only positions are written below. When the block is kept, as when 100 elements shrink to 80,
  // old UVs and colours remain; a shrink to 60 passes the 32-element limit and gives a new zeroed
  // block.
  if (!vertCache.SetSize(n)) return;
  vertCache.DataCount = n;
  auto span = vertCache.Span();
  for (int i = 0; i < n; ++i) span[static_cast<std::size_t>(i)].position = values[static_cast<std::size_t>(i)];
}

// Bounds writes by the block's capacity, not DataCount, so values past the vertex count may land
// in spare elements that the getters do not return.
std::size_t UIMesh::Writable(std::size_t values) const {
  return std::min(values, static_cast<std::size_t>(vertCache.Size()));
}

void UIMesh::SetUVs(int channel, std::span<const engine::Vector2> values) {
  if (channel != 0 && channel != 1) return;
  auto span = vertCache.Span();
  for (std::size_t i = 0, c = Writable(values.size()); i < c; ++i) (channel == 0 ? span[i].uv : span[i].uv1) = values[i];
}

// Keeps x and y only; z and w are dropped.
void UIMesh::SetUVs(int channel, std::span<const engine::Vector4> values) {
  if (channel != 0 && channel != 1) return;
  auto span = vertCache.Span();
  for (std::size_t i = 0, c = Writable(values.size()); i < c; ++i)
    (channel == 0 ? span[i].uv : span[i].uv1) = engine::Vector2{values[i].x, values[i].y};
}

namespace {
uint8_t ToByte(float v) {
  // NaN is handled apart because clamp would let it through, and converting it to an integer is
  // undefined. As an example, 0.5 becomes 127.5 and rounds to 128.
  float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::nearbyint(c * 255.0f));  // the default rounding: halves to even
}
}  // namespace

void UIMesh::SetColors(std::span<const engine::Color> values) {
  auto span = vertCache.Span();
  for (std::size_t i = 0, c = Writable(values.size()); i < c; ++i) {
    const auto& v = values[i];
    span[i].color = engine::Color32{ToByte(v.r), ToByte(v.g), ToByte(v.b), ToByte(v.a)};
  }
}

void UIMesh::SetColors(std::span<const engine::Color32> values) {
  auto span = vertCache.Span();
  for (std::size_t i = 0, c = Writable(values.size()); i < c; ++i) span[i].color = values[i];
}

// Appends to out without clearing it, so a reused vector keeps its earlier entries.
void UIMesh::GetColors(std::vector<engine::Color32>& out) const {
  auto span = vertCache.Span();
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, vertCache.DataCount)), span.size());
  for (std::size_t i = 0; i < n; ++i) out.push_back(span[i].color);
}

void UIMesh::GetColors(std::vector<engine::Color>& out) const {
  auto span = vertCache.Span();
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, vertCache.DataCount)), span.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& c = span[i].color;
    out.push_back(engine::Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
  }
}

void UIMesh::SetTriangles(std::span<const uint16_t> values, int) {
  // An empty input disposes the block, and the copy below then moves nothing. The second parameter
  // is ignored.
  if (!triangle.SetSize(static_cast<int>(std::min<std::size_t>(values.size(), 0x3fffffff)))) return;
  auto span = triangle.Span();
  std::copy_n(values.begin(), std::min(values.size(), span.size()), span.begin());
}

void UIMesh::SetTriangles(std::span<const int> values, int) {
  if (!triangle.SetSize(static_cast<int>(std::min<std::size_t>(values.size(), 0x3fffffff)))) return;
  auto span = triangle.Span();
  for (std::size_t i = 0, n = std::min(values.size(), span.size()); i < n; ++i)
    span[i] = static_cast<uint16_t>(static_cast<uint32_t>(values[i]) & 0xFFFFu);
}

void UIMesh::Clear() {
  tris.clear();
  vertCache.Dispose();
  triangle.Dispose();
}

}  // namespace morvane::Core::ZGUI
