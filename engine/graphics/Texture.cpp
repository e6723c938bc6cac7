/*
 * Implements textures whose pixels are byte buffers in TextureImage objects, reached through
 * shared pointers and a registry of numeric handles. MakeImage creates and registers an image and
 * makes it both the texture's own and the one shown; UpdateExternalTexture later swaps only the
 * one shown. Pixel reads and writes go through the shown image and use its size and format, while
 * width_, height_ and format_ keep describing the texture itself. The registry has a mutex, but
 * the pixel buffers have none.
 */
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

// A result of 0 means that no per-pixel layout is known: pixel access then does nothing, and the
// raw-data loaders skip their size check.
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

namespace {

// Native images by handle. The map holds no image alive: a texture owns its images.
struct ImageRegistry {
  // Guards both the map and the counter below.
  std::mutex mutex;
  std::unordered_map<std::intptr_t, std::weak_ptr<TextureImage>> images;
  // Starts above 0, which stands for no image, and only counts up, so a stale handle cannot name a
  // newer image.
  std::intptr_t next = 0x1000;
};

ImageRegistry& Images() {
  static ImageRegistry r;
  return r;
}

// Each factor is widened before multiplying so the product is not computed in int. A 4 × 4 RGBA32
// level takes 64 bytes; an unknown layout gives 0.
std::size_t LevelBytes(int width, int height, TextureFormat format) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(BytesPerPixel(format));
}

// Answers all zeros for anything it cannot read. Rows are tightly packed: in an RGBA32 image 4
// wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
Color32Bytes ReadPixel(const std::vector<uint8_t>& data, int width, int height, TextureFormat format, int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const int bpp = BytesPerPixel(format);
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(bpp);
  // The buffer length is checked besides the dimensions, because Level hands out a plain vector
  // that its users can resize.
  if (bpp == 0 || at + static_cast<std::size_t>(bpp) > data.size()) return {};
  const uint8_t* p = data.data() + at;
  switch (format) {
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    case TextureFormat::ARGB32: return {p[1], p[2], p[3], p[0]};
    case TextureFormat::BGRA32: return {p[2], p[1], p[0], p[3]};
    // A format without alpha reads as opaque, whereas Alpha8 below reads as black with the stored
    // alpha.
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::Alpha8: return {0, 0, 0, p[0]};
    case TextureFormat::R8: return {p[0], 0, 0, 255};
    default: return {};
  }
}

// Mirrors ReadPixel's offsets and byte orders, so the two must change together. Channels the
// format lacks are dropped: (10, 20, 30, 40) written to RGB24 reads back with alpha 255.
void WritePixel(std::vector<uint8_t>& data, int width, int height, TextureFormat format, int x, int y,
                Color32Bytes c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const int bpp = BytesPerPixel(format);
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(bpp);
  if (bpp == 0 || at + static_cast<std::size_t>(bpp) > data.size()) return;
  uint8_t* p = data.data() + at;
  switch (format) {
    case TextureFormat::RGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case TextureFormat::ARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
    case TextureFormat::BGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; break;
    case TextureFormat::RGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    case TextureFormat::Alpha8: p[0] = c.a; break;
    case TextureFormat::R8: p[0] = c.r; break;
    default: break;
  }
}

}  // namespace

// Halves the larger side until it reaches 1: 8 × 2 goes 8, 4, 2, 1 and gives 4. A size of 0 still
// gives one level.
int FullMipCount(int width, int height) {
  int size = std::max(width, height);
  int n = 1;
  while (size > 1) {
    size >>= 1;
    ++n;
  }
  return n;
}

std::shared_ptr<TextureImage> TextureImage::Make(int width, int height, int slices, int mipCount,
                                                 TextureFormat format) {
  auto image = std::make_shared<TextureImage>();
  image->width = std::max(width, 0);
  image->height = std::max(height, 0);
  image->slices = std::max(slices, 1);
  const int full = FullMipCount(image->width, image->height);
  // For 8 × 2, a request of -1 gives 4 levels, 0 gives 1 and 9 gives 4.
  image->mipCount = mipCount < 0 ? full : std::clamp(mipCount, 1, full);
  image->format = format;
  // Level finds its buffer from slice and mipCount, so both counts must be final before this
  // resize and the loop after it.
  image->levels.resize(static_cast<size_t>(image->slices * image->mipCount));
  for (int s = 0; s < image->slices; ++s)
    for (int m = 0; m < image->mipCount; ++m)
      image->Level(s, m).assign(LevelBytes(image->LevelWidth(m), image->LevelHeight(m), format), 0);
  ImageRegistry& r = Images();
  std::lock_guard lock(r.mutex);
  // Freed images leave their entries behind; sweep them now and then.
  if (r.images.size() > 1024 && r.images.size() % 1024 == 0) {
    // First happens at 2048 entries and then at further multiples of 1024, so most calls avoid
    // scanning the whole map.
    std::erase_if(r.images, [](const auto& e) { return e.second.expired(); });
  }
  image->handle = r.next++;
  // The map stores a weak reference, so the returned pointer is the only owner at this point.
  r.images.emplace(image->handle, image);
  return image;
}

