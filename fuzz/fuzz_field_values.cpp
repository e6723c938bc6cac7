// Field values arrive from downloaded bundles as CBOR: every value, of any shape, must either
// land in the field or be refused, never crash or leave a half-written field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/math/Math.h"
#include "engine/math/MathJson.h"

namespace {

enum class Kind : std::uint8_t { A, B };

struct Sample {
  bool flag = false;
  std::int8_t i8 = 0;
  std::uint16_t u16 = 0;
  int i32 = 0;
  std::uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::string s;
  Kind kind = Kind::A;
  std::vector<float> floats;
  std::vector<std::vector<int>> nested;
  engine::Vector2 v2;
  engine::Vector3 v3;
  engine::Vector4 v4;
  engine::Vector2Int v2i;
  engine::Vector3Int v3i;
  engine::Quaternion q;
  engine::Color c;
  engine::Color32 c32;
  engine::Rect rect;
  engine::Bounds bounds;
  engine::Plane plane;
  engine::Ray ray;
  engine::Matrix4x4 m;
};

void Register() {
  engine::TypeBuilder<Sample>("FuzzSample")
      .Field("flag", &Sample::flag)
      .Field("i8", &Sample::i8)
      .Field("u16", &Sample::u16)
      .Field("i32", &Sample::i32)
      .Field("u64", &Sample::u64)
      .Field("f", &Sample::f)
      .Field("d", &Sample::d)
      .Field("s", &Sample::s)
      .Field("kind", &Sample::kind, "Kind")
      .Field("floats", &Sample::floats)
      .Field("nested", &Sample::nested)
      .Field("v2", &Sample::v2)
      .Field("v3", &Sample::v3)
      .Field("v4", &Sample::v4)
      .Field("v2i", &Sample::v2i)
      .Field("v3i", &Sample::v3i)
      .Field("q", &Sample::q)
      .Field("c", &Sample::c)
      .Field("c32", &Sample::c32)
      .Field("rect", &Sample::rect)
      .Field("bounds", &Sample::bounds)
      .Field("plane", &Sample::plane)
      .Field("ray", &Sample::ray)
      .Field("m", &Sample::m);
}

void TryAll(Sample& sample, const nlohmann::json& value) {
  for (const engine::FieldInfo* field : engine::TypeRegistry::AllFields("FuzzSample")) {
    std::vector<std::uint8_t> before = nlohmann::json::to_cbor(engine::TypeRegistry::Get(&sample, "FuzzSample", field->name).value());
    if (!engine::TypeRegistry::Set(&sample, "FuzzSample", field->name, value)) {
      // A refused value leaves the field as it was (compared in binary form, so NaN equals NaN).
      if (nlohmann::json::to_cbor(engine::TypeRegistry::Get(&sample, "FuzzSample", field->name).value()) != before) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (Register(), true);
  (void)registered;
  if (!data) return 0;
  nlohmann::json value;
  try {
    // Even with exceptions switched off the parser throws for some sizes (an object count
    // beyond max_size), so every caller of from_cbor must catch.
    value = nlohmann::json::from_cbor(data, data + size, true, false);
  } catch (const std::exception&) {
    return 0;
  }
  if (value.is_discarded()) return 0;
  Sample sample;
  TryAll(sample, value);
  if (value.is_array() || value.is_object()) {
    for (const auto& element : value) TryAll(sample, element);
  }
  return 0;
}
