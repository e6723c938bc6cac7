#pragma once
// The shader list: the data asset of the basis shader bundle that references every shader of
// the game, found by name (ASCII case-insensitive) by the material table and the variant list;
// and its own batch-wise variant warm-up.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/AsyncOperation.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/graphics/Shader.h"

struct VariantItem {
  std::vector<std::string> kws;
};

struct VariantInfo {
  engine::Handle<engine::Shader> shader;
  int32_t passType = 0;  // the engine's pass-type number
  std::vector<VariantItem> items;
};

class ShaderList final : public engine::DataAsset {
 public:
  ShaderList() = default;
  ~ShaderList() override;

  std::vector<engine::Handle<engine::Shader>> allShader;  // searched by FindA
  std::vector<engine::Handle<engine::Shader>> shaders;    // searched by Find
  std::vector<VariantInfo> variants;
  int32_t totalNum = 0;
  int32_t currNum = 0;
  std::shared_ptr<engine::AsyncOperation> ao;  // reported by GetProgress when set

  // The first entry whose name equals n ignoring ASCII case; each lost entry on the way is
  // reported and passed over.
  engine::Shader* Find(std::string_view n) const;
  engine::Shader* FindA(std::string_view n) const;

  // Warms `variants` up in batches of `max` items per frame (0: all items of an entry at once,
  // -1: one empty batch per entry).
  engine::Routine WarmUpAll(int32_t max);
  float GetProgress() const;

  // Registers the type with the type registry and the bundle reader (idempotent).
  static void RegisterType();
};
