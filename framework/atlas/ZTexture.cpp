/*
 * Manages two kinds of atlas: a writable one that owns its texture and is filled by Insert through
 * a cell allocator, and a read-only one wrapped around an existing texture, optionally with
 * sprites read from a binary sheet. Sprites are found through process-wide maps by text key or
 * guid, or by name within an atlas; the atlases themselves are listed in hImages. These registries
 * hold handles, so lookups must cope with objects that are gone. OnDestory takes down the sprites
 * before the texture and unlists the atlas.
 */
#include "framework/atlas/ZTexture.h"

#include <algorithm>
#include <functional>

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Graphics.h"
#include "framework/data/ByteFixStream.h"

namespace morvane::Framework {

namespace {
// Bundles and scripts find the type as soon as the class is linked in.
const bool registered = (ZTexture::RegisterType(), true);
}  // namespace

using engine::Handle;
using engine::Object;

namespace {
// A sprite record after its name, as the sheet stores it (little-endian, unaligned).
struct SheetRecord {
  uint32_t guid[4];  // low then high
  int32_t unused;
  float rect[4];
  float border[4];
  float pivot[2];
};
// 16 + 4 + 16 + 16 + 8 = 60 bytes: the struct has no padding, so it can be read straight from the
// sheet's bytes.
static_assert(sizeof(SheetRecord) == 60);
}  // namespace

std::unordered_map<ShortGuid, GUIDKey> ZTexture::UIDKeys;
std::unordered_map<std::string, KeySprite> ZTexture::keySprites;
std::vector<Handle<ZTexture>> ZTexture::hImages;

// hashCode is declared before key, so the hash is taken before k is moved from.
KeySprite::KeySprite(std::string k, ZSprite* s) : hashCode(HashOf(k)), key(std::move(k)), sprite(s) {}

int32_t KeySprite::HashOf(const std::string& key) {
  // Keeps the low 32 bits of std::hash, whose values depend on the standard library; don't store
  // them or compare them across builds.
  return static_cast<int32_t>(static_cast<uint32_t>(std::hash<std::string>{}(key)));
}

ZTexture::~ZTexture() = default;

ZTexture* ZTexture::New(int32_t size, int32_t cellPixel, engine::TextureFormat format) {
  auto* atlas = Object::New<ZTexture>();
  size = std::max(size, 0);
  cellPixel = std::max(cellPixel, 1);
  atlas->_tex = Object::New<engine::Texture2D>(size, size, format, false, true);
  // Lets OnDestory destroy the texture; wrapped textures don't get this flag and are left alone.
  atlas->ownsTexture_ = true;
  atlas->_size = {size, size};
  atlas->cellSize = {cellPixel, cellPixel};
  // The allocator needs at least 8 cells a side to have one block. A 64-pixel atlas with 16-pixel
  // cells has 4, raised to 8; 512 with 32 has 16, which is 2 × 2 blocks.
  atlas->space.emplace(std::max(size / cellPixel, 8));
  atlas->sprites.emplace();
  hImages.emplace_back(atlas);
  return atlas;
}

// Shared by the read-only constructions. It sets up no allocator, so Insert refuses these atlases;
// a null texture leaves _size as it was, but the atlas is still listed.
void ZTexture::Wrap(engine::Texture2D* texture) {
  _tex = texture;
  ReadOnly = true;
  if (texture) _size = {texture->width(), texture->height()};
  hImages.emplace_back(this);
}

ZTexture* ZTexture::New(engine::Texture2D* texture) {
  auto* atlas = Object::New<ZTexture>();
  atlas->Wrap(texture);
  return atlas;
}

ZTexture* ZTexture::New(engine::Texture2D* texture, const std::string& key) {
  auto* atlas = Object::New<ZTexture>();
  atlas->Wrap(texture);
  atlas->key = key;
  auto* main = Object::New<ZSprite>(
      atlas, engine::Rect(0, 0, static_cast<float>(atlas->_size.x), static_cast<float>(atlas->_size.y)), -1);
  main->isMain = true;
  main->pivot = {atlas->_size.x * 0.5f, atlas->_size.y * 0.5f};
  // The main sprite is kept outside the sprites list, so OnDestory has to destroy it separately.
  atlas->MainSprite = main;
  AddKey(key, main);
  return atlas;
}

ZTexture* ZTexture::New(engine::Texture2D* texture, std::span<const uint8_t> dat) {
  auto* atlas = Object::New<ZTexture>();
  atlas->Wrap(texture);
  // The name must be set before ReadSheet, which puts it in front of each sprite key.
  if (texture) atlas->setName(texture->name());
  atlas->ReadSheet(dat);
  return atlas;
}

// The reads must follow the sheet's order: guid string, cell width and height, 16-bit count, then
// a name and a fixed record per sprite. A count of zero or less gives an empty list.
void ZTexture::ReadSheet(std::span<const uint8_t> dat) {
  Data::Extension::ByteFixStream in{dat, 0};
  guid = in.ReadShortString().value_or(std::string());
  const int32_t cx = in.ReadInt32();
  const int32_t cy = in.ReadInt32();
  cellSize = {cx, cy};
  const int16_t count = in.ReadInt16();
  sprites.emplace();
  for (int32_t id = 0; id < count; ++id) {
    std::string spriteName = in.ReadShortString().value_or(std::string());
    // The whole record is checked before anything of it is used.
    const SheetRecord rec = in.Read<SheetRecord>();
    // The words are widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Words 1 and 2 give 0x200000001.
    const int64_t low = static_cast<int64_t>(static_cast<uint64_t>(rec.guid[0]) | static_cast<uint64_t>(rec.guid[1]) << 32);
    const int64_t high = static_cast<int64_t>(static_cast<uint64_t>(rec.guid[2]) | static_cast<uint64_t>(rec.guid[3]) << 32);
    const engine::Rect r(rec.rect[0], rec.rect[1], rec.rect[2], rec.rect[3]);
    const engine::Vector4 border(rec.border[0], rec.border[1], rec.border[2], rec.border[3]);
    const engine::Vector2 pivot(rec.pivot[0], rec.pivot[1]);
    auto* sprite = Object::New<ZSprite>(this, r, id);
    sprite->setName(spriteName);
    sprite->pivot = pivot;
    sprite->border = border;
    AddGuid(ShortGuid(low, high), sprite);
    // Sprite "ok" on atlas "ui" gets the key "ui/ok".
    AddKey(name() + "/" + spriteName, sprite);
    sprites->emplace_back(sprite);
  }
}

bool ZTexture::Insert(engine::Texture2D* t2d, int32_t trim, const std::string& spriteKey, ZSprite*& hs) {
  hs = nullptr;
  engine::Texture2D* tex = _tex.get();
  // Only atlases made with a size have an allocator.
  if (!space || !t2d || !tex) return false;
  // Once fewer than 8 cells are free, even a 1 × 1 request is refused.
  if (space->Space() <= 7) return false;
  const int32_t sw = t2d->width(), sh = t2d->height();
  if (sw <= 0 || sh <= 0 || cellSize.x <= 0 || cellSize.y <= 0) return false;
  // Rounds up to whole cells: 33 pixels in 16-pixel cells need (33 + 15) / 16 = 3.
  int32_t w = (sw + cellSize.x - 1) / cellSize.x;
  int32_t h = (sh + cellSize.y - 1) / cellSize.y;
  // One block holds at most 8 cells a side.
  if (w > 8 || h > 8) return false;
  // Widens each side to 1, 2, 4 or 8, so 3 becomes 4 and 5 becomes 8. The pair can still be a
  // shape Alloc2 refuses, such as 8 × 4.
  auto served = [](int32_t n) { return n <= 2 ? n : (n <= 4 ? 4 : 8); };
  w = served(w);
  h = served(h);
  engine::Vector2Int xy;
  if (!space->Alloc2(w, h, xy)) return false;
  const int64_t px = static_cast<int64_t>(cellSize.x) * xy.x;
  const int64_t py = static_cast<int64_t>(cellSize.y) * xy.y;
  // A grid larger than the texture (small atlases get at least 8 cells a side) has slots past
  // its edge.
  if (px + sw > tex->width() || py + sh > tex->height()) return false;
  if (!engine::Graphics::CopyTexture(*t2d, 0, 0, 0, 0, sw, sh, *tex, 0, 0, static_cast<int>(px),
                                     static_cast<int>(py)))
    return false;
  // The whole source is copied, but the sprite's rectangle leaves out trim pixels on each side: a
  // 64-pixel image at x 128 with trim 2 gives x 130 and width 60.
  const float tw = static_cast<float>(sw - 2 * trim), th = static_cast<float>(sh - 2 * trim);
  auto* sprite = Object::New<ZSprite>(
      this, engine::Rect(static_cast<float>(px + trim), static_cast<float>(py + trim), tw, th), 0);
  sprite->pivot = {tw / 2, th / 2};
  AddKey(spriteKey, sprite);
  hs = sprite;
  return true;
}

ZSprite* ZTexture::CreateSprite(engine::Rect r) {
  auto* sprite = Object::New<ZSprite>(this, r, 0);
  sprite->pivot = {r.x + r.width / 2, r.y + r.height / 2};
  // An atlas wrapped without a sheet has no list until its first sprite is created.
  if (!sprites) sprites.emplace();
  sprites->emplace_back(sprite);
  return sprite;
}

ZSprite* ZTexture::QuerySprite(std::string_view uid) const {
  if (!sprites) return nullptr;
  for (const auto& h : *sprites) {
    // Destroyed sprites read as null and are skipped; the first match in list order wins.
    if (ZSprite* s = h.get(); s && s->uid == uid) return s;
  }
  return nullptr;
}

ZSprite* ZTexture::GetSprite(std::string_view spriteName) const {
  if (!sprites) return nullptr;
  for (const auto& h : *sprites) {
    if (ZSprite* s = h.get(); s && s->name() == spriteName) return s;
  }
  return nullptr;
}

ZSprite* ZTexture::GetSprite(const StringSpan& spriteName) const { return GetSprite(spriteName.View()); }

void ZTexture::DestoryZSprite(ZSprite* sprite) {
  if (ReadOnly || !sprites || !sprite) return;
  auto& list = *sprites;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == sprite) {
      // The last entry fills the gap, so removal doesn't keep the list's order.
      list[i] = list.back();
      list.pop_back();
      return;
    }
  }
}

