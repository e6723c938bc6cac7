#pragma once
// Curves in the type registry: a list of key objects {"time", "value", "inTangent",
// "outTangent", "inWeight", "outWeight", "weightedMode", "tangentMode"} ("time" and "value" are
// required, the rest default to 0). Null is no curve. Every key is decoded before the curve is
// made, so a bad key throws and leaves the field as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/particles/ParticleValues.h"

namespace engine {

template <>
struct FieldCodec<std::shared_ptr<AnimationCurve>> {
  static std::string Name() { return "AnimationCurve"; }
  static nlohmann::json ToJson(const std::shared_ptr<AnimationCurve>& c) {
    if (!c) return nullptr;
    nlohmann::json keys = nlohmann::json::array();
    for (const Keyframe& k : c->keys())
      keys.push_back({{"time", k.time},
                      {"value", k.value},
                      {"inTangent", k.inTangent},
                      {"outTangent", k.outTangent},
                      {"inWeight", k.inWeight},
                      {"outWeight", k.outWeight},
                      {"weightedMode", static_cast<int32_t>(k.weightedMode)},
                      {"tangentMode", k.tangentMode}});
    return keys;
  }
  static std::shared_ptr<AnimationCurve> FromJson(const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    if (!j.is_array()) throw JsonValueError(std::string("expected a list of curve keys, got ") + j.type_name());
    std::vector<Keyframe> keys;
    keys.reserve(j.size());
    for (const auto& e : j) {
      if (!e.is_object() || !e.contains("time") || !e.contains("value"))
        throw JsonValueError("expected a curve key with a time and a value");
      Keyframe k;
      k.time = JsonToFloat(e["time"]);
      k.value = JsonToFloat(e["value"]);
      const auto optional = [&e](const char* key, float& out) {
        if (e.contains(key)) out = JsonToFloat(e[key]);
      };
      optional("inTangent", k.inTangent);
      optional("outTangent", k.outTangent);
      optional("inWeight", k.inWeight);
      optional("outWeight", k.outWeight);
      if (e.contains("weightedMode")) k.weightedMode = static_cast<WeightedMode>(JsonToInteger(e["weightedMode"], 0, 3));
      if (e.contains("tangentMode")) k.tangentMode = static_cast<int32_t>(JsonToInteger(e["tangentMode"], INT32_MIN, INT32_MAX));
      keys.push_back(k);
    }
    return std::make_shared<AnimationCurve>(std::move(keys));
  }
};

}  // namespace engine
