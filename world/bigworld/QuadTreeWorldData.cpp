/*
 * Turns the asset's table blob into the arrays a big world walks, then tests the indices in them.
 * Initial empties the tables, has Read fill them and ends in Check even with no blob or an
 * unreadable one, so the usability flags match the tables. Check works in order of dependence:
 * groups, instances and object renders first, then trees, and entities last, because the entity
 * pass relies on the group flags and skips dropped trees. Faulty entries are flagged, clamped,
 * dropped or moved, and one log line reports them together.
 */
#include "world/bigworld/QuadTreeWorldData.h"

#include <exception>
#include <limits>
#include <string>

#include "engine/core/Log.h"

namespace ZRender {

namespace {

// Counts the failures of one check pass and keeps the first description, for one log line.
struct Failures {
  int count = 0;
  std::string first;
  void Add(const std::string& what) {
    if (count++ == 0) first = what;
  }
};

// The 64-bit sum keeps 32-bit fields from wrapping. An empty range may start right at the end:
// with size 10, 10+0 and 8+2 pass while 9+2 fails.
bool Inside(int64_t start, int64_t count, std::size_t size) {
  return start >= 0 && count >= 0 && start + count <= static_cast<int64_t>(size);
}

// A table that was not read is null and counts as empty, so the loops in Check never dereference
// it.
std::size_t SizeOf(const auto& array) {
  return array ? array->size() : 0;
}

}  // namespace

void QuadTreeWorldData::Initial() {
  qtrees.clear();
  entities.clear();
  others = nullptr;
  InsData = nullptr;
  InsRC = nullptr;
  readOk = true;
  // Having no bytes is not a failure: readOk stays true and the tables are simply empty.
  if (mainData.empty()) {
    Check();
    return;
  }
  try {
    Read();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("big-world table blob of '") + name() + "' cannot be read: " + e.what());
    // Read may have filled some tables before it threw, so all five are emptied again and Check
    // sizes its flags to that.
    qtrees.clear();
    entities.clear();
    others = nullptr;
    InsData = nullptr;
    InsRC = nullptr;
    readOk = false;
  }
  Check();
}

void QuadTreeWorldData::Read() {
  table_ = Buffer();
  table_.Read(mainData);
  if (auto trees = table_.Get2<QTInfo>(qtreesID)) qtrees.assign(trees->begin(), trees->end());
  if (auto lists = table_.Get2<EntityInfo>(entitiesID)) entities.assign(lists->begin(), lists->end());
  others = table_.Get<RenderInsData>(othersID);
  InsData = table_.Get<PrefabInstance>(insID);
  // Unlike the other ids, insrcs starts at 0 and is looked up only when positive; otherwise InsRC
  // stays null and RangeUsable answers false for every instance.
  if (insrcs > 0) InsRC = table_.Get<PrefabInstanceRC>(insrcs);
}

