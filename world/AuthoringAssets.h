#pragma once
// Settings kept for the content authors' editor tools (mesh paint and the bake plane). Nothing
// at run time reads them; they load from bundles like every asset.
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Vector4.h"
#include "engine/math/VectorInt.h"
#include "resources/animation/Shift.h"
#include "resources/materials/TexSwap.h"

namespace ZRender {

struct LodDetail {
  bool fold = false;
  engine::Vector4 CompressLevel{0.8f, 0.5f, 0.3f, 2.0f};
  bool compress = true;
  int RemoveSamllParts = 3;
  bool RecalculateNolmals = true;
  int NrSteps = 1;
  float ProtectNormals = 1.0f;
  float ProtectUV = 1.0f;
  float ProtectEdage = 1.0f;
  float ProtectTriangles = 1.0f;
  engine::Handle<engine::Mesh> ori;
  std::vector<engine::Handle<engine::Mesh>> meshes;
};

struct LodSetting {
  engine::Vector4 lodgroup{0.5f, 0.25f, 0.03f, 3.0f};
  bool shadow = false;
  int shadowLevel = 0;
  std::vector<LodDetail> details;
};

class MeshLODAid final : public engine::DataAsset {
 public:
  engine::Handle<engine::GameObject> Target;
  LodSetting setting;
};

class AniPreviewAid final : public engine::DataAsset {
 public:
  std::string aniFolder;
  std::vector<Runtime::Render::Shift> tpose;
  std::vector<std::string> bones;
};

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

// Holds one texture swap asset on a scene object; the asset does the swapping when it is
// enabled, so the component only keeps it referenced and loaded with the scene.
class TextureSwap final : public engine::Behaviour {
 public:
  engine::Handle<ZFramework::Data::TexSwap> swap;
};

void RegisterAuthoringTypes();

}  // namespace ZRender
