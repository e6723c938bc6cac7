#pragma once
// Settings kept for the content authors' editor tools (mesh paint and the bake plane). Nothing
// at run time reads them; they load from bundles like every asset.
#include <string>

#include "engine/content/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/math/VectorInt.h"

namespace ZRender {

class MeshShaderType final : public engine::DataAsset {
 public:
  float brushSize = 10.0f;
  float brushStronger = 0.5f;
  int brushOrthValue = 2;
  bool showUV = false;
  int textureIndex = 0;
  int brushIndex = 0;
  bool isPaint = false;
  bool lastIsPaint = false;
};

class BakePlane final : public engine::Behaviour {
 public:
  engine::Vector2Int Size{512, 512};
  std::string ColorMapPath = "Assets/Arts/Scene/color.tga";
  std::string ShadowMapPath = "Assets/Arts/Scene/shadow.tga";
  std::string BlendMapPath = "Assets/Arts/Scene/blend.tga";
};

void RegisterAuthoringTypes();

}  // namespace ZRender
