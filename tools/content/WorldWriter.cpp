/*
 * Encodes big-world, building and scene-pack data and assembles the bundle around a world table.
 * Record encoders write one record each; AddRecords joins a whole vector of them into one entry of
 * an array buffer and returns its number. The Build functions gather those numbers beside the
 * finished bytes, and AddWorldScene copies the world table's numbers into the world data object so
 * that they match the blob stored with it.
 */
#include "tools/content/WorldWriter.h"

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

namespace {

void Vec3(BinaryWriter& w, const engine::Vector3& v) {
  w.Float(v.x).Float(v.y).Float(v.z);
}

// A 32-byte record: six floats, then four 16-bit numbers.
void Node(BinaryWriter& w, const ZRender::QTInfo& n) {
  Vec3(w, n.aabb.center);
  Vec3(w, n.aabb.extents);
  w.UInt16(n.nodeCount).UInt16(n.nodeOffset).UInt16(n.eleCount).UInt16(n.eleOffset);
}

void Entity(BinaryWriter& w, const ZRender::EntityInfo& e) {
  // The matrix goes out column by column, so the row index runs fastest.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) w.Float(e.matrix(r, c));
  Vec3(w, e.center);
  Vec3(w, e.extent);
  // The zero byte after flip keeps the 16-bit fields that follow on an even offset; the whole
  // record is 100 bytes.
  w.Float(e.lodsize).Byte(e.flip).Byte(0);
  w.UInt16(e.context.type).UInt16(e.context.index).Int16(e.context.cullingIndex);
}

void Render(BinaryWriter& w, const ZRender::RenderInsData& r) {
  w.Int32(r.state).Int32(r.lightmapIndex);
  w.Float(r.lightmapOffset.x).Float(r.lightmapOffset.y).Float(r.lightmapOffset.z).Float(r.lightmapOffset.w);
  w.Int32(r.instanceID).Int32(r.renderID);
}

void Instance(BinaryWriter& w, const PrefabInstance& p) {
  Vec3(w, p.trans.pos);
  w.Float(p.trans.rotate.x).Float(p.trans.rotate.y).Float(p.trans.rotate.z).Float(p.trans.rotate.w);
  Vec3(w, p.trans.scale);
  w.UInt16(p.parentID).UInt16(p.prefabID);
}

// All records share one entry and no count is stored, so a reader has to derive it from the
// entry's length and the record size.
template <class T, class F>
int32_t AddRecords(ArrayBufferWriter& table, const std::vector<T>& records, F encode) {
  BinaryWriter w;
  for (const T& r : records) encode(w, r);
  return table.Add(w.bytes());
}

}  // namespace

std::vector<uint8_t> EncodeNode(const ZRender::QTInfo& node) {
  BinaryWriter w;
  Node(w, node);
  return w.Take();
}

std::vector<uint8_t> EncodeEntity(const ZRender::EntityInfo& entity) {
  BinaryWriter w;
  Entity(w, entity);
  return w.Take();
}

WorldTableBlob BuildWorldTable(const WorldTable& table) {
  ArrayBufferWriter out;
  WorldTableBlob blob;
  std::vector<int16_t> nodeIds;
  std::vector<int16_t> entityIds;
  for (const WorldTree& tree : table.trees) {
    // Each tree adds two entries, nodes then entities: two trees fill entries 0 to 3, giving
    // nodeIds {0, 2} and entityIds {1, 3}. Position i in both lists belongs to tree i, so an empty
    // tree part still gets its entry.
    nodeIds.push_back(static_cast<int16_t>(AddRecords(out, tree.nodes, Node)));
    entityIds.push_back(static_cast<int16_t>(AddRecords(out, tree.entities, Entity)));
  }
  if (!table.trees.empty()) {
    // The lists come after the tree entries because they hold those entries' numbers.
    blob.qtreesID = out.AddList(nodeIds);
    blob.entitiesID = out.AddList(entityIds);
  }
  if (!table.others.empty()) blob.othersID = AddRecords(out, table.others, Render);
  if (!table.instances.empty()) blob.insID = AddRecords(out, table.instances, Instance);
  if (!table.ranges.empty()) {
    BinaryWriter w;
    for (const PrefabInstanceRC& rc : table.ranges) w.UInt16(rc.renderStart).UInt16(rc.renderCount);
    // Entry 0 reads as "no ranges", so the range entry never takes it.
    if (table.trees.empty() && blob.othersID < 0 && blob.insID < 0) out.Add(std::span<const uint8_t>{});
    // With ranges as the only content, the empty entry above takes 0 and the ranges get 1.
    blob.insrcs = out.Add(w.bytes());
  }
  blob.bytes = out.Build();
  return blob;
}

