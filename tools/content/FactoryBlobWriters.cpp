/*
 * Serializes templates gathered by Add into two binary blobs, one for static objects and one for
 * effects. Add stores a copy and returns its index, which is also the template's position in the
 * blob's leading table. Both Build methods write the node trees through PackedNode::WriteTo into a
 * side buffer and record where each tree starts in that buffer, so the offsets count from the
 * start of the node data, not from the start of the blob.
 */
#include "tools/content/FactoryBlobWriters.h"

#include <stdexcept>

namespace morvane::tools {

void PackedNode::WriteTo(BinaryWriter& w) const {
  if (children.size() > 255) throw std::invalid_argument("more than 255 children");
  uint8_t flags = 0;
  if (px) flags |= 0x01;
  if (py) flags |= 0x02;
  if (pz) flags |= 0x04;
  if (sx) flags |= 0x08;
  if (sy) flags |= 0x10;
  if (sz) flags |= 0x20;
  if (rotation) flags |= 0x40;
  w.Byte(static_cast<uint8_t>(children.size())).Byte(flags);
  // The floats must follow in the order of the flag bits, because only the bits tell which ones
  // are present. A node with just px and sz set gets flags 0x21 and two floats.
  for (const auto& v : {px, py, pz, sx, sy, sz})
    if (v) w.Float(*v);
  if (rotation)
    for (float c : *rotation) w.Float(c);
  for (const auto& c : children) c.WriteTo(w);
}

int StaticObjectBlobWriter::Add(const StaticTemplate& t) {
  templates_.push_back(t);
  return static_cast<int>(templates_.size() - 1);
}

std::vector<uint8_t> StaticObjectBlobWriter::Build() const {
  BinaryWriter nodes;
  std::vector<int32_t> offsets;
  for (const auto& t : templates_) {
    offsets.push_back(static_cast<int32_t>(nodes.size()));
    t.root.WriteTo(nodes);
    uint8_t flags = 0;
    if (!t.renderers.empty()) flags |= 1;
    if (t.groupNode) flags |= 2;
    nodes.Byte(flags);
    if (!t.renderers.empty()) {
      nodes.Byte(static_cast<uint8_t>(t.renderers.size()));
      for (const auto& r : t.renderers) nodes.Byte(r.node).UInt16(r.material).UInt16(r.meshGroup).UInt16(r.meshName);
    }
    if (t.groupNode) {
      nodes.Byte(*t.groupNode).Byte(static_cast<uint8_t>(t.levels.size()));
      for (const auto& l : t.levels) {
        nodes.Byte(l.screenHeight).Byte(l.fadeWidth).Byte(static_cast<uint8_t>(l.nodes.size()));
        for (uint8_t n : l.nodes) nodes.Byte(n);
      }
    }
  }
  // Each table entry takes five bytes, an offset and a layer. With three templates the node data
  // begins at byte 2 + 3 * 5 = 17, and an offset of 0 means that byte.
  BinaryWriter w;
  w.UInt16(static_cast<uint16_t>(templates_.size()));
  for (std::size_t i = 0; i < templates_.size(); ++i) w.Int32(offsets[i]).Byte(templates_[i].layer);
  w.Bytes(std::span<const uint8_t>(nodes.bytes()));
  return w.Take();
}

int EffectBlobWriter::Add(const EffectTemplate& t) {
  templates_.push_back(t);
  return static_cast<int>(templates_.size() - 1);
}

std::vector<uint8_t> EffectBlobWriter::Build() const {
  BinaryWriter nodes;
  BinaryWriter prefabs;
  BinaryWriter pss;
  BinaryWriter mrs;
  uint32_t mrCount = 0;
  uint32_t psCount = 0;
  for (const auto& t : templates_) {
    if (t.meshRenderers.size() > 255 || t.particles.size() > 255) throw std::invalid_argument("too many records");
    prefabs.Int32(t.layer).Int32(static_cast<int32_t>(nodes.size()));
    // These are the totals before this template's records are added, so they index its first
    // record in the shared tables. After a template with two mesh renderers, the next one starts
    // at 2. A total too big for 16 bits is rejected after the loop.
    prefabs.UInt16(static_cast<uint16_t>(mrCount)).UInt16(static_cast<uint16_t>(psCount));
    prefabs.Byte(static_cast<uint8_t>(t.meshRenderers.size())).Byte(static_cast<uint8_t>(t.particles.size()));
    prefabs.Byte(0).Byte(0);
    t.root.WriteTo(nodes);
    for (const auto& m : t.meshRenderers)
      mrs.UInt16(m.node).UInt16(m.order).UInt16(m.material).UInt16(m.meshGroup).UInt16(m.meshName).Byte(m.lv).Byte(0);
    for (const auto& p : t.particles) pss.UInt16(p.node).UInt16(p.system).Byte(p.lv).Byte(0);
    mrCount += static_cast<uint32_t>(t.meshRenderers.size());
    psCount += static_cast<uint32_t>(t.particles.size());
  }
  if (mrCount > 65535 || psCount > 65535) throw std::invalid_argument("too many records");
  BinaryWriter w;
  // The particle count and table come before the mesh renderer ones here, the reverse of their
  // order inside a prefab entry.
  w.UInt16(static_cast<uint16_t>(templates_.size())).UInt16(static_cast<uint16_t>(psCount)).UInt16(
      static_cast<uint16_t>(mrCount));
  w.Bytes(std::span<const uint8_t>(prefabs.bytes()));
  w.Bytes(std::span<const uint8_t>(pss.bytes()));
  w.Bytes(std::span<const uint8_t>(mrs.bytes()));
  w.Bytes(std::span<const uint8_t>(nodes.bytes()));
  return w.Take();
}

}  // namespace morvane::tools
