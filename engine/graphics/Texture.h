#pragma once
// Textures with their pixels in CPU memory. Formats keep the engine's numbers; the ones with a
// fixed pixel size can be read and written pixel by pixel, the others only as raw data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

enum class TextureFormat {
  Alpha8 = 1,
  ARGB4444 = 2,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
  RGB565 = 7,
  R16 = 9,
  RGBA4444 = 13,
  BGRA32 = 14,
  RHalf = 15,
  RGHalf = 16,
  RGBAHalf = 17,
  RFloat = 18,
  RGFloat = 19,
  RGBAFloat = 20,
  R8 = 63,
  ETC2_RGBA8 = 47,
  ASTC_6x6 = 50,
};

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

// Bytes per pixel, 0 for block-compressed formats.
int BytesPerPixel(TextureFormat format);

// The image a texture has on the device: what the render thread last uploaded into it. Shared
// with the render thread, which may write it while the texture object is being destroyed.
class UploadedImage {
 public:
  void Write(std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    bytes_.assign(bytes.begin(), bytes.end());
    ++uploads_;
  }
  std::vector<uint8_t> bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  uint64_t uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> bytes_;
  uint64_t uploads_ = 0;
};

struct Color32Bytes {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32Bytes&) const = default;
};

class Texture : public Object {
 public:
  ~Texture() override;
  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode() const { return filter_; }
  void setFilterMode(FilterMode m) { filter_ = m; }
  TextureWrapMode wrapMode() const { return wrap_; }
  void setWrapMode(TextureWrapMode m) { wrap_ = m; }

 protected:
  Texture() = default;
  int width_ = 0;
  int height_ = 0;
  FilterMode filter_ = FilterMode::Bilinear;
  TextureWrapMode wrap_ = TextureWrapMode::Repeat;
};

class Texture2D final : public Texture {
 public:
  Texture2D() = default;
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  bool isReadable() const { return readable_; }
  void setReadable(bool readable) { readable_ = readable; }

  const std::vector<uint8_t>& GetRawTextureData() const { return pixels_; }
  // The CPU-side pixels as writable elements of T (for RGBAFloat: four floats per texel); empty
  // when the data is not a whole number of T. The view lasts until the pixels are replaced.
  template <class T>
  std::span<T> GetPixelData() {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
    if (pixels_.size() % sizeof(T) != 0) return {};
    return {reinterpret_cast<T*>(pixels_.data()), pixels_.size() / sizeof(T)};
  }
  // What the render thread uploaded last (native texture updates write it).
  const std::shared_ptr<UploadedImage>& uploadedImage() const { return uploaded_; }
  // False (and nothing changes) when the data is not the size the texture needs.
  bool LoadRawTextureData(std::span<const uint8_t> data);
  // Replaces size, format and pixels at once (the bundle reader and image decoders use it).
  bool Reinitialize(int width, int height, TextureFormat format, std::vector<uint8_t> pixels);

  // Pixel access for RGBA32, ARGB32, BGRA32, RGB24, Alpha8 and R8; other formats answer zero.
  Color32Bytes GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32Bytes c);
  std::vector<Color32Bytes> GetPixels32() const;
  bool SetPixels32(const std::vector<Color32Bytes>& pixels);

  void Apply() { ++applyCount_; }
  int applyCount() const { return applyCount_; }

  // Bytes the pixels of this size and format take (0 for block formats of unknown layout).
  static std::size_t DataSize(int width, int height, TextureFormat format);

 private:
  TextureFormat format_ = TextureFormat::RGBA32;
  bool mipChain_ = false;
  bool readable_ = true;
  std::vector<uint8_t> pixels_;
  int applyCount_ = 0;
  std::shared_ptr<UploadedImage> uploaded_ = std::make_shared<UploadedImage>();
};

// A font as a named asset: its family names and, when the bundle carries it, the font file.
class Font final : public Object {
 public:
  Font() = default;
  explicit Font(std::string name) { setName(std::move(name)); }
  const std::vector<std::string>& fontNames() const { return fontNames_; }
  void setFontNames(std::vector<std::string> names) { fontNames_ = std::move(names); }
  const std::vector<uint8_t>& data() const { return data_; }
  void setData(std::vector<uint8_t> data) { data_ = std::move(data); }
  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size; }

 private:
  std::vector<std::string> fontNames_;
  std::vector<uint8_t> data_;
  int fontSize_ = 0;
};

}  // namespace engine