ComplexTableBlob BuildComplexTable(const ComplexTable& table) {
  ArrayBufferWriter out;
  ComplexTableBlob blob;
  if (!table.prefabs.empty())
    blob.id0 = AddRecords(out, table.prefabs, [](BinaryWriter& w, const ZRender::ComplexPrefab& p) {
      w.Int32(p.layer).Int32(p.layerMask).Float(p.maxSD);
      Vec3(w, p.lsd);
      for (const auto& l : {p.lod0, p.lod1, p.lod2}) w.UInt16(l.a).UInt16(l.b);
    });
  if (!table.rinfos.empty())
    blob.id1 = AddRecords(out, table.rinfos, [](BinaryWriter& w, const ZRender::RenderInfoD& r) {
      // The zero after matId puts meshI at offset 8, and the one after meshC brings the matrix to
      // offset 16, for an 80-byte record.
      w.UInt16(r.state).UInt16(r.gourpId).UInt16(r.matId).UInt16(0).Int32(r.meshI).UInt16(r.meshC).UInt16(0);
      for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) w.Float(r.trans(row, c));
    });
  if (!table.lights.empty()) {
    std::vector<int16_t> ids;
    for (const auto& list : table.lights)
      ids.push_back(static_cast<
                    int16_t>(AddRecords(out, list, [](BinaryWriter& w, const ZRender::MRenderInfo& m) {
        // The zeros fill the first 8 bytes, so reflect starts on a 4-byte boundary; a record is 28
        // bytes.
        w.Byte(m.lightMod).Byte(static_cast<uint8_t>(m.lightMap)).Byte(m.flip).Byte(0).Int16(m.occ).UInt16(0);
        w.Int32(m.reflect).Float(m.lightST.x).Float(m.lightST.y).Float(m.lightST.z).Float(m.lightST.w);
      })));
    // id2 names the list of entry numbers, not the light data itself. An empty inner list still
    // adds an entry, so list positions match table.lights.
    blob.id2 = out.AddList(ids);
  }
  if (!table.renders.empty())
    blob.id3 = AddRecords(out, table.renders, [](BinaryWriter& w, const ZRender::ComplexRender& r) {
      // Three bytes per record, with no padding.
      w.Byte(r.layer).Byte(r.state).Byte(r.subMesh);
    });
  blob.bytes = out.Build();
  return blob;
}

std::vector<uint8_t> BuildFloatTable(const std::vector<std::vector<float>>& blocks) {
  ArrayBufferWriter out;
  for (const auto& block : blocks) {
    BinaryWriter w;
    for (float f : block) w.Float(f);
    // An empty block is added too, so block i stays entry i.
    out.Add(w.bytes());
  }
  return out.Build();
}

// Objects refer to one another by index, which fixes the order: the scene is created first, the
// table text before the world that refers to it, and the scene's worldData is filled in last, once
// the world's index exists.
void AddWorldScene(BundleWriter& bundle, const WorldBundle& content) {
  const std::size_t scene = bundle.AddObject("QuadTreeSceneData", content.assetName);
  bundle.AddAsset(content.assetName, scene);
  const std::size_t text = bundle.AddObject("TextAsset", content.assetName + "_table",
                                            {{"bytes", bundle.AddBlob(content.blob.bytes)}});
  // Works on a copy, as content is const. The assignments below replace authored fields of the
  // same name, and the entries of content.blobs are applied last, so they win over both.
  Json world = content.world;
  world["qtreesID"] = content.blob.qtreesID;
  world["entitiesID"] = content.blob.entitiesID;
  world["othersID"] = content.blob.othersID;
  world["insID"] = content.blob.insID;
  world["insrcs"] = content.blob.insrcs;
  world["Data"] = BundleWriter::Ref(text);
  for (const auto& [field, bytes] : content.blobs) world[field] = bundle.AddBlob(bytes);
  const std::size_t worldIndex =
      bundle.AddObject("QuadTreeWorldData", content.assetName + "_world", std::move(world));
  bundle.Fields(scene)["worldData"] = BundleWriter::Ref(worldIndex);
}

void WriteWorldSceneBundle(const std::filesystem::path& path, const WorldBundle& content) {
  // The bundle is named after the file name alone, without its directory.
  BundleWriter bundle(path.filename().string());
  AddWorldScene(bundle, content);
  bundle.Write(path);
}

}  // namespace morvane::tools

namespace morvane::tools {

// Writes six tables back to back, each behind its own 16-bit count. An empty table still writes a
// zero count, which keeps the later ones in their expected place; an empty pack is therefore 12
// bytes.
std::vector<uint8_t> BuildSrpPack(const SrpPack& pack) {
  BinaryWriter w;
  w.UInt16(static_cast<uint16_t>(pack.assets.size()));
  for (const SrpAssets& a : pack.assets) w.UInt16(a.mid).UInt16(a.meshA).UInt16(a.meshN);
  w.UInt16(static_cast<uint16_t>(pack.prefabs.size()));
  for (const SrpPrefab& p : pack.prefabs) {
    // Fields are packed without alignment: a prefab record is 18 bytes, with its first float at
    // offset 1.
    w.Byte(p.layer).Float(p.lod[0]).Float(p.lod[1]).Float(p.lod[2]);
    w.UInt16(p.GroupOffset).Byte(p.GroupCount).Byte(p.ro1).Byte(p.ro2);
  }
  w.UInt16(static_cast<uint16_t>(pack.groups.size()));
  for (const SrpGroup& g : pack.groups) w.UInt16(g.RenderOffset).Byte(g.RenderCount);
  w.UInt16(static_cast<uint16_t>(pack.renders.size()));
  for (const SrpRender& r : pack.renders) {
    // A render record is 61 bytes: 5 here, 8 for the four materials and 48 for the twelve floats.
    w.Byte(r.SMC).UInt16(r.MeshID).UInt16(r.MeshName);
    for (uint16_t m : r.Mats) w.UInt16(m);
    for (float f : r.rows) w.Float(f);
  }
  w.UInt16(static_cast<uint16_t>(pack.lights.size()));
  for (const SrpLight& l : pack.lights) {
    w.Byte(l.lightMod).Byte(l.lightMap).Byte(l.flip).UInt16(l.reflect);
    for (float f : l.lightST) w.Float(f);
  }
  w.UInt16(static_cast<uint16_t>(pack.offsets.size()));
  for (uint16_t o : pack.offsets) w.UInt16(o);
  return w.Take();
}

}  // namespace morvane::tools
