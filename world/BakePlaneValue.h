#pragma once
// The bake plane's values that the ground shaders read: the most recently made set is current.
// A set leaves `Instance` when it is released (Destory) or destroyed, unless a newer one is
// current.
#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace ZRender {

class BakePlaneValue {
 public:
  static inline BakePlaneValue* Instance = nullptr;

  BakePlaneValue() { Instance = this; }
  ~BakePlaneValue() { Destory(); }
  BakePlaneValue(const BakePlaneValue&) = delete;
  BakePlaneValue& operator=(const BakePlaneValue&) = delete;

  engine::Color BakeGI{0.5f, 0.5f, 0.5f, 1.0f};
  float maxShadowDistance = 100.0f;
  engine::Vector4 BakePlaneRect{};
  engine::Handle<engine::Texture> BakePlaneTexture;

  void Destory() {
    if (Instance == this) Instance = nullptr;
  }
};

}  // namespace ZRender
