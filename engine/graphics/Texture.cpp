#include "engine/graphics/Texture.h"

namespace engine {

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::Alpha8:
    case TextureFormat::R8:
      return 1;
    case TextureFormat::ARGB4444:
    case TextureFormat::RGB565:
    case TextureFormat::R16:
    case TextureFormat::RGBA4444:
    case TextureFormat::RHalf:
      return 2;
    case TextureFormat::RGB24:
      return 3;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
    case TextureFormat::BGRA32:
    case TextureFormat::RGHalf:
    case TextureFormat::RFloat:
      return 4;
    case TextureFormat::RGBAHalf:
    case TextureFormat::RGFloat:
      return 8;
    case TextureFormat::RGBAFloat:
      return 16;
    default:
      return 0;
  }
}

Texture::~Texture() = default;

std::size_t Texture2D::DataSize(int width, int height, TextureFormat format) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(BytesPerPixel(format));
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  pixels_.assign(DataSize(width_, height_, format_), 0);
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> data) {
  const std::size_t want = DataSize(width_, height_, format_);
  if (BytesPerPixel(format_) != 0 && data.size() != want) return false;
  pixels_.assign(data.begin(), data.end());
  return true;
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, std::vector<uint8_t> pixels) {
  if (width < 0 || height < 0) return false;
  if (BytesPerPixel(format) != 0 && pixels.size() != DataSize(width, height, format)) return false;
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_ = std::move(pixels);
  return true;
}

Color32Bytes Texture2D::GetPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const int bpp = BytesPerPixel(format_);
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(bpp);
  if (bpp == 0 || at + static_cast<std::size_t>(bpp) > pixels_.size()) return {};
  const uint8_t* p = pixels_.data() + at;
  switch (format_) {
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    case TextureFormat::ARGB32: return {p[1], p[2], p[3], p[0]};
    case TextureFormat::BGRA32: return {p[2], p[1], p[0], p[3]};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::Alpha8: return {0, 0, 0, p[0]};
    case TextureFormat::R8: return {p[0], 0, 0, 255};
    default: return {};
  }
}

void Texture2D::SetPixel32(int x, int y, Color32Bytes c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const int bpp = BytesPerPixel(format_);
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(bpp);
  if (bpp == 0 || at + static_cast<std::size_t>(bpp) > pixels_.size()) return;
  uint8_t* p = pixels_.data() + at;
  switch (format_) {
    case TextureFormat::RGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case TextureFormat::ARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
    case TextureFormat::BGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; break;
    case TextureFormat::RGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    case TextureFormat::Alpha8: p[0] = c.a; break;
    case TextureFormat::R8: p[0] = c.r; break;
    default: break;
  }
}

std::vector<Color32Bytes> Texture2D::GetPixels32() const {
  std::vector<Color32Bytes> out;
  out.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(GetPixel32(x, y));
  return out;
}

bool Texture2D::SetPixels32(const std::vector<Color32Bytes>& pixels) {
  if (pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) return false;
  std::size_t i = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel32(x, y, pixels[i++]);
  return true;
}

}  // namespace engine
