/*
 * Encodes the data of 2D scenes as packed records without counts. The grid scene's parts become
 * numbered entries of one array buffer, while the tiled map's parts become three separate byte
 * arrays. Both share EncodeNode with the big-world writer, so a change to the node layout reaches
 * them all.
 */
#include "tools/content/Scene2DWriters.h"

#include "tools/content/BinaryWriter.h"
#include "tools/content/SceneMeshBlobWriter.h"
#include "tools/content/WorldWriter.h"

namespace morvane::tools {

namespace {

void Vec3(BinaryWriter& w, const engine::Vector3& v) { w.Float(v.x).Float(v.y).Float(v.z); }

}  // namespace

GridTableBlob BuildGridTable(const GridTable& table) {
  ArrayBufferWriter out;
  GridTableBlob blob;
  // An empty part adds no entry, so its number stays -1 and later parts move up: without nodes,
  // the instances take entry 0.
  if (!table.nodes.empty()) {
    BinaryWriter w;
    for (const auto& n : table.nodes) w.Bytes(EncodeNode(n));
    blob.qtreesID = out.Add(w.bytes());
  }
  if (!table.instances.empty()) {
    BinaryWriter w;
    for (const auto& p : table.instances) {
      Vec3(w, p.trans.pos);
      w.Float(p.trans.rotate.x).Float(p.trans.rotate.y).Float(p.trans.rotate.z).Float(p.trans.rotate.w);
      Vec3(w, p.trans.scale);
      // Completes a 44-byte record: 12 position, 16 rotation, 12 scale and 4 for the two numbers.
      w.UInt16(p.parentID).UInt16(p.prefabID);
    }
    blob.insID = out.Add(w.bytes());
  }
  if (!table.boxes.empty()) {
    BinaryWriter w;
    for (const auto& b : table.boxes) {
      Vec3(w, b.Center);
      Vec3(w, b.Extents);
    }
    blob.aabbID = out.Add(w.bytes());
  }
  blob.bytes = out.Build();
  return blob;
}

TileMapArrays BuildTileMap(const std::vector<ZRender::QTInfo>& nodes, const std::vector<ZRender::Scene2D::Map2DEntity>& entities,
                           const std::vector<morvane::Framework::ShortGuid>& guids) {
  TileMapArrays out;
  BinaryWriter qt;
  for (const auto& n : nodes) qt.Bytes(EncodeNode(n));
  out.qt = qt.Take();
  BinaryWriter et;
  for (const auto& e : entities) {
    Vec3(et, e.center);
    Vec3(et, e.extent);
    // Completes a 28-byte record: two vectors of 12 bytes and the id.
    et.Int32(e.id);
  }
  out.et = et.Take();
  BinaryWriter texs;
  for (const auto& g : guids) WriteGuid(texs, g);
  out.texs = texs.Take();
  return out;
}

}  // namespace morvane::tools
