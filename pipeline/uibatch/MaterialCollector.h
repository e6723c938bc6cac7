#pragma once
// Splits the triangles of UI graphics, taken in drawing order, into sub-meshes: a graphic with a
// material of its own gets a group of its own; runs of graphics without one share a texture
// group while their textures fit its eight slots. A group's indices wait in tmpMesh until the
// next group opens or End() runs.
//
// One collection: Start(), one CombinationMaterial call per graphic, End(), GenerateMaterial.
// The capacity bounds the number of groups: a call that would open one more changes nothing
// and answers false (logged once per collector).
#include <array>
#include <span>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "pipeline/uibatch/ArrayInfo.h"
#include "pipeline/uibatch/MaterialInfo.h"
#include "pipeline/uibatch/UIGraphics.h"

namespace morvane::Core::ZGUI {

class MaterialCollector {
 public:
  static constexpr int mLen = 8;
  // Scratch textures of the multi-range call: slot 0 is the graphic's main texture, written by
  // the call; the caller fills slots 1 to 3 for graphics with several textures.
  static inline std::array<engine::Handle<engine::Texture>, 4> tmp{};

  explicit MaterialCollector(int length);

  void Start();
  void End();
  void CompeleteSub();

  // Opens a material group.
  bool CombinationMaterial(engine::Material* material, int id);
  // True: placed in the current texture group; false: opened a new texture group with it.
  // offset is the slot within the group, or -1 when no group could be opened (nothing changed).
  bool CombinationMaterial(engine::Texture* texture, int& offset);
  // One graphic with one index range (triangles[0 .. length)). False when refused.
  bool CombinationMaterial(const UIGraphics& graphic, engine::Texture* texture, std::span<const int> triangles,
                           int length, int& offset);
  // One graphic with up to four index ranges; false (nothing changed) for a count above 4, a
  // range outside the triangles or too few groups left.
  bool CombinationMaterial(const UIGraphics& graphic, std::span<const int> triangles, std::span<const ArrayInfo> ranges,
                           std::span<int> offsets, int count);

  // Appends each group's material (none for a texture group) and copies texture groups' slots
  // into the same positions of `textureBuffer`; false when the buffer is too small.
  bool GenerateMaterial(std::vector<engine::Material*>& list, std::span<engine::Texture*> textureBuffer) const;

  int capacity() const { return static_cast<int>(materials.size()); }

  std::vector<MaterialInfo> materials;
  std::vector<int> table;
  std::vector<engine::Handle<engine::Texture>> textures;
  int max = -1;
  std::vector<std::vector<int>> submesh;
  std::vector<int> tmpMesh;

 private:
  bool CanOpen(int groups);
  int SlotInCurrent(engine::Texture* texture) const;
  void Append(std::span<const int> triangles, int start, int length);
  bool loggedFull_ = false;
};

}  // namespace morvane::Core::ZGUI
