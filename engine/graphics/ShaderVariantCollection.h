#pragma once
// The shader-variant collection: variants (shader, pass type, keywords) added to it, warmed up
// and cleared. There is no GPU here, so the collection keeps a journal of what it was asked to
// do; tests and the player read it to see which variants a warm-up touched.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Shader.h"

namespace engine {

// Pass-type numbers as the engine numbers them.
enum class PassType {
  Normal = 0,
  Vertex = 1,
  VertexLM = 2,
  ForwardBase = 4,
  ForwardAdd = 5,
  ShadowCaster = 8,
  Deferred = 10,
  Meta = 11,
  MotionVectors = 12,
  ScriptableRenderPipeline = 13,
  ScriptableRenderPipelineDefaultUnlit = 14,
};

struct ShaderVariant {
  Handle<Shader> shader;
  int passType = 0;
  std::vector<std::string> keywords;

  bool operator==(const ShaderVariant& o) const {
    return shader.get() == o.shader.get() && passType == o.passType && keywords == o.keywords;
  }
};

class ShaderVariantCollection final : public Object {
 public:
  enum class Action { Add, WarmUp, Clear, Destroy };
  struct JournalEntry {
    Action action;
    int collection;         // instance id
    std::string shader;     // Add: the variant's shader name
    int passType = 0;       // Add
    std::vector<std::string> keywords;  // Add
    std::size_t variants = 0;           // WarmUp: variants warmed by this call
  };

  ShaderVariantCollection();
  ~ShaderVariantCollection() override;

  // False when the shader is missing or the variant is already there.
  bool Add(const ShaderVariant& variant);
  bool Remove(const ShaderVariant& variant);
  bool Contains(const ShaderVariant& variant) const;
  void Clear();
  void WarmUp();

  int variantCount() const { return static_cast<int>(variants_.size()); }
  int shaderCount() const;
  bool isWarmedUp() const { return warmedUp_; }
  int warmUpCount() const { return warmUps_; }

  static const std::vector<JournalEntry>& Journal();
  // Every variant warmed so far (one entry per variant per warm-up), in order.
  static const std::vector<ShaderVariant>& Warmed();
  static void ResetJournal();

 protected:
  void OnTeardown() override;

 private:
  std::vector<ShaderVariant> variants_;
  bool warmedUp_ = false;
  int warmUps_ = 0;
};

}  // namespace engine
