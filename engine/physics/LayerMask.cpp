/*
 * Holds one table of 32 layer names, filled with the built-in ones on first use, and turns names
 * into indices and bit masks. Renaming a layer affects later lookups, but masks already made keep
 * their bits.
 */
#include "engine/physics/LayerMask.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, 32> BuiltIn() {
  std::array<std::string, 32> names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  return names;
}
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = BuiltIn();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this test an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (Names()[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < 32 ? Names()[static_cast<std::size_t>(layer)] : std::string();
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  // Unsigned, so that layer 31 can be shifted into the top bit. "Water" and "UI" give 16 | 32 =
  // 48.
  unsigned mask = 0;
  for (const auto& n : names)
    if (int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
  return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::Reset() { Names() = BuiltIn(); }

}  // namespace engine
