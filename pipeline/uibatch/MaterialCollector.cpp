/*
 * Builds parallel lists of groups and sub-meshes from a sequence of graphics. max is the index of
 * the open group; table counts its textures, materials holds its material, and group i owns the
 * eight entries of textures from i × 8. The overloads taking just a material or a texture open
 * groups without touching tmpMesh. The overloads taking a graphic therefore flush the old group's
 * indices to submesh before appending those of a new group, which keeps sub-mesh and group order
 * aligned.
 */
#include "pipeline/uibatch/MaterialCollector.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace morvane::Core::ZGUI {

MaterialCollector::MaterialCollector(int length)
    : materials(static_cast<std::size_t>(std::max(0, length))),
      table(static_cast<std::size_t>(std::max(0, length))),
      textures(static_cast<std::size_t>(std::max(0, length)) * mLen) {}

// textures keeps its old handles; the zeroed table is what stops slot lookups from matching them.
void MaterialCollector::Start() {
  std::fill(table.begin(), table.end(), 0);
  std::fill(materials.begin(), materials.end(), MaterialInfo{});
  tmpMesh.clear();
  submesh.clear();
  max = -1;
}

void MaterialCollector::CompeleteSub() {
  submesh.push_back(tmpMesh);
  tmpMesh.clear();
}

void MaterialCollector::End() {
  if (!tmpMesh.empty()) CompeleteSub();
}

bool MaterialCollector::CanOpen(int groups) {
  // max is an index, so the last group opened would be max + groups. With capacity 4 and max 2,
  // one more group lands on index 3 and fits; two would need index 4 and are refused.
  if (max + groups < capacity()) return true;
  if (!loggedFull_) {
    loggedFull_ = true;
    engine::Log::Error("MaterialCollector: more than " + std::to_string(capacity()) + " groups; graphic left out");
  }
  return false;
}

// Does no bounds check of its own: both callers validate the range against the triangles first.
void MaterialCollector::Append(std::span<const int> triangles, int start, int length) {
  tmpMesh.insert(tmpMesh.end(), triangles.begin() + start, triangles.begin() + start + length);
}

bool MaterialCollector::CombinationMaterial(engine::Material* material, int id) {
  if (!CanOpen(1)) return false;
  ++max;
  table[static_cast<std::size_t>(max)] = 1;
  materials[static_cast<std::size_t>(max)] = MaterialInfo{material, id};
  return true;
}

// Needs an open group, since a max of -1 would index before the start of table.
int MaterialCollector::SlotInCurrent(engine::Texture* texture) const {
  const int c = table[static_cast<std::size_t>(max)];
  for (int k = 0; k < c && k < mLen; ++k)
    if (textures[static_cast<std::size_t>(max * mLen + k)].get() == texture) return k;
  return -1;
}

bool MaterialCollector::CombinationMaterial(engine::Texture* texture, int& offset) {
  // ID 0 marks a texture group, so a texture is not added to a group opened for a graphic's own
  // material.
  if (max >= 0 && materials[static_cast<std::size_t>(max)].ID == 0) {
    int k = SlotInCurrent(texture);
    if (k >= 0) {
      offset = k;
      return true;
    }
    const int c = table[static_cast<std::size_t>(max)];
    if (c < mLen) {
      textures[static_cast<std::size_t>(max * mLen + c)] = texture;
      table[static_cast<std::size_t>(max)] = c + 1;
      offset = c;
      return true;
    }
  }
  // A refusal and a newly opened group both return false; callers tell them apart by offset, -1
  // here and 0 below.
  if (!CanOpen(1)) {
    offset = -1;
    return false;
  }
  ++max;
  offset = 0;
  table[static_cast<std::size_t>(max)] = 1;
  materials[static_cast<std::size_t>(max)] = MaterialInfo{};
  textures[static_cast<std::size_t>(max * mLen)] = texture;
  return false;
}

bool MaterialCollector::CombinationMaterial(const UIGraphics& graphic, engine::Texture* texture,
                                            std::span<const int> triangles, int length, int& offset) {
  if (length < 0 || static_cast<std::size_t>(length) > triangles.size()) return false;
  if (graphic.MatID != 0) {
    // Checked before the flush, so a refusal does not cut the pending sub-mesh in two.
    if (!CanOpen(1)) return false;
    if (max >= 0) CompeleteSub();
    Append(triangles, 0, length);
    return CombinationMaterial(graphic.Material(), graphic.MatID);
  }
  const bool placed = CombinationMaterial(texture, offset);
  if (offset < 0) return false;
  // The texture overload has already advanced max, so max > 0 means an earlier group's indices
  // still wait in tmpMesh. For the very first group max is 0 and there is nothing to flush.
  if (!placed && max > 0) CompeleteSub();
  Append(triangles, 0, length);
  return true;
}

