#pragma once
// The project's 32 layer names and the masks made from them. Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LayerMask {
 public:
  // The layer of that name, or -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // The name of layer 0..31 (empty when unnamed or out of range).
  static std::string LayerToName(int layer);
  // The bits of the named layers; unknown names add nothing.
  static int GetMask(const std::vector<std::string>& names);
  // Project settings (and tests) name the layers; out-of-range layers are ignored.
  static void SetLayerName(int layer, std::string name);
  // Back to the built-in names.
  static void Reset();
};

}  // namespace engine
