/*
 * Builds a small test world and adds it to a content folder as five bundles: the rock mesh, the
 * light-map set, the scene template, the light template and the world data. The parts find each
 * other by name and index, so the key, the mesh group and "rock" must agree wherever they appear.
 * The tree's leaves refer to runs of one shared entity list, which is why entities are appended
 * leaf by leaf.
 */
#include "tools/player/DemoWorld.h"

#include <cstdint>
#include <vector>

#include "framework/strings/ShortGuid.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/MaterialTableWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"
#include "tools/content/WorldWriter.h"

namespace morvane::tools {
namespace {

// Reaches half a unit either side of the origin, the same half size Rock gives as its extent.
constexpr float kCube[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
// The rocks stand on a grid one unit apart, from this far in front of the camera.
constexpr float kNear = 8;

// An unrotated, unscaled instance: only the translation column of the matrix is filled, and the
// centre repeats it so that the bounds stay with the drawn rock.
ZRender::EntityInfo Rock(float x, float z) {
  ZRender::EntityInfo e;
  e.matrix = engine::Matrix4x4::identity;
  e.matrix(0, 3) = x;
  e.matrix(2, 3) = z;
  e.center = {x, 0, z};
  e.extent = {0.5f, 0.5f, 0.5f};
  e.lodsize = 1;
  e.context.type = 0;  // an instance of group 0
  e.context.index = 0;
  return e;
}

}  // namespace

void DemoWorld::Add(ContentFolder& folder) {
  const std::string key = Key;
  const Framework::ShortGuid meshGroup{2026, 0xd3e0};
  {
    BundleWriter w;
    w.AddMesh("rock", kCube);
    folder.AddBundle("mesh/" + meshGroup.ToString(), std::move(w));
  }
  {
    BundleWriter w;
    const uint8_t px[] = {90, 90, 90, 255};
    const auto t0 = w.AddTexture("assets/" + key + "/lm_0.png", 1, 1, px);
    const auto set = w.AddObject("LightmapEx", "lightex", {{"lightex", {{{"lightmapColor", BundleWriter::Ref(t0)}}}}});
    w.AddAsset("assets/" + key + "/lightex.asset", set);
    folder.AddBundle(key + "/lightex", std::move(w));
  }
  {
    BundleWriter w;
    w.AddAsset("assets/" + key + "/scene.prefab", w.AddGameObject(key + "_root"));
    folder.AddBundle(key + "/scene", std::move(w));
  }
  {
    BundleWriter w;
    w.AddAsset("assets/" + key + "/light.prefab", w.AddGameObject(key + "_sun"));
    folder.AddBundle(key + "/light", std::move(w));
  }

  // A root over four leaves, one per quarter of the grid.
  WorldTree tree;
  // With Side 16, half is 8, so the root spans x from -8 to 8 and z from 8 to 24.
  const float half = Side / 2.0f;
  ZRender::QTInfo root;
  root.aabb.center = {0, 0, kNear + half};
  root.aabb.extents = {half, 1, half};
  // The root is pushed first, so its four children take nodes 1 to 4.
  root.nodeOffset = 1;
  root.nodeCount = 4;
  tree.nodes.push_back(root);
  for (int q = 0; q < 4; ++q) {
    // For q = 3 both starts are 8, which puts the leaf's centre at x 4, z 20 with extents of 4.
    // Side has to be even: the integer halves would leave out the last row and column of an odd
    // one.
    const int x0 = (q % 2) * (Side / 2), z0 = (q / 2) * (Side / 2);
    ZRender::QTInfo leaf;
    leaf.aabb.center = {x0 - half + half / 2, 0, kNear + z0 + half / 2};
    leaf.aabb.extents = {half / 2, 1, half / 2};
    // Taken before the leaf's rocks are appended: the leaves start at 0, 64, 128 and 192, with 64
    // rocks each.
    leaf.eleOffset = static_cast<uint16_t>(tree.entities.size());
    for (int z = z0; z < z0 + Side / 2; ++z)
      for (int x = x0; x < x0 + Side / 2; ++x) tree.entities.push_back(Rock(x - half + 0.5f, kNear + z + 0.5f));
    leaf.eleCount = static_cast<uint16_t>(tree.entities.size() - leaf.eleOffset);
    tree.nodes.push_back(leaf);
  }
  WorldTable table;
  table.trees.push_back(std::move(tree));

  WorldBundle world;
  world.assetName = "assets/scenedata/" + key + "_sd.asset";
  world.blob = BuildWorldTable(table);
  const nlohmann::json lod = {{"max", 1}, {"index", {0, 0, 0, 0}}, {"lightST", {0, 0, 0, 0}}, {"matid", {3, 0, 0, 0}}};
  world.world = {{"GrassEnd", 0},
                 {"insRenders", {{{"layer", 0}, {"subMesh", 0}, {"state", 1}}}},
                 {"insGroups",
                  {{{"layer", 0},
                    {"maxSD", 50.0},
                    {"lsd", {0.5, 0.2, 0.0}},
                    {"lod0", lod},
                    {"renderCount", 1},
                    {"lights", {{{"lightMod", 1}, {"lightMap", 2}, {"reflect", 1}, {"lightST", {1, 1, 0, 0}}}}}}}}};
  MaterialTable mats;
  mats.shaders = {"Game/Lit"};
  mats.materials = {MaterialRecord{}};
  // The instance render's material and mesh: material 0, the mesh table's "rock".
  SrpPack pack;
  pack.assets = {{0, 0, 0}};
  world.blobs = {{"mat", mats.Build()},
                 {"mesh", SceneMeshBlob{{meshGroup}, {"rock"}}.Build()},
                 {"srpIns", BuildSrpPack(pack)}};
  BundleWriter w;
  AddWorldScene(w, world);
  folder.AddBundle("scenedata/" + key + "_sd", std::move(w));
}

}  // namespace morvane::tools
