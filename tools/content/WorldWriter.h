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