void ZTexture::OnDestory() {
  // OnTeardown also calls this, so the flag keeps the work from running twice.
  if (destroyed_) return;
  destroyed_ = true;
  if (sprites) {
    // From a copy: each sprite takes itself out of the list being walked.
    const std::vector<Handle<ZSprite>> copy = *sprites;
    for (const auto& h : copy) {
      if (ZSprite* s = h.get()) {
        // Detaching comes first, while the sprite and its atlas are both still alive.
        s->Destory();
        Object::Destroy(s);
      }
    }
  }
  if (ZSprite* main = MainSprite.get()) Object::Destroy(main);
  if (ownsTexture_) {
    if (engine::Texture2D* tex = _tex.get()) Object::Destroy(tex);
  }
  for (size_t i = 0; i < hImages.size(); ++i) {
    if (hImages[i].get() == this) {
      hImages[i] = hImages.back();
      hImages.pop_back();
      break;
    }
  }
}

void ZTexture::OnTeardown() {
  OnDestory();
  // Entries of atlases gone by other ways read as null; drop them too.
  std::erase_if(hImages, [this](const Handle<ZTexture>& h) { return !h.get() || h.get() == this; });
}

// The comparisons are strict: 31 gives 32, but 32 gives 64. Lengths of 512 and up give 1024.
int32_t ZTexture::GetFixSize(int32_t len) {
  if (len < 32) return 32;
  if (len < 64) return 64;
  if (len < 128) return 128;
  if (len < 256) return 256;
  if (len < 512) return 512;
  return 1024;
}

