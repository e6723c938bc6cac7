#pragma once
// Textures with their pixels in CPU memory. Formats keep the engine's numbers; the ones with a
// fixed pixel size can be read and written pixel by pixel, the others only as raw data.
//
// A texture's pixels live in a native image (TextureImage) that stands for the device-side
// texture: GetNativeTexturePtr() names it by a handle, and UpdateExternalTexture(handle) points
// the texture at another image, so everything that uses the texture reads the other pixels
// while the texture object stays the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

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

// A native image: every slice's mip levels, level 0 first. Sizes halve per level (at least 1).
struct TextureImage {
  int width = 0;
  int height = 0;
  int slices = 1;
  int mipCount = 1;
  TextureFormat format = TextureFormat::RGBA32;
  std::vector<std::vector<uint8_t>> levels;  // slice * mipCount + mip
  std::intptr_t handle = 0;                  // never 0 once made by Make

  // A zero-filled image, registered under a fresh handle (a negative mip count: the full chain).
  static std::shared_ptr<TextureImage> Make(int width, int height, int slices, int mipCount, TextureFormat format);
  // The live image a handle names; null for 0, an unknown handle or a freed image.
  static std::shared_ptr<TextureImage> FromHandle(std::intptr_t handle);
  // Width and height of a mip level.
  int LevelWidth(int mip) const { return width >> mip > 0 ? width >> mip : 1; }
  int LevelHeight(int mip) const { return height >> mip > 0 ? height >> mip : 1; }
  std::vector<uint8_t>& Level(int slice, int mip) { return levels[static_cast<size_t>(slice * mipCount + mip)]; }
  const std::vector<uint8_t>& Level(int slice, int mip) const {
    return levels[static_cast<size_t>(slice * mipCount + mip)];
  }
};

// Mip levels of a full chain down to 1 × 1.
int FullMipCount(int width, int height);

class Texture : public Object {
 public:
  ~Texture() override;
  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode() const { return filter_; }
  void setFilterMode(FilterMode m) { filter_ = m; }
  TextureWrapMode wrapMode() const { return wrap_; }
  void setWrapMode(TextureWrapMode m) { wrap_ = m; }
  int mipmapCount() const { return image_ ? image_->mipCount : 1; }
  TextureFormat imageFormat() const { return image_ ? image_->format : TextureFormat::RGBA32; }

  // The handle of the native image the texture shows now.
  std::intptr_t GetNativeTexturePtr() const { return image_ ? image_->handle : 0; }
  // Shows the native image of `handle` from now on (the texture's own image when handle is its
  // own). An unknown or freed handle is refused with an engine error and changes nothing.
  bool UpdateExternalTexture(std::intptr_t handle);

  // The image the texture shows (the device copy operations work on it).
  const std::shared_ptr<TextureImage>& image() const { return image_; }

 protected:
  Texture() = default;
  // Makes a fresh own image and shows it.
  void MakeImage(int width, int height, int slices, int mipCount, TextureFormat format);

  int width_ = 0;
  int height_ = 0;
  FilterMode filter_ = FilterMode::Bilinear;
  TextureWrapMode wrap_ = TextureWrapMode::Repeat;
  // The texture's own image stays alive while another is shown, so a swap can be undone.
  std::shared_ptr<TextureImage> own_;
  std::shared_ptr<TextureImage> image_;
};

class Texture2D final : public Texture {
 public:
  Texture2D();
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false,
            bool linear = false);

  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  bool linear() const { return linear_; }
  bool isReadable() const { return readable_; }
  void setReadable(bool readable) { readable_ = readable; }

  // Level 0 of the image the texture shows.
  const std::vector<uint8_t>& GetRawTextureData() const { return image_->Level(0, 0); }
  // Level 0 of the image shown as writable elements of T (for RGBAFloat: four floats per texel);
  // empty when the data is not a whole number of T. The view lasts until the pixels are replaced.
  template <class T>
  std::span<T> GetPixelData() {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
    std::vector<uint8_t>& pixels = image_->Level(0, 0);
    if (pixels.size() % sizeof(T) != 0) return {};
    return {reinterpret_cast<T*>(pixels.data()), pixels.size() / sizeof(T)};
  }
  // What the render thread uploaded last (native texture updates write it).
  const std::shared_ptr<UploadedImage>& uploadedImage() const { return uploaded_; }
  // False (and nothing changes) when the data is not the size the texture needs.
  bool LoadRawTextureData(std::span<const uint8_t> data);
  // Replaces size, format and pixels at once (the bundle reader and image decoders use it).
  bool Reinitialize(int width, int height, TextureFormat format, std::vector<uint8_t> pixels);

  // Pixel access for RGBA32, ARGB32, BGRA32, RGB24, Alpha8 and R8; other formats answer zero.
  // Reads and writes go to level 0 of the image shown, in that image's size and format.
  Color32Bytes GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32Bytes c);
  std::vector<Color32Bytes> GetPixels32() const;
  bool SetPixels32(const std::vector<Color32Bytes>& pixels);
  // A block of level 0: `width` × `height` pixels from column x and row y, rows counted from the
  // bottom, row by row from the bottom one. Empty (or false, nothing written) unless the block
  // lies inside the image and, for SetPixels, `pixels` holds exactly width × height values.
  std::vector<Color32Bytes> GetPixels(int x, int y, int width, int height) const;
  bool SetPixels(int x, int y, int width, int height, const std::vector<Color32Bytes>& pixels);

  void Apply() { ++applyCount_; }
  int applyCount() const { return applyCount_; }

  // Float texels (RFloat, RGFloat, RGBAFloat) as colours; missing channels read 0 and are not
  // written. Other formats and pixels outside the texture answer zero / write nothing.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  // Uploads; with makeNoLongerReadable the CPU copy is no longer readable afterwards.
  void Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    (void)updateMipmaps;
    Apply();
    if (makeNoLongerReadable) readable_ = false;
  }

  // Bytes the pixels of this size and format take (0 for block formats of unknown layout).
  static std::size_t DataSize(int width, int height, TextureFormat format);

  // Copies a block of the active render texture to (destX, destY); parts outside either image
  // are left out. Defined with the PNG encoding (ImageConversion.h).
  void ReadPixels(const Rect& source, int destX, int destY);
  // The engine's 4 × 4 opaque black texture (made again after it was destroyed).
  static Texture2D* blackTexture();

 private:
  TextureFormat format_ = TextureFormat::RGBA32;
  bool mipChain_ = false;
  bool linear_ = false;
  bool readable_ = true;
  int applyCount_ = 0;
  std::shared_ptr<UploadedImage> uploaded_ = std::make_shared<UploadedImage>();
};

// A 2D texture array: `depth` slices of one size, format and mip count.
class Texture2DArray final : public Texture {
 public:
  Texture2DArray(int width, int height, int depth, TextureFormat format, int mipCount, bool linear);

  int depth() const { return depth_; }
  TextureFormat format() const { return format_; }
  bool linear() const { return linear_; }
  // Level `mip` of one slice (empty for a slice or level out of range).
  std::span<const uint8_t> GetSliceData(int slice, int mip = 0) const;
  Color32Bytes GetPixel32(int slice, int x, int y) const;
  // Blank slices of a new size, depth, format and mip count (bundle records use it); false and
  // nothing changed for a negative size or more than 64 MiB of pixels.
  bool Reinitialize(int width, int height, int depth, TextureFormat format, int mipCount);

 private:
  int depth_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool linear_ = false;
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