std::shared_ptr<TextureImage> TextureImage::FromHandle(std::intptr_t handle) {
  if (handle == 0) return nullptr;
  ImageRegistry& r = Images();
  std::lock_guard lock(r.mutex);
  auto it = r.images.find(handle);
  if (it == r.images.end()) return nullptr;
  // Locking turns the weak reference into an owner in one step, so the image cannot be freed
  // between the check and its use. An expired entry is dropped at once.
  auto image = it->second.lock();
  if (!image) r.images.erase(it);
  return image;
}

Texture::~Texture() = default;

void Texture::MakeImage(int width, int height, int slices, int mipCount, TextureFormat format) {
  // Replacing both pointers also ends any external image being shown. The previous own image is
  // freed unless something else still holds it.
  own_ = TextureImage::Make(width, height, slices, mipCount, format);
  image_ = own_;
}

bool Texture::UpdateExternalTexture(std::intptr_t handle) {
  std::shared_ptr<TextureImage> image = TextureImage::FromHandle(handle);
  if (!image) {
    Log::Error("UpdateExternalTexture: " + name() + ": no native texture " + std::to_string(handle));
    return false;
  }
  // The texture now shares ownership, so the image survives even if the texture that made it is
  // destroyed. own_ is untouched, which keeps its handle usable for switching back.
  image_ = std::move(image);
  return true;
}

std::size_t Texture2D::DataSize(int width, int height, TextureFormat format) { return LevelBytes(width, height, format); }

// Even an empty texture gets an image, which is why the methods below use image_ without a null
// check.
Texture2D::Texture2D() { MakeImage(0, 0, 1, 1, format_); }

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : format_(format), mipChain_(mipChain), linear_(linear) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  MakeImage(width_, height_, 1, mipChain ? FullMipCount(width_, height_) : 1, format_);
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> data) {
  const std::size_t want = DataSize(width_, height_, format_);
  // A 2 × 2 RGB24 texture accepts exactly 12 bytes; a format without a fixed pixel size accepts
  // any length.
  if (BytesPerPixel(format_) != 0 && data.size() != want) return false;
  image_->Level(0, 0).assign(data.begin(), data.end());
  return true;
}

// All checks come before the first assignment, so a refused call leaves the texture as it was.
bool Texture2D::Reinitialize(int width, int height, TextureFormat format, std::vector<uint8_t> pixels) {
  if (width < 0 || height < 0) return false;
  if (BytesPerPixel(format) != 0 && pixels.size() != DataSize(width, height, format)) return false;
  width_ = width;
  height_ = height;
  format_ = format;
  mipChain_ = false;
  // This gives the texture a new native handle, so one fetched earlier no longer names its image.
  MakeImage(width, height, 1, 1, format);
  // Must follow MakeImage, which fills level 0 with zeros.
  image_->Level(0, 0) = std::move(pixels);
  return true;
}

Color32Bytes Texture2D::GetPixel32(int x, int y) const {
  return ReadPixel(image_->Level(0, 0), image_->width, image_->height, image_->format, x, y);
}

void Texture2D::SetPixel32(int x, int y, Color32Bytes c) {
  WritePixel(image_->Level(0, 0), image_->width, image_->height, image_->format, x, y, c);
}

// Lists pixels row by row from y = 0, the order SetPixels32 expects, so the result can be passed
// straight back.
std::vector<Color32Bytes> Texture2D::GetPixels32() const {
  std::vector<Color32Bytes> out;
  out.reserve(static_cast<std::size_t>(image_->width) * static_cast<std::size_t>(image_->height));
  for (int y = 0; y < image_->height; ++y)
    for (int x = 0; x < image_->width; ++x) out.push_back(GetPixel32(x, y));
  return out;
}

namespace {
// Subtracts the offset instead of adding it to the size, since x + width could overflow int. The
// sign tests run first and keep the subtraction in range: in an image 8 wide, x = 6 allows a width
// of at most 2.
bool BlockInside(const TextureImage& image, int x, int y, int width, int height) {
  return x >= 0 && y >= 0 && width >= 1 && height >= 1 && width <= image.width - x && height <= image.height - y;
}
}  // namespace

std::vector<Color32Bytes> Texture2D::GetPixels(int x, int y, int width, int height) const {
  std::vector<Color32Bytes> out;
  if (!BlockInside(*image_, x, y, width, height)) return out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = y; row < y + height; ++row)
    for (int col = x; col < x + width; ++col) out.push_back(GetPixel32(col, row));
  return out;
}

