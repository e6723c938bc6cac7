/*
 * Makes the terrain asset loadable and prepares its materials. A codec turns the node array into
 * raw bytes and back, and the type registers itself during static initialisation with that array
 * among its fields. The two material steps are separate, so the bake materials can be set up
 * independently of the patch material.
 */
#include "world/terrain/QTreeTerrainData.h"

#include <cstring>
#include <string>

#include "engine/content/RegistryTypes.h"
#include "engine/srp/RenderPipeline.h"

namespace engine {

// The tree travels as the bytes of its node records; a length that is not a whole number of
// records is refused (the field keeps its value).
template <>
struct FieldCodec<std::vector<ZRender::QTree>> {
  static std::string Name() { return "QTreeBytes"; }
  static nlohmann::json ToJson(const std::vector<ZRender::QTree>& tree) {
    std::vector<uint8_t> bytes(tree.size() * ZRender::QTree::Size);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), tree.data(), bytes.size());
    return FieldCodec<std::vector<uint8_t>>::ToJson(bytes);
  }
  static std::vector<ZRender::QTree> FromJson(const nlohmann::json& j) {
    const std::vector<uint8_t> bytes = FieldCodec<std::vector<uint8_t>>::FromJson(j);
    // With 36-byte records, 72 bytes give two nodes, while 80 bytes give no array and end in the
    // exception.
    auto tree = ZRender::QTree::ReadArray(bytes);
    if (!tree) throw JsonValueError("the terrain tree is not a whole number of nodes");
    return std::move(*tree);
  }
};

}  // namespace engine

namespace ZRender {

namespace {
// The comma expression runs the registration for its side effect and yields true to initialise the
// constant.
const bool registered = (QTreeTerrainData::RegisterType(), true);
}  // namespace

void QTreeTerrainData::InitialMat() {
  engine::Material* mat = material.get();
  // Without a patch material the method ends here, so the simple material gets no shadow keyword
  // either.
  if (!mat) return;
  mat->SetVectorArray("_LayerArgs", layerArgs);
  mat->EnableKeyword("LIGHTMAP_ON");
  mat->EnableKeyword("_ADDITIONAL_LIGHTS");
  const engine::RenderPipelineAsset* asset = engine::RenderPipeline::asset();
  if (!asset || !asset->supportsMainLightShadows) return;
  // Exactly one of the two keywords is chosen: a cascade count of 4 takes the cascade variant, a
  // count of 1 the plain one.
  const char* keyword = asset->shadowCascadeCount > 1 ? "_MAIN_LIGHT_SHADOWS_CASCADE" : "_MAIN_LIGHT_SHADOWS";
  mat->EnableKeyword(keyword);
  if (engine::Material* simple = simpleMat.get()) simple->EnableKeyword(keyword);
}

void QTreeTerrainData::InitialBakeMat() {
  // Each of the three materials is optional on its own; a missing one does not stop the others.
  if (engine::Material* bake = bakeMat.get()) bake->SetVectorArray("_LayerArgs", layerArgs);
  for (engine::Material* m : {simpleMat.get(), simpleBase.get()}) {
    if (!m) continue;
    m->EnableKeyword("LIGHTMAP_ON");
    m->EnableKeyword("_ADDITIONAL_LIGHTS");
  }
}

void QTreeTerrainData::RegisterType() {
  (void)registered;
  // Makes repeated calls harmless, as both static initialisation and an explicit call can get
  // here.
  if (engine::TypeRegistry::Find("QTreeTerrainData")) return;
  // The base may not be registered yet, because the order of static initialisation across source
  // files is not fixed.
  if (!engine::TypeRegistry::Find("DataAsset")) engine::TypeBuilder<engine::DataAsset>("DataAsset").Register();
  engine::TypeBuilder<QTreeTerrainData, engine::DataAsset>("QTreeTerrainData", "DataAsset")
      .Field("layer", &QTreeTerrainData::layer)
      .Field("worldPos", &QTreeTerrainData::worldPos)
      .Field("TerrainSize", &QTreeTerrainData::TerrainSize)
      .Field("TerrainScale", &QTreeTerrainData::TerrainScale)
      .Field("CellSize", &QTreeTerrainData::CellSize)
      .Field("material", &QTreeTerrainData::material, "Material")
      .Field("bakeMat", &QTreeTerrainData::bakeMat, "Material")
      .Field("simpleMat", &QTreeTerrainData::simpleMat, "Material")
      .Field("simpleBase", &QTreeTerrainData::simpleBase, "Material")
      .Field("tree", &QTreeTerrainData::tree)
      .Field("layerArgs", &QTreeTerrainData::layerArgs)
      .Field("heightMap", &QTreeTerrainData::heightMap, "Texture")
      .Field("bake_diff", &QTreeTerrainData::bake_diff, "Texture")
      .Field("bake_nors", &QTreeTerrainData::bake_nors, "Texture")
      .Field("terr_diff", &QTreeTerrainData::terr_diff, "Texture2DArray")
      .Field("terr_nors", &QTreeTerrainData::terr_nors, "Texture2DArray")
      .Register();
  engine::content::RegisterRegistryAsset<QTreeTerrainData>("QTreeTerrainData");
}

}  // namespace ZRender
