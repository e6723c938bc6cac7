#pragma once
// The shader-variant list and its warm-up. The list (bytes, little-endian, short strings) holds
// a keyword table and, per shader, the pass type and the keyword combinations the game uses.
// The warm-up feeds the variants one at a time to a variant collection, within a time budget per
// frame, so the first use of a material does not stall on shader compilation.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/shaders/ShaderList.h"
#include "engine/core/Routine.h"

class VariantBundle : public std::enable_shared_from_this<VariantBundle> {
 public:
  struct Variant {
    engine::Handle<engine::Shader> shader;
    int32_t passType = 0;
    std::optional<std::vector<std::string>> keywords;  // none for a variant without keywords
  };

  std::optional<std::vector<std::string>> table;  // the keyword table; dropped after the warm-up
  engine::Handle<ShaderList> shaderList;           // where shader names are resolved
  std::optional<std::vector<Variant>> all;         // in file order; dropped after the warm-up

  // Reads the list. Shaders the shader list does not hold are skipped. Raises
  // morvane::Framework::DataError for data shorter than its counts or a keyword index past the
  // table; what was read before stays in `all`.
  void Load(std::span<const uint8_t> dat);

  // Warms every variant of `all` up, at least one per frame, giving control back once `max`
  // milliseconds of this frame are used; then drops the tables and ends. Keep the bundle alive
  // (a shared_ptr owner is kept by the routine itself) until the routine ends.
  engine::Routine WarmUpAll(int32_t max);
};
