#pragma once
// Writers of the static object blob and the effect blob: node trees (child count, presence
// flags, present components, optional quaternion, children depth first), the static templates'
// extras (renderers and a level-of-detail group) and the effect templates' record tables.
#include <cstdint>
#include <array>
#include <optional>
#include <vector>

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

struct PackedNode {
  std::optional<float> px, py, pz, sx, sy, sz;
  std::optional<std::array<float, 4>> rotation;  // x, y, z, w
  std::vector<PackedNode> children;
  // Writes this node and its children.
  void WriteTo(BinaryWriter& w) const;
};

struct StaticRendererRecord {
  uint8_t node = 0;
  uint16_t material = 0;
  uint16_t meshGroup = 0;
  uint16_t meshName = 0;
};

struct StaticLevelRecord {
  uint8_t screenHeight = 0;  // of 255
  uint8_t fadeWidth = 0;     // of 255
  std::vector<uint8_t> nodes;
};

struct StaticTemplate {
  uint8_t layer = 0;
  PackedNode root;
  std::vector<StaticRendererRecord> renderers;
  std::optional<uint8_t> groupNode;  // a level-of-detail group on this node
  std::vector<StaticLevelRecord> levels;
};

class StaticObjectBlobWriter {
 public:
  int Add(const StaticTemplate& t);
  std::vector<uint8_t> Build() const;

 private:
  std::vector<StaticTemplate> templates_;
};

struct EffectMeshRenderer {
  uint16_t node = 0;
  uint16_t order = 0;
  uint16_t material = 0;
  uint16_t meshGroup = 0;
  uint16_t meshName = 0;
  uint8_t lv = 0;
};

struct EffectParticle {
  uint16_t node = 0;
  uint16_t system = 0;  // id in the particle blob
  uint8_t lv = 0;
};

struct EffectTemplate {
  int32_t layer = 0;
  PackedNode root;
  std::vector<EffectMeshRenderer> meshRenderers;
  std::vector<EffectParticle> particles;
};

class EffectBlobWriter {
 public:
  int Add(const EffectTemplate& t);
  std::vector<uint8_t> Build() const;

 private:
  std::vector<EffectTemplate> templates_;
};

}  // namespace morvane::tools