void QuadTreeWorldData::Check() {
  Failures bad;

  // Groups: a per-layer table is indexed by the layer, renders by the LOD's render numbers, light
  // records by instance number x renderCount + slot (the slot is checked here, the instance
  // number with each entity below).
  groupOk.assign(insGroups.size(), 1);
  for (std::size_t g = 0; g < insGroups.size(); ++g) {
    const InstanceGroup& group = insGroups[g];
    auto fail = [&](const std::string& what) {
      // Only the first fault of a group is counted, so the total rises by one per bad group
      // however many of its LODs fail.
      if (groupOk[g]) bad.Add("group " + std::to_string(g) + ": " + what);
      groupOk[g] = 0;
    };
    if (group.layer < 0 || group.layer > 31) fail("layer " + std::to_string(group.layer) + " outside 0-31");
    if (group.renderCount < 0) fail("negative light record count");
    for (int k = 0; k < 3; ++k) {
      const InsRenderInfo& lod = group.Lod(k);
      if (lod.max < 0 || lod.max > 4) {
        fail("LOD " + std::to_string(k) + " has " + std::to_string(lod.max) + " renders (at most 4)");
        // The count is the bound of the loop below, which indexes the four-slot arrays, so a bad
        // one must not reach it.
        continue;
      }
      for (int r = 0; r < lod.max; ++r) {
        if (lod.index.buf[r] >= insRenders.size())
          fail("LOD " + std::to_string(k) + " render " + std::to_string(lod.index.buf[r]) + " is not there");
        if (group.renderCount > 0 && lod.lightST.buf[r] >= group.renderCount)
          fail("LOD " + std::to_string(k) + " light slot " + std::to_string(lod.lightST.buf[r]) +
               " beyond the group's light record count");
      }
    }
  }

  if (GrassEnd < 0 || static_cast<std::size_t>(GrassEnd) > insRenders.size()) {
    bad.Add("grass end " + std::to_string(GrassEnd) + " outside the " + std::to_string(insRenders.size()) +
            " renders");
    // Clamped instead of flagged: with 50 renders, -3 becomes 0 and 60 becomes 50.
    GrassEnd = GrassEnd < 0 ? 0 : static_cast<int32_t>(insRenders.size());
  }

  // Instances name their template by guid number; renders name their instance; render ranges lie
  // inside the object renders.
  const std::size_t renders = SizeOf(others);
  const std::size_t instances = SizeOf(InsData);
  instanceOk.assign(instances, 1);
  for (std::size_t i = 0; i < instances; ++i) {
    if ((*InsData)[i].prefabID >= PrefabGuids.size()) {
      bad.Add("instance " + std::to_string(i) + " names template " + std::to_string((*InsData)[i].prefabID));
      instanceOk[i] = 0;
    }
  }
  otherOk.assign(renders, 1);
  for (std::size_t r = 0; r < renders; ++r) {
    const int32_t owner = (*others)[r].instanceID;
    if (owner < 0 || static_cast<std::size_t>(owner) >= instances) {
      bad.Add("object render " + std::to_string(r) + " names instance " + std::to_string(owner));
      otherOk[r] = 0;
    }
  }
  // Sized by InsRC, not InsData, so an instance beyond the end of InsRC has no usable range.
  rangeOk.assign(SizeOf(InsRC), 1);
  for (std::size_t i = 0; i < rangeOk.size(); ++i) {
    const PrefabInstanceRC& rc = (*InsRC)[i];
    if (!Inside(rc.renderStart, rc.renderCount, renders)) {
      bad.Add("instance " + std::to_string(i) + " renders " + std::to_string(rc.renderStart) + "+" +
              std::to_string(rc.renderCount) + " outside the object renders");
      rangeOk[i] = 0;
    }
  }

  // Trees: a tree the cull could not walk safely is dropped whole. Every child lies after its
  // parent and is claimed by one parent only, so the walk ends and visits each node once.
  // Entity lists without a tree are never reached; a tree without a list has no entities.
  entities.resize(qtrees.size());
  for (std::size_t t = 0; t < qtrees.size(); ++t) {
    const auto& nodes = qtrees[t];
    if (!nodes) continue;
    const std::size_t elements = SizeOf(entities[t]);
    std::vector<uint8_t> claimed(nodes->size(), 0);
    std::string fault;
    for (std::size_t n = 0; n < nodes->size() && fault.empty(); ++n) {
      const QTInfo& node = (*nodes)[n];
      // Offsets matter only when their count is positive; a node without entities or children may
      // hold any offset.
      if (node.eleCount > 0 && !Inside(node.eleOffset, node.eleCount, elements)) {
        fault = "node " + std::to_string(n) + " lists entities outside the tree's entities";
      } else if (node.nodeCount > 0) {
        if (node.nodeOffset <= n) {
          fault = "node " + std::to_string(n) + " has a child at or before itself";
        } else if (!Inside(node.nodeOffset, node.nodeCount, nodes->size())) {
          fault = "node " + std::to_string(n) + " has children outside the tree";
        } else {
          for (int c = node.nodeOffset; c < node.nodeOffset + node.nodeCount; ++c) {
            // Claiming marks the node and reads its old mark. If node 0 claims 1-4 and node 1 has
            // nodeOffset 4, node 4 is already marked and the tree is dropped.
            if (claimed[static_cast<std::size_t>(c)]++) {
              fault = "node " + std::to_string(c) + " has two parents";
              break;
            }
          }
        }
      }
    }
    if (!fault.empty()) {
      bad.Add("tree " + std::to_string(t) + ": " + fault);
      // The tree keeps its place as a null slot, so the trees after it keep their numbers.
      qtrees[t] = nullptr;
      entities[t] = nullptr;
    }
  }

  // Entities: one that names what is not there is parked where no distance gate lets it through.
  for (std::size_t t = 0; t < entities.size(); ++t) {
    if (!entities[t] || !qtrees[t]) continue;
    std::shared_ptr<morvane::Data::Extension::RecordArray<EntityInfo>> fixed;
    // Stays bound to the array as read until the end of this tree's pass; changes go to `fixed`.
    const auto& list = *entities[t];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const EntityContext& c = list[i].context;
      std::string fault;
      // The type picks the table that `index` points into: below 0x1000 the type is itself the
      // group number, 0x7000-0x7FFF means effect slots, 0x8000 and up object renders. Types
      // 0x1000-0x6FFF have no check here.
      if (c.type < 0x1000) {
        if (c.type >= insGroups.size()) {
          fault = "names group " + std::to_string(c.type);
        } else if (!groupOk[c.type]) {
          fault = "belongs to unusable group " + std::to_string(c.type);
        } else {
          const InstanceGroup& group = insGroups[c.type];
          // With renderCount 4, index 3 owns records 12-15, so `lights` must hold at least 16.
          const int64_t first = static_cast<int64_t>(c.index) * group.renderCount;
          if (group.renderCount > 0 && first + group.renderCount > static_cast<int64_t>(group.lights.size()))
            fault = "instance " + std::to_string(c.index) + " has no light records";
        }
      } else if (c.type >= 0x8000) {
        // Only presence is tested; whether the render's owning instance exists is answered by
        // OtherUsable.
        if (c.index >= renders) fault = "names object render " + std::to_string(c.index);
      } else if (c.type >= 0x7000) {
        if (c.index >= effCount) fault = "names effect slot " + std::to_string(c.index);
      }
      if (fault.empty()) continue;
      bad.Add("tree " + std::to_string(t) + " entity " + std::to_string(i) + " " + fault);
      // Copied at the first fault only. The entity keeps its slot, because removing it would shift
      // the eleOffset ranges of the nodes.
      if (!fixed) fixed = std::make_shared<morvane::Data::Extension::RecordArray<EntityInfo>>(list);
      constexpr float far = std::numeric_limits<float>::infinity();
      (*fixed)[i].center = {far, far, far};
    }
    if (fixed) entities[t] = std::move(fixed);
  }

  if (bad.count > 0)
    engine::Log::Error("big world '" + name() + "': " + std::to_string(bad.count) +
                       " bad index(es) skipped, first: " + bad.first);
}

}  // namespace ZRender
