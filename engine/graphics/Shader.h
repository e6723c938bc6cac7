#pragma once
// Shaders as the content needs them: a name, passes with their tags, the shader's own tags, its
// default render queue and its declared properties with their kinds and flags. Live shaders are
// found by name. Property names map to process-wide ids in order of first use; the global shader
// values (and keywords) live here too, and every global write is noted in the frame record.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/ShaderValues.h"

namespace engine {

enum class ShaderPropertyType { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4, Int = 5 };

struct ShaderPass {
  std::string name;
  std::vector<std::pair<std::string, std::string>> tags;  // in declaration order
};

// The engine's property flag bits.
enum class ShaderPropertyFlags : uint32_t {
  None = 0,
  HideInInspector = 1,
  PerRendererData = 2,
  NoScaleOffset = 4,
  Normal = 8,
  HDR = 16,
  Gamma = 32,
  NonModifiableTextureData = 64,
  MainTexture = 128,
  MainColor = 256,
};

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  uint32_t flags = 0;  // ShaderPropertyFlags bits
};

class Shader final : public Object {
 public:
  Shader();
  explicit Shader(std::string name);
  ~Shader() override;

  // The first live shader with exactly this name, or null.
  static Shader* Find(std::string_view name);

  int passCount() const { return static_cast<int>(passes_.size()); }
  const std::vector<ShaderPass>& passes() const { return passes_; }
  void AddPass(ShaderPass pass) { passes_.push_back(std::move(pass)); }
  // The value of a pass's tag; empty when the pass or the tag is missing.
  std::string FindPassTagValue(int passIndex, std::string_view tag) const;
  int FindPass(std::string_view passName) const;  // -1 when missing

  const std::vector<std::pair<std::string, std::string>>& tags() const { return tags_; }
  void SetTag(std::string key, std::string value);
  std::string GetTag(std::string_view key) const;

  const std::vector<ShaderProperty>& properties() const { return properties_; }
  void AddProperty(ShaderProperty p) { properties_.push_back(std::move(p)); }
  int FindPropertyIndex(std::string_view name) const;
  int GetPropertyCount() const { return static_cast<int>(properties_.size()); }
  // Flags of the property at `index` (0 when out of range).
  uint32_t GetPropertyFlags(int index) const;
  bool IsHDRProperty(std::string_view name) const;
  // True when the shader declares the property.
  bool HasProperty(std::string_view name) const { return FindPropertyIndex(name) >= 0; }
  bool HasProperty(int id) const;

  // The queue materials of this shader use unless they set their own (2000: geometry).
  int renderQueue() const { return renderQueue_; }
  void setRenderQueue(int queue) { renderQueue_ = queue; }

  bool isSupported() const { return true; }

  // The id of a property name: ids are handed out from 0 in order of first use and stay for the
  // life of the process. At most 65,536 names get one; past that the call logs an error and
  // returns -1, which every store ignores. Safe from any thread.
  static int PropertyToID(std::string_view name);
  // The name of an id (empty for an id never handed out).
  static std::string IDToName(int id);
  static constexpr int MaxPropertyIDs = 65536;

  // Global values, seen by every draw whose material lacks the property.
  static void SetGlobalFloat(int id, float v);
  static void SetGlobalFloat(std::string_view name, float v) { SetGlobalFloat(PropertyToID(name), v); }
  static void SetGlobalInt(int id, int v);
  static void SetGlobalInt(std::string_view name, int v) { SetGlobalInt(PropertyToID(name), v); }
  static void SetGlobalVector(int id, const Vector4& v);
  static void SetGlobalVector(std::string_view name, const Vector4& v) { SetGlobalVector(PropertyToID(name), v); }
  static void SetGlobalColor(int id, const Color& v);
  static void SetGlobalColor(std::string_view name, const Color& v) { SetGlobalColor(PropertyToID(name), v); }
  static void SetGlobalMatrix(int id, const Matrix4x4& v);
  static void SetGlobalMatrix(std::string_view name, const Matrix4x4& v) { SetGlobalMatrix(PropertyToID(name), v); }
  static void SetGlobalTexture(int id, Texture* t);
  static void SetGlobalTexture(std::string_view name, Texture* t) { SetGlobalTexture(PropertyToID(name), t); }
  static void SetGlobalFloatArray(int id, std::vector<float> v);
  static void SetGlobalFloatArray(std::string_view name, std::vector<float> v) {
    SetGlobalFloatArray(PropertyToID(name), std::move(v));
  }
  static void SetGlobalVectorArray(int id, std::vector<Vector4> v);
  static void SetGlobalVectorArray(std::string_view name, std::vector<Vector4> v) {
    SetGlobalVectorArray(PropertyToID(name), std::move(v));
  }
  static void SetGlobalMatrixArray(int id, std::vector<Matrix4x4> v);
  static void SetGlobalMatrixArray(std::string_view name, std::vector<Matrix4x4> v) {
    SetGlobalMatrixArray(PropertyToID(name), std::move(v));
  }
  static float GetGlobalFloat(int id);
  static float GetGlobalFloat(std::string_view name) { return GetGlobalFloat(PropertyToID(name)); }
  static int GetGlobalInt(int id);
  static int GetGlobalInt(std::string_view name) { return GetGlobalInt(PropertyToID(name)); }
  static Vector4 GetGlobalVector(int id);
  static Vector4 GetGlobalVector(std::string_view name) { return GetGlobalVector(PropertyToID(name)); }
  static Color GetGlobalColor(int id);
  static Color GetGlobalColor(std::string_view name) { return GetGlobalColor(PropertyToID(name)); }
  static Matrix4x4 GetGlobalMatrix(int id);
  static Matrix4x4 GetGlobalMatrix(std::string_view name) { return GetGlobalMatrix(PropertyToID(name)); }
  static Texture* GetGlobalTexture(int id);
  static Texture* GetGlobalTexture(std::string_view name) { return GetGlobalTexture(PropertyToID(name)); }
  static std::vector<float> GetGlobalFloatArray(int id);
  static std::vector<Vector4> GetGlobalVectorArray(int id);
  static const ShaderPropertyStore& globals();

  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  // Enabled global keywords in the order they were enabled.
  static std::vector<std::string> enabledGlobalKeywords();

  // Tests: forget every global value and keyword (property ids stay).
  static void ResetGlobalsForTests();

  // The global values and keywords in force now, shared until the next global write.
  static std::shared_ptr<const GlobalShaderState> globalState();

 private:
  std::vector<ShaderPass> passes_;
  std::vector<std::pair<std::string, std::string>> tags_;
  std::vector<ShaderProperty> properties_;
  int renderQueue_ = 2000;
};

}  // namespace engine
