/*
 * Builds sprites on a plain texture or on an atlas, detaches them from the atlas, and registers
 * their fields with the type and content registries.
 */
#include "framework/atlas/ZSprite.h"

#include "engine/content/RegistryTypes.h"
#include "framework/atlas/ZTexture.h"

namespace morvane::Framework {

namespace {
// Bundles and scripts find the type as soon as the class is linked in.
const bool registered = (ZSprite::RegisterType(), true);
}  // namespace

ZSprite::ZSprite(engine::Texture* t2d, engine::Rect r) : rect(r), mainTex(t2d) {
  pivot = {r.x + r.width / 2, r.y + r.height / 2};
}

ZSprite::ZSprite(ZTexture* data, engine::Rect r, int32_t id) : rect(r), MainAtlas(data), ID(id) {
  // The texture is taken from the atlas once, here; a null atlas leaves mainTex null.
  if (data) mainTex = engine::Handle<engine::Texture>(data->MainTexture());
}

void ZSprite::Destory() {
  if (ZTexture* atlas = MainAtlas.get()) {
    atlas->DestoryZSprite(this);
    // Clearing the handle makes a second call do nothing.
    MainAtlas = nullptr;
  }
}

void ZSprite::RegisterType() {
  (void)registered;
  // Registration runs at static initialization and may be called again, so both registries are
  // asked first.
  if (!engine::TypeRegistry::Find("ZSprite")) {
    engine::TypeBuilder<ZSprite>("ZSprite")
        .Field("pivot", &ZSprite::pivot)
        .Field("rect", &ZSprite::rect)
        .Field("border", &ZSprite::border)
        .Field("alignment", &ZSprite::alignment)
        .Field("uid", &ZSprite::uid)
        .Field("isMain", &ZSprite::isMain)
        .Field("localID", &ZSprite::localID)
        .Field("MainAtlas", &ZSprite::MainAtlas, "ZTexture")
        .Field("mainTex", &ZSprite::mainTex, "Texture")
        .Field("ID", &ZSprite::ID);
  }
  if (!engine::content::ContentTypes::Find("ZSprite")) engine::content::RegisterRegistryAsset<ZSprite>("ZSprite");
}

}  // namespace morvane::Framework
