#pragma once
// Materials: a shader, a render queue (the shader's unless set), property values by id or name,
// keywords, the instancing and double-sided GI switches and per-pass switches. Made from a
// shader or as a copy of another material (shader, queue, values, keywords and switches).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/ShaderValues.h"

namespace engine {

class Shader;
class ComputeBuffer;

class Material final : public Object {
 public:
  Material() = default;
  explicit Material(Shader* shader);
  // A copy of `source`, name included.
  Material(const Material& source);

  Shader* shader() const { return shader_.get(); }
  void setShader(Shader* shader);

  // The material's own queue, or its shader's default (2000 without a shader) while unset.
  int renderQueue() const;
  // -1 returns to the shader's default.
  void setRenderQueue(int queue) { renderQueue_ = queue < -1 ? -1 : queue; }
  int rawRenderQueue() const { return renderQueue_; }

  // True when the shader declares the property.
  bool HasProperty(std::string_view name) const;
  bool HasProperty(int id) const;

  // The values (by id or name); see ShaderPropertyStore for the reading rules.
  ShaderPropertyStore& properties() { return values_; }
  const ShaderPropertyStore& properties() const { return values_; }
  void SetFloat(std::string_view n, float v) { values_.SetFloat(n, v); }
  void SetFloat(int id, float v) { values_.SetFloat(id, v); }
  void SetInt(std::string_view n, int v) { values_.SetInt(n, v); }
  void SetInt(int id, int v) { values_.SetInt(id, v); }
  void SetVector(std::string_view n, const Vector4& v) { values_.SetVector(n, v); }
  void SetVector(int id, const Vector4& v) { values_.SetVector(id, v); }
  void SetColor(std::string_view n, const Color& v) { values_.SetColor(n, v); }
  void SetColor(int id, const Color& v) { values_.SetColor(id, v); }
  void SetMatrix(std::string_view n, const Matrix4x4& v) { values_.SetMatrix(n, v); }
  void SetMatrix(int id, const Matrix4x4& v) { values_.SetMatrix(id, v); }
  void SetTexture(std::string_view n, Texture* t) { values_.SetTexture(n, t); }
  void SetTexture(int id, Texture* t) { values_.SetTexture(id, t); }
  void SetTextureScale(std::string_view n, const Vector2& s) { values_.SetTextureScale(n, s); }
  void SetTextureScale(int id, const Vector2& s) { values_.SetTextureScale(id, s); }
  void SetTextureOffset(std::string_view n, const Vector2& o) { values_.SetTextureOffset(n, o); }
  void SetTextureOffset(int id, const Vector2& o) { values_.SetTextureOffset(id, o); }
  void SetFloatArray(std::string_view n, std::vector<float> v) { values_.SetFloatArray(n, std::move(v)); }
  void SetFloatArray(int id, std::vector<float> v) { values_.SetFloatArray(id, std::move(v)); }
  void SetVectorArray(std::string_view n, std::vector<Vector4> v) { values_.SetVectorArray(n, std::move(v)); }
  void SetVectorArray(int id, std::vector<Vector4> v) { values_.SetVectorArray(id, std::move(v)); }
  float GetFloat(std::string_view n) const { return values_.GetFloat(n); }
  float GetFloat(int id) const { return values_.GetFloat(id); }
  int GetInt(std::string_view n) const { return values_.GetInt(n); }
  int GetInt(int id) const { return values_.GetInt(id); }
  Vector4 GetVector(std::string_view n) const { return values_.GetVector(n); }
  Vector4 GetVector(int id) const { return values_.GetVector(id); }
  Color GetColor(std::string_view n) const { return values_.GetColor(n); }
  Color GetColor(int id) const { return values_.GetColor(id); }
  Matrix4x4 GetMatrix(std::string_view n) const { return values_.GetMatrix(n); }
  Texture* GetTexture(std::string_view n) const { return values_.GetTexture(n); }
  Texture* GetTexture(int id) const { return values_.GetTexture(id); }
  Vector2 GetTextureScale(int id) const { return values_.GetTextureScale(id); }
  Vector2 GetTextureOffset(int id) const { return values_.GetTextureOffset(id); }
  std::vector<Vector4> GetVectorArray(int id) const { return values_.GetVectorArray(id); }
  std::vector<float> GetFloatArray(int id) const { return values_.GetFloatArray(id); }
  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void setColor(const Color& c) { SetColor("_Color", c); }
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void setMainTexture(Texture* t) { SetTexture("_MainTex", t); }
  // Takes every value of `other` (keeps this material's shader and queue).
  void CopyPropertiesFromMaterial(const Material& other) { values_ = other.values_; }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  // Enabled keywords in the order they were enabled.
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }
  void setShaderKeywords(std::vector<std::string> keywords);

  bool enableInstancing() const { return enableInstancing_; }
  void setEnableInstancing(bool on) { enableInstancing_ = on; }
  bool doubleSidedGI() const { return doubleSidedGI_; }
  void setDoubleSidedGI(bool on) { doubleSidedGI_ = on; }

  // Passes are switched by their "LightMode" tag value or name, compared ignoring case; every
  // pass is on until switched off.
  void SetShaderPassEnabled(std::string_view passName, bool enabled);
  bool GetShaderPassEnabled(std::string_view passName) const;
  int passCount() const;

  // Structured buffers bound by property name; the material keeps a bound buffer alive. A null
  // buffer unbinds the name.
  void SetBuffer(std::string_view name, std::shared_ptr<ComputeBuffer> buffer);
  ComputeBuffer* GetBuffer(std::string_view name) const;

  // Makes pass `pass` of the shader the one immediate-mode primitives (GL) draw with, with the
  // material's values as they are now. False, with an engine error, without a shader or for a
  // pass it does not have.
  bool SetPass(int pass);

 private:
  Handle<Shader> shader_;
  int renderQueue_ = -1;
  ShaderPropertyStore values_;
  std::vector<std::string> keywords_;
  bool enableInstancing_ = false;
  bool doubleSidedGI_ = false;
  std::vector<std::string> disabledPasses_;  // lower case
  std::vector<std::pair<std::string, std::shared_ptr<ComputeBuffer>>> buffers_;
};

}  // namespace engine
