#pragma once
// A named rectangle on an atlas texture.
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace morvane::Framework {

class ZTexture;

class ZSprite : public engine::Object {
 public:
  ZSprite() = default;
  // On a texture without an atlas; pivot at the rectangle's centre in texture pixels.
  ZSprite(engine::Texture* t2d, engine::Rect r);
  // On an atlas; pivot (0, 0) until the caller sets it.
  ZSprite(ZTexture* data, engine::Rect r, int32_t id);

  engine::Vector2 pivot;
  engine::Rect rect;
  engine::Vector4 border;
  float alignment = 0.0f;
  std::string uid;
  bool isMain = false;
  uint32_t localID = 0;
  engine::Handle<ZTexture> MainAtlas;
  engine::Handle<engine::Texture> mainTex;
  int32_t ID = 0;

  engine::Texture* MainTexture() const { return mainTex.get(); }
  // Leaves its atlas's sprite list (a read-only atlas keeps it) and forgets the atlas.
  void Destory();

  static void RegisterType();
};

}  // namespace morvane::Framework
