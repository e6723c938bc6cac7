#pragma once
// The data of a quad-tree big world: the authored groups and renders stored in the asset, and the
// trees, entities, object renders and object instances read from its table blob by Initial.
//
// Indices read from the data are checked once, right after Initial, so that the cull and the set-up
// can index without checks: a tree whose node or element ranges leave their arrays, or whose child
// points at or before its parent (a loop), is dropped whole (its slots become null); an entity whose
// kind names something that is not there is parked (its centre is moved to infinity, so every
// distance gate of the cull passes it by); groups, object renders and instances that name what is
// not there are marked unusable. Every failure of one world is reported in one error line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "framework/data/ArrayBuffer.h"
#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"

namespace ZRender {

// Renders of one level of detail: `max` of them (0 to 4), each a render number into the world's
// instance renders, a slot added to the instance's first light record and a material index.
struct InsRenderInfo {
  int32_t max = 0;
  Fixed4 index;
  Fixed4 lightST;
  Fixed4 matid;
};

struct LightInfoEx {
  uint8_t lightMod = 0;  // 0 plain, 1 light-mapped, 2 light-probe lit
  int8_t lightMap = 0;
  int32_t reflect = 0;
  engine::Vector4 lightST;
};

struct InstanceGroup {
  int32_t layer = 0;
  int32_t layerMask = 0;
  engine::Vector4 lods;  // set at world set-up
  float maxSD = 0;
  engine::Vector3 lsd;
  InsRenderInfo lod0;
  InsRenderInfo lod1;
  InsRenderInfo lod2;
  int32_t renderCount = 0;
  std::vector<LightInfoEx> lights;

  const InsRenderInfo& Lod(int k) const { return k == 0 ? lod0 : (k == 1 ? lod1 : lod2); }
};

struct InstanceRender {
  uint8_t layer = 0;
  uint8_t subMesh = 0;
  // 1 per-instance lighting, 2 casts shadows, 4 mirrored set for mirrored instances, 8 non-grass
  uint8_t state = 0;
};

class QuadTreeWorldData final : public engine::DataAsset {
 public:
  using Buffer = morvane::Data::Extension::ArrayBuffer;
  template <class T>
  using Array = Buffer::Array<T>;

  // Filled by Initial (one slot per tree in `qtrees` and `entities`; a dropped tree is null).
  std::vector<Array<QTInfo>> qtrees;
  std::vector<Array<EntityInfo>> entities;
  Array<RenderInsData> others;
  Array<PrefabInstance> InsData;
  Array<PrefabInstanceRC> InsRC;

  std::vector<float> fars;
  int32_t GrassEnd = 0;
  std::vector<InstanceGroup> insGroups;
  std::vector<InstanceRender> insRenders;
  std::vector<std::string> PrefabGuids;
  int32_t qtreesID = -1;
  int32_t entitiesID = -1;
  int32_t othersID = -1;
  int32_t insID = -1;
  int32_t insrcs = 0;
  int32_t effCount = 0;
  engine::Handle<engine::TextAsset> Data;
  std::vector<uint8_t> mainData;  // the bytes of Data, set by the loader just before Initial
  std::vector<uint8_t> srpIns;
  std::vector<uint8_t> mat;
  std::vector<uint8_t> mesh;
  std::vector<uint8_t> particle;
  std::vector<uint8_t> ptcFab;

  // What the checks after Initial found usable, by index: groups (layer 0-31, every LOD's renders
  // and light slots present), object renders (owning instance present), instances (template
  // guid present) and instance render ranges (inside `others`).
  std::vector<uint8_t> groupOk;
  std::vector<uint8_t> otherOk;
  std::vector<uint8_t> instanceOk;
  std::vector<uint8_t> rangeOk;
  // False when the table blob could not be read: the world then draws nothing.
  bool readOk = true;

  // Reads the table blob (nothing when `mainData` is empty), then checks every index once. A blob
  // that cannot be read is logged once and leaves every table empty. Calling it again rereads.
  void Initial();

  // Render of object render `r` usable, group `g` usable, and so on; false for an index outside.
  bool GroupUsable(int32_t g) const { return Flag(groupOk, g); }
  bool OtherUsable(int32_t r) const { return Flag(otherOk, r); }
  bool InstanceUsable(int32_t i) const { return Flag(instanceOk, i); }
  bool RangeUsable(int32_t i) const { return Flag(rangeOk, i); }

  static void RegisterType();

 private:
  static bool Flag(const std::vector<uint8_t>& v, int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < v.size() && v[static_cast<std::size_t>(i)] != 0;
  }
  void Read();
  void Check();

  Buffer table_;
};

}  // namespace ZRender