bool MaterialCollector::CombinationMaterial(const UIGraphics& graphic, std::span<const int> triangles,
                                            std::span<const ArrayInfo> ranges, std::span<int> offsets, int count) {
  if (count < 0 || count > static_cast<int>(tmp.size()) || static_cast<std::size_t>(count) > ranges.size() ||
      static_cast<std::size_t>(count) > offsets.size())
    return false;
  for (int i = 0; i < count; ++i) {
    const auto& r = ranges[static_cast<std::size_t>(i)];
    // Ranges of zero or negative length pass unchecked because the loops below skip them as well.
    if (r.Length > 0 && (r.Start < 0 || static_cast<std::size_t>(r.Start) + static_cast<std::size_t>(r.Length) >
                                           triangles.size()))
      return false;
  }
  tmp[0] = graphic.MainTexture();
  if (graphic.MatID != 0) {
    if (!CanOpen(1)) return false;
    if (max >= 0) CompeleteSub();
    for (int i = 0; i < count; ++i) {
      const auto& r = ranges[static_cast<std::size_t>(i)];
      if (r.Length > 0) Append(triangles, r.Start, r.Length);
    }
    return CombinationMaterial(graphic.Material(), graphic.MatID);
  }
  if (triangles.data() == nullptr) return true;
  // Count the groups this graphic opens first, so that a refusal changes nothing.
  bool textureGroup = max >= 0 && materials[static_cast<std::size_t>(max)].ID == 0;
  // Replays the placement on a local copy of the open group's textures. If seven slots are taken
  // and three new textures come, the first fills the eighth slot, the second opens a group and the
  // third joins it, so opened is 1.
  std::vector<engine::Texture*> slots;
  if (textureGroup)
    for (int k = 0; k < table[static_cast<std::size_t>(max)] && k < mLen; ++k)
      slots.push_back(textures[static_cast<std::size_t>(max * mLen + k)].get());
  int opened = 0;
  for (int i = 0; i < count; ++i) {
    if (ranges[static_cast<std::size_t>(i)].Length <= 0) continue;
    engine::Texture* t = tmp[static_cast<std::size_t>(i)].get();
    const bool found = std::find(slots.begin(), slots.end(), t) != slots.end();
    if (textureGroup && (found || slots.size() < mLen)) {
      if (!found) slots.push_back(t);
    } else {
      ++opened;
      textureGroup = true;
      slots.assign(1, t);
    }
  }
  if (opened > 0 && !CanOpen(opened)) return false;
  for (int i = 0; i < count; ++i) {
    const auto& r = ranges[static_cast<std::size_t>(i)];
    if (r.Length <= 0) continue;
    // The count above has already ensured room for each group opened here. An empty range is
    // skipped, leaving its entry in offsets as the caller had it.
    const bool placed = CombinationMaterial(tmp[static_cast<std::size_t>(i)].get(), offsets[static_cast<std::size_t>(i)]);
    if (!placed && max > 0) CompeleteSub();
    Append(triangles, r.Start, r.Length);
  }
  return true;
}

bool MaterialCollector::GenerateMaterial(std::vector<engine::Material*>& list,
                                         std::span<engine::Texture*> textureBuffer) const {
  // Positions in the buffer follow group indices, so it must reach the end of the last texture
  // group. A texture group followed by a material group needs 8 entries; the reverse order needs
  // 16.
  std::size_t needed = 0;
  for (int i = 0; i <= max; ++i)
    if (!materials[static_cast<std::size_t>(i)].material) needed = static_cast<std::size_t>(i + 1) * mLen;
  if (textureBuffer.size() < needed) {
    engine::Log::Error("MaterialCollector.GenerateMaterial: texture buffer of " + std::to_string(textureBuffer.size()) +
                       " slots, " + std::to_string(needed) + " needed");
    return false;
  }
  for (int i = 0; i <= max; ++i) {
    engine::Material* m = materials[static_cast<std::size_t>(i)].material.get();
    if (!m)
      for (int k = 0; k < mLen; ++k)
        textureBuffer[static_cast<std::size_t>(i * mLen + k)] = textures[static_cast<std::size_t>(i * mLen + k)].get();
    list.push_back(m);
  }
  return true;
}

}  // namespace morvane::Core::ZGUI
