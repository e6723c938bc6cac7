#pragma once
// Writes big-world content: the table blob of a quad-tree world (trees, entities, object renders,
// object instances and their render ranges), each record encoded field by field in its stored
// layout, and bundles holding a big-world scene data asset over such a blob.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "tools/content/BundleWriter.h"

namespace morvane::tools {

struct WorldTree {
  std::vector<ZRender::QTInfo> nodes;  // node 0 is the root
  std::vector<ZRender::EntityInfo> entities;
};

struct WorldTable {
  std::vector<WorldTree> trees;
  std::vector<ZRender::RenderInsData> others;
  std::vector<PrefabInstance> instances;
  std::vector<PrefabInstanceRC> ranges;  // empty: no range entry
};

// The blob and the entry numbers the world data names (-1 for none; `insrcs` 0 for none).
struct WorldTableBlob {
  std::vector<uint8_t> bytes;
  int32_t qtreesID = -1;
  int32_t entitiesID = -1;
  int32_t othersID = -1;
  int32_t insID = -1;
  int32_t insrcs = 0;
};

WorldTableBlob BuildWorldTable(const WorldTable& table);

// A building table: prefabs (entry id0), render infos (id1), light lists (id2, a list of lists)
// and renders (id3); entry numbers of empty parts are -1.
struct ComplexTable {
  std::vector<ZRender::ComplexPrefab> prefabs;
  std::vector<ZRender::RenderInfoD> rinfos;
  std::vector<std::vector<ZRender::MRenderInfo>> lights;
  std::vector<ZRender::ComplexRender> renders;
};
struct ComplexTableBlob {
  std::vector<uint8_t> bytes;
  int32_t id0 = -1, id1 = -1, id2 = -1, id3 = -1;
};
ComplexTableBlob BuildComplexTable(const ComplexTable& table);

// A table of float blocks, one entry per block (entry numbers in order from 0).
std::vector<uint8_t> BuildFloatTable(const std::vector<std::vector<float>>& blocks);

// A scene data pack blob (the world's `srpIns`): per instance render its material and mesh;
// the SRP entities' prefabs, LOD groups, renders (transform as rows 0-2), light data and
// per-entity light offsets; each table a u16 count and packed records.
struct SrpAssets {
  uint16_t mid = 0, meshA = 0, meshN = 0;
};
struct SrpPrefab {
  uint8_t layer = 0;
  float lod[3] = {0, 0, 0};
  uint16_t GroupOffset = 0;
  uint8_t GroupCount = 1, ro1 = 0, ro2 = 0;
};
struct SrpGroup {
  uint16_t RenderOffset = 0;
  uint8_t RenderCount = 0;
};
struct SrpRender {
  uint8_t SMC = 1;
  uint16_t MeshID = 0, MeshName = 0;
  uint16_t Mats[4] = {0, 0, 0, 0};
  float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};
struct SrpLight {
  uint8_t lightMod = 0, lightMap = 0, flip = 0;
  uint16_t reflect = 0;
  float lightST[4] = {0, 0, 0, 0};
};
struct SrpPack {
  std::vector<SrpAssets> assets;
  std::vector<SrpPrefab> prefabs;
  std::vector<SrpGroup> groups;
  std::vector<SrpRender> renders;
  std::vector<SrpLight> lights;
  std::vector<uint16_t> offsets;
};
std::vector<uint8_t> BuildSrpPack(const SrpPack& pack);

// One record of each kind in its stored layout (exposed for tests of odd records).
std::vector<uint8_t> EncodeNode(const ZRender::QTInfo& node);
std::vector<uint8_t> EncodeEntity(const ZRender::EntityInfo& entity);

// A big-world scene data bundle: the scene data asset first (the one a scene takes), then its
// world data and the table text. `world` holds the world data's authored fields (insGroups,
// insRenders, PrefabGuids, GrassEnd, effCount, ...); the entry numbers and the table come from
// `blob`; byte-array fields given in `blobs` (srpIns, mat, mesh, particle, ptcFab) go to the
// payload.
struct WorldBundle {
  std::string assetName = "scenedata";
  nlohmann::json world = nlohmann::json::object();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blobs;
  WorldTableBlob blob;
};
void AddWorldScene(BundleWriter& bundle, const WorldBundle& content);
void WriteWorldSceneBundle(const std::filesystem::path& path, const WorldBundle& content);

}  // namespace morvane::tools
