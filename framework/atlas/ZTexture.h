#pragma once
// An atlas: one texture that packs small textures at run time (with a cell allocator) or wraps a
// texture packed by a tool, with the sprites that name rectangles on it. Sprites are found
// through two process-wide registries, by guid (UIDKeys) and by text key (keySprites); atlases
// are listed in hImages from the moment they are made.
//
// Atlases and sprites are engine objects: make atlases with the New functions below, which
// register them once they exist.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "engine/math/VectorInt.h"
#include "framework/atlas/AtlasKeys.h"
#include "framework/atlas/Space2DTight.h"
#include "framework/atlas/ZSprite.h"
#include "framework/strings/StringSpan.h"

namespace morvane::Framework {

class ZTexture : public engine::Object {
 public:
  ZTexture() = default;
  ~ZTexture() override;

  // A packing atlas: a new square size × size texture in `format`, no mipmaps, linear; cells of
  // cellPixel pixels; an allocator of max(size / cellPixel, 8) cells per side.
  static ZTexture* New(int32_t size, int32_t cellPixel, engine::TextureFormat format);
  // Wraps a texture (read-only, no allocator, no sprite list).
  static ZTexture* New(engine::Texture2D* texture);
  // Wraps a texture with a whole-texture MainSprite registered in keySprites under key.
  static ZTexture* New(engine::Texture2D* texture, const std::string& key);
  // A sprite-sheet atlas over texture, its sprites read from dat. A blob shorter than it says
  // raises DataError to the caller, reading nothing past its end; the atlas and the sprites
  // read before stay (listed and registered).
  static ZTexture* New(engine::Texture2D* texture, std::span<const uint8_t> dat);

  std::optional<std::vector<engine::Handle<ZSprite>>> sprites;
  engine::Handle<ZSprite> MainSprite;
  bool ReadOnly = false;
  engine::Vector2Int _size;
  std::optional<Space2DTight> space;
  engine::Handle<engine::Texture2D> _tex;
  std::string guid;
  std::string key;
  engine::Vector2Int cellSize;

  // Packs t2d into a free slot and registers its sprite in keySprites under key. False for an
  // atlas without allocator, 7 free cells or fewer, a texture wider or taller than 8 cells, no
  // free slot, a slot that does not lie inside the texture, or a copy the device refuses.
  bool Insert(engine::Texture2D* t2d, int32_t trim, const std::string& key, ZSprite*& hs);
  ZSprite* CreateSprite(engine::Rect rect);
  ZSprite* QuerySprite(std::string_view uid) const;
  ZSprite* GetSprite(std::string_view name) const;
  ZSprite* GetSprite(const StringSpan& name) const;
  // Removes a listed sprite of a packing atlas (the last takes its place); anything else is left.
  void DestoryZSprite(ZSprite* sprite);
  // Destroys every sprite of the list, then takes the atlas out of hImages when it is listed.
  void OnDestory();

  engine::Texture2D* MainTexture() const { return _tex.get(); }
  engine::Vector2Int Size() const { return _size; }
  engine::Vector2Int CellSize() const { return cellSize; }

  static int32_t GetFixSize(int32_t len);
  static ZSprite* QuerySprite(std::string_view key, std::string_view name);
  static bool QuerySprite(const std::string& key, ZSprite*& sprite);
  static bool QuerySprite(const ShortGuid& guid, ZSprite*& sprite);
  static void RemoveSprite(ZSprite* sprite);

  // The registries. Adding under a key already present keeps the entry there.
  static std::unordered_map<ShortGuid, GUIDKey> UIDKeys;
  static std::unordered_map<std::string, KeySprite> keySprites;
  static std::vector<engine::Handle<ZTexture>> hImages;
  static void AddKey(const std::string& key, ZSprite* sprite);
  static void AddGuid(const ShortGuid& guid, ZSprite* sprite);
  // Tests: empty the registries.
  static void ResetRegistries();

  static void RegisterType();

 protected:
  void OnTeardown() override;

 private:
  void Wrap(engine::Texture2D* texture);
  void ReadSheet(std::span<const uint8_t> dat);
  bool ownsTexture_ = false;
  bool destroyed_ = false;
};

}  // namespace morvane::Framework