bool Texture2D::SetPixels(int x, int y, int width, int height, const std::vector<Color32Bytes>& pixels) {
  // Both tests precede any write, so a bad block never leaves the image half changed. BlockInside
  // goes first, which guarantees positive sizes for the casts.
  if (!BlockInside(*image_, x, y, width, height) ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  // Runs on across rows: for a 2 × 2 block at (3, 1), pixels[2] lands on (3, 2).
  std::size_t i = 0;
  for (int row = y; row < y + height; ++row)
    for (int col = x; col < x + width; ++col) SetPixel32(col, row, pixels[i++]);
  return true;
}

bool Texture2D::SetPixels32(const std::vector<Color32Bytes>& pixels) {
  if (pixels.size() != static_cast<std::size_t>(image_->width) * static_cast<std::size_t>(image_->height)) return false;
  std::size_t i = 0;
  for (int y = 0; y < image_->height; ++y)
    for (int x = 0; x < image_->width; ++x) SetPixel32(x, y, pixels[i++]);
  return true;
}

Texture2DArray::Texture2DArray(int width, int height, int depth, TextureFormat format, int mipCount, bool linear)
    : depth_(std::max(depth, 0)), format_(format), linear_(linear) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  // An image has at least one slice, so a depth of 0 still gets one here while depth() reports 0.
  MakeImage(width_, height_, std::max(depth_, 1), mipCount, format);
}

std::span<const uint8_t> Texture2DArray::GetSliceData(int slice, int mip) const {
  // The smaller count is the limit: depth_ hides the spare slice of a zero-depth array, and the
  // image's count applies when an external image has fewer slices. The returned span is a view and
  // lasts only as long as that level's buffer.
  if (slice < 0 || slice >= std::min(depth_, image_->slices) || mip < 0 || mip >= image_->mipCount) return {};
  return image_->Level(slice, mip);
}

Color32Bytes Texture2DArray::GetPixel32(int slice, int x, int y) const {
  if (slice < 0 || slice >= std::min(depth_, image_->slices)) return {};
  return ReadPixel(image_->Level(slice, 0), image_->width, image_->height, image_->format, x, y);
}

namespace {
// Floats per texel, with 0 telling GetPixel and SetPixel to leave the format alone.
int FloatChannels(TextureFormat format) {
  switch (format) {
    case TextureFormat::RFloat: return 1;
    case TextureFormat::RGFloat: return 2;
    case TextureFormat::RGBAFloat: return 4;
    default: return 0;
  }
}
}  // namespace

Color Texture2D::GetPixel(int x, int y) const {
  const int n = FloatChannels(image_->format);
  if (n == 0 || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return {};
  const std::vector<uint8_t>& px = image_->Level(0, 0);
  // In an RGFloat image 4 wide, pixel (1, 1) starts at byte (4 + 1) * 2 * 4 = 40.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(n) * sizeof(float);
  if (at + static_cast<std::size_t>(n) * sizeof(float) > px.size()) return {};
  float v[4] = {0, 0, 0, 0};
  // Copying avoids reading raw bytes through a float pointer. Channels not copied keep the zeros
  // above, so RGFloat (0.5, 0.25) becomes (0.5, 0.25, 0, 0).
  std::memcpy(v, px.data() + at, static_cast<std::size_t>(n) * sizeof(float));
  return {v[0], v[1], v[2], v[3]};
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
  const int n = FloatChannels(image_->format);
  if (n == 0 || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return;
  std::vector<uint8_t>& px = image_->Level(0, 0);
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->width) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(n) * sizeof(float);
  if (at + static_cast<std::size_t>(n) * sizeof(float) > px.size()) return;
  const float v[4] = {c.r, c.g, c.b, c.a};
  // Copies just the channels the format stores; writing all four to RFloat would overwrite the
  // next three texels.
  std::memcpy(px.data() + at, v, static_cast<std::size_t>(n) * sizeof(float));
}

bool Texture2DArray::Reinitialize(int width, int height, int depth, TextureFormat format, int mipCount) {
  if (width < 0 || height < 0 || depth < 0) return false;
  const std::size_t slice = LevelBytes(width, height, format);
  // Divides the limit so that depth times slice size cannot overflow, and tests for 0 first to
  // avoid dividing by it. At 1024 × 1024 RGBA32 a slice is 4 MiB, so 16 slices pass and 17 are
  // refused.
  if (slice != 0 && static_cast<std::size_t>(std::max(depth, 1)) > (std::size_t{64} << 20) / slice) return false;
  depth_ = depth;
  format_ = format;
  width_ = width;
  height_ = height;
  MakeImage(width_, height_, std::max(depth_, 1), mipCount, format);
  return true;
}

}  // namespace engine

namespace engine {

Texture2D* Texture2D::blackTexture() {
  // The handle stops resolving once the texture is destroyed, and the next call then builds
  // another. Callers should ask again rather than keep the pointer.
  static Handle<Texture2D> black;
  if (Texture2D* t = black.get()) return t;
  auto* t = Object::New<Texture2D>(4, 4, TextureFormat::RGBA32);
  t->setName("BlackTexture");
  // A new image is all zeros, which is transparent, so alpha has to be written to make the black
  // opaque.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) t->SetPixel32(x, y, Color32Bytes{0, 0, 0, 255});
  t->Apply();
  black = t;
  return t;
}

}  // namespace engine
