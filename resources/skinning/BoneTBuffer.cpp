/*
 * Stores bone poses as texels of one floating-point texture that shaders reach under a global
 * name. Both write methods reserve rows through Take, fill them through a span over the texture's
 * own pixels, and return the first row for the caller to pass on. Apply then uploads the whole
 * texture once if anything asked for rows since the last upload. When the texture is found gone,
 * _dis is set and the buffer takes no more writes.
 */
#include "resources/skinning/BoneTBuffer.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/graphics/Shader.h"
#include "resources/skinning/TextureUpdater.h"

namespace morvane::Animation {

using engine::Vector4;

BoneTBuffer::BoneTBuffer() {
  auto* tex = engine::Object::New<engine::Texture2D>(Width, Height, engine::TextureFormat::RGBAFloat, false);
  tex->setName("_BoneTex");
  tex->setWrapMode(engine::TextureWrapMode::Clamp);
  tex->setFilterMode(engine::FilterMode::Point);
  texture_ = engine::Handle<engine::Texture2D>(tex);
  // This span points into the texture's memory and is valid only while the texture lives, so
  // texture_ has to be checked before writing through it.
  ptr2 = tex->GetPixelData<Vector4>();
  engine::Shader::SetGlobalTexture("_BoneTex", tex);
}

int32_t BoneTBuffer::Take(std::size_t n) {
  changed_ = true;
  // Rounds up to whole blocks: 65 bones need 2 blocks, so 6 rows. The 384 rows hold 128 blocks, at
  // most 8192 bones a frame and fewer when renderers leave blocks partly filled.
  const std::size_t blocks = n / 64 + (n % 64 ? 1 : 0);
  const std::size_t end = static_cast<std::size_t>(p0) + 3 * blocks;
  if (end > static_cast<std::size_t>(Height)) {
    engine::Log::Error("超出缓存大小!");
    return -1;
  }
  if (!texture_) {  // the pixels went with the texture: nothing to write into
    _dis = true;
    return -1;
  }
  // For n = 0 the row is returned without moving p0, so the next writer gets the same one.
  const int32_t first = p0;
  p0 = static_cast<int32_t>(end);
  return first;
}

int32_t BoneTBuffer::WriteShift2(std::span<const Runtime::Render::Shift> matrices) {
  const int32_t first = Take(matrices.size());
  if (first < 0) return -1;
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    const auto& s = matrices[i];
    // With first = 6, bone 70 falls in the second block: row 9, column 6, so its position goes to
    // texel 9 × 64 + 6 = 582.
    const std::size_t row = static_cast<std::size_t>(first) + 3 * (i / 64);
    const std::size_t col = i % 64;
    ptr2[row * Width + col] = Vector4(s.pos.x, s.pos.y, s.pos.z, 0.0f);
    ptr2[(row + 1) * Width + col] = Vector4(s.scale.x, s.scale.y, s.scale.z, 0.0f);
    ptr2[(row + 2) * Width + col] = Vector4(s.rot.x, s.rot.y, s.rot.z, s.rot.w);
  }
  return first;
}

int32_t BoneTBuffer::WriteMatrix2(std::span<const engine::Matrix4x4> matrices) {
  const int32_t first = Take(matrices.size());
  if (first < 0) return -1;
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    const auto& m = matrices[i];
    const std::size_t row = static_cast<std::size_t>(first) + 3 * (i / 64);
    const std::size_t col = i % 64;
    // Only the upper three matrix rows are stored, which is enough for affine transforms, whose
    // last row is 0, 0, 0, 1.
    ptr2[row * Width + col] = Vector4(m.m00, m.m01, m.m02, m.m03);
    ptr2[(row + 1) * Width + col] = Vector4(m.m10, m.m11, m.m12, m.m13);
    ptr2[(row + 2) * Width + col] = Vector4(m.m20, m.m21, m.m22, m.m23);
  }
  return first;
}

void BoneTBuffer::Apply() {
  if (!changed_) return;
  changed_ = false;
  engine::Texture2D* tex = texture_.get();
  if (!tex) {
    _dis = true;
    return;
  }
  // The upload reads a snapshot: the main thread writes the next frame's rows meanwhile.
  TextureUpdater::Update(tex, std::make_shared<const std::vector<uint8_t>>(tex->GetRawTextureData()));
}

}  // namespace morvane::Animation
