#pragma once
// A custom renderer meant to draw many static objects from one blob of entity records with GPU
// instancing, grouped by mesh and material variant, each variant a set of per-draw overrides on
// one shared material. It is inert: creation reads the records, analyses the variants and
// registers; the cull only prepares its job's inputs; nothing calls its two draws.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"
#include "world/BatchCullJob.h"
#include "world/CustomRender.h"

namespace ZRender {

class MaterialBatchRender : public CustomRender {
 public:
  // One per-draw override of a variant: a colour, vector, float or texture by property name.
  struct BlockSetter {
    enum class Kind { Color, Vector, Float, Texture };
    Kind kind = Kind::Float;
    std::string name;
    engine::Color color;
    engine::Vector4 vector;
    float value = 0.0f;
    engine::Handle<engine::Texture> texture;
    void Apply(engine::MaterialPropertyBlock& block) const;
  };

  std::vector<engine::Handle<engine::Mesh>> Meshes;
  std::vector<engine::Handle<engine::Material>> Materials;
  std::vector<uint8_t> EntityData;
  std::vector<uint8_t> LodData;
  std::vector<uint16_t> areaData;
  float aabbSize = 1.0f;
  engine::MaterialPropertyBlock propertyBlock;
  BatchCullJob JobsA;
  std::vector<std::vector<BlockSetter>> blockSetters;
  int32_t preIndex = 0;
  int32_t curIndex = 0;
  bool OK = false;

  void Awake() override;
  void Cull() override;
  void Draw() override {}

  // Reads the whole 80-byte records of a blob (a trailing partial record is left out).
  static std::vector<StaticEntityData2> ReadEntities(std::span<const uint8_t> blob);
  // Copies the area's entity indices into the job; an area outside areaData selects nothing.
  void SelectArea(int32_t index);
  // The two draws no part of the system calls: the visible groups by variant, and the shadow
  // casters. Groups naming a mesh or variant that is not there are skipped.
  void RenderObject(const BatchCullJob& job);
  void RenderShadow(const BatchCullJob& job);

 private:
  // Per variant: the property overrides that turn the base material into the variant.
  void AnalyseVariants();
  bool areaWarned_ = false;
};

}  // namespace ZRender
