#pragma once
// A scene material description. Wrapping a finished engine material (the scene renderer's case)
// it knows whether the shader has the alpha-clip pre-depth pass and hands out, made once on
// first use, the variants that instanced drawing needs: mirrored (front faces culled),
// light-mapped and light-probe-lit, and their mirrored forms, plus the render pipeline's copies.
// As an authored asset it describes a material from scratch (shader name, packed values,
// textures, keywords) and builds the engine material itself. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Vector4.h"
#include "resources/materials/MaterialBlockSetter.h"

namespace ZRender {

class ShaderEx;

class MaterialEx final : public engine::DataAsset {
 public:
  using MaterialHandle = engine::Handle<engine::Material>;

  std::vector<std::string> key4;
  std::vector<std::string> key;
  std::vector<std::string> kws;
  std::vector<uint8_t> buf;  // one 16-byte vector per key4 entry, then one float per key entry
  std::vector<std::string> tks;
  std::vector<engine::Handle<engine::Texture>> texs;
  std::vector<std::string> tkas;
  std::string shaderName;
  std::vector<engine::Vector4> MatParams;
  std::vector<int32_t> taids;
  bool mc = false;
  std::vector<engine::Vector4> MeshConst;
  int32_t renderQueue = 2000;
  bool instance = true;
  bool prez = false;
  int32_t cull = 2;  // the value of "_Cull" for new materials
  MaterialHandle mat;
  bool NoCombine = false;
  MaterialHandle _fmat;
  bool shaderFix = false;
  std::weak_ptr<ShaderEx> shader;
  bool _dispose = false;
  std::vector<MaterialHandle> materials;
  int32_t MergeCount = 0;
  int32_t P4Count = 0;
  MaterialHandle _lightmap, _lightprob, _lightmapf, _lightprobf;
  std::vector<uint8_t> rtstates;
  bool useArray = false;
  MaterialHandle srp_normal, srp_lightprob;

  void Initial();

  engine::Material* Normal() const { return mat.get(); }
  engine::Material* fmat();
  engine::Material* LightmapOn();
  engine::Material* LightmapProb();
  engine::Material* LightmapOnF();
  engine::Material* LightmapProbF();
  void RequireSrpNormal();
  void RequireSrpLightprob();
  // Null for a negative index or while there is no material to copy.
  engine::Material* RequireSrpLightmap(int32_t index);
  engine::Material* GetSrpMat(int32_t mid, bool flip, int32_t srpID);
  void RequireTex(int32_t mid);

  void Apply(engine::Material& material) const;
  void Apply(std::vector<std::shared_ptr<MaterialBlockSetter>>& setters) const;
  void SetTK(engine::Material& material) const;
  void FillParams(engine::Material& material, int32_t offset) const;
  void ResetShader();
  void Dispose();

  static void RegisterType();

 private:
  // A copy of `mat` with the description's arrays, the keywords, the cull value (when given),
  // the render queue and instancing.
  engine::Material* Variant(std::initializer_list<const char*> keywords, const float* cullValue);
  // A copy of `mat` with the keywords, the render queue and instancing off.
  engine::Material* PipelineVariant(std::initializer_list<const char*> keywords);
  engine::Material* MergedMaterial(bool flip, const int32_t* paramsOffset);
  std::string FirstTextureName() const;
};

}  // namespace ZRender
