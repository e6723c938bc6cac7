#pragma once
// One cell of precomputed visibility: where its code stream starts in the asset's compressed
// bytes and how many codes it holds (for the raw bit-set reading, how many bytes).
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"

namespace ZRender {

struct VisibilityInfo {
  int32_t offset = 0;
  uint16_t len = 0;
  static constexpr int size = 8;
};
static_assert(sizeof(VisibilityInfo) == VisibilityInfo::size);

}  // namespace ZRender

namespace engine {

// Bundles carry a cell as {"offset": n, "len": n}.
template <>
struct FieldCodec<ZRender::VisibilityInfo> {
  static std::string Name() { return "VisibilityInfo"; }
  static nlohmann::json ToJson(const ZRender::VisibilityInfo& v) { return {{"offset", v.offset}, {"len", v.len}}; }
  static ZRender::VisibilityInfo FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError(std::string("expected a visibility cell, got ") + j.type_name());
    ZRender::VisibilityInfo v;
    if (auto it = j.find("offset"); it != j.end()) v.offset = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("len"); it != j.end()) v.len = FieldCodec<uint16_t>::FromJson(*it);
    return v;
  }
};

}  // namespace engine