ZSprite* ZTexture::QuerySprite(std::string_view atlasName, std::string_view spriteName) {
  for (const auto& h : hImages) {
    ZTexture* atlas = h.get();
    // The first live atlas with this name decides the result; later ones with the same name aren't
    // searched. An empty sprite name asks for the main sprite, which may be null.
    if (!atlas || atlas->name() != atlasName) continue;
    if (spriteName.empty()) return atlas->MainSprite.get();
    return atlas->GetSprite(spriteName);
  }
  return nullptr;
}

bool ZTexture::QuerySprite(const std::string& spriteKey, ZSprite*& sprite) {
  auto it = keySprites.find(spriteKey);
  // An unknown key and a destroyed sprite look the same to the caller: null and false.
  sprite = it == keySprites.end() ? nullptr : it->second.sprite.get();
  return sprite != nullptr;
}

bool ZTexture::QuerySprite(const ShortGuid& g, ZSprite*& sprite) {
  auto it = UIDKeys.find(g);
  sprite = it == UIDKeys.end() ? nullptr : it->second.sprite.get();
  return sprite != nullptr;
}

void ZTexture::RemoveSprite(ZSprite* sprite) {
  // Both maps are scanned in full because a sprite may be registered under several keys. Null
  // removes the entries whose sprite is gone.
  std::erase_if(UIDKeys, [sprite](const auto& e) { return e.second.sprite.get() == sprite; });
  std::erase_if(keySprites, [sprite](const auto& e) { return e.second.sprite.get() == sprite; });
}

void ZTexture::AddKey(const std::string& spriteKey, ZSprite* sprite) {
  // try_emplace leaves an existing entry untouched, so the first sprite registered under a key
  // keeps it.
  keySprites.try_emplace(spriteKey, spriteKey, sprite);
}

void ZTexture::AddGuid(const ShortGuid& g, ZSprite* sprite) { UIDKeys.try_emplace(g, GUIDKey{g, sprite}); }

// Drops handles only; the atlases and sprites themselves aren't destroyed.
void ZTexture::ResetRegistries() {
  UIDKeys.clear();
  keySprites.clear();
  hImages.clear();
}

void ZTexture::RegisterType() {
  (void)registered;
  // Guards against adding the type twice, as this also runs during static initialization.
  if (!engine::TypeRegistry::Find("ZTexture")) {
    engine::TypeBuilder<ZTexture>("ZTexture")
        .Field("ReadOnly", &ZTexture::ReadOnly)
        .Field("_size", &ZTexture::_size)
        .Field("_tex", &ZTexture::_tex, "Texture2D")
        .Field("guid", &ZTexture::guid)
        .Field("key", &ZTexture::key)
        .Field("cellSize", &ZTexture::cellSize);
  }
  if (!engine::content::ContentTypes::Find("ZTexture")) engine::content::RegisterRegistryAsset<ZTexture>("ZTexture");
}

}  // namespace morvane::Framework
