#pragma once
// Shader property values as materials, property blocks and the global store hold them, keyed by
// property id (Shader::PropertyToID). A store is a flat list sorted by id, so a snapshot for the
// frame record is a plain copy and a merge is one pass over two sorted lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace engine {

class Texture;

// A texture slot: the texture and its scale (xy) and offset (zw).
struct TextureValue {
  Handle<Texture> texture;
  Vector4 scaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
  bool operator==(const TextureValue& o) const { return texture == o.texture && scaleOffset == o.scaleOffset; }
};

// The variant's alternatives in the order of ShaderValueKind.
using ShaderValue = std::variant<float, int, Vector4, Color, Matrix4x4, TextureValue, std::vector<float>,
                                 std::vector<Vector4>, std::vector<Matrix4x4>>;
enum class ShaderValueKind { Float, Int, Vector, Color, Matrix, Texture, FloatArray, VectorArray, MatrixArray };

inline ShaderValueKind KindOf(const ShaderValue& v) { return static_cast<ShaderValueKind>(v.index()); }

// Plain values in id order: what a draw saw.
using PropertySnapshot = std::vector<std::pair<int, ShaderValue>>;

// Looks up a value by id in a snapshot (nullptr when absent).
const ShaderValue* FindValue(const PropertySnapshot& values, int id);
const ShaderValue* FindValue(const PropertySnapshot& values, std::string_view name);

// The global shader values and the enabled global keywords at one moment. Every draw recorded
// while they stay unchanged shares one of these.
struct GlobalShaderState {
  PropertySnapshot values;
  std::vector<std::string> keywords;  // in the order they were enabled
};

class ShaderPropertyStore {
 public:
  void SetFloat(int id, float v) { Put(id, v); }
  void SetInt(int id, int v) { Put(id, v); }
  void SetVector(int id, const Vector4& v) { Put(id, v); }
  void SetColor(int id, const Color& v) { Put(id, v); }
  void SetMatrix(int id, const Matrix4x4& v) { Put(id, v); }
  void SetTexture(int id, Texture* texture);
  void SetTextureScale(int id, const Vector2& scale);
  void SetTextureOffset(int id, const Vector2& offset);
  // Arrays given by reference (or as a pointer and a count) are copied into the storage the
  // store already holds for them, so a value set every frame does not allocate once warm.
  void SetFloatArray(int id, const std::vector<float>& v) { PutArray(id, v.data(), v.size()); }
  void SetVectorArray(int id, const std::vector<Vector4>& v) { PutArray(id, v.data(), v.size()); }
  void SetMatrixArray(int id, const std::vector<Matrix4x4>& v) { PutArray(id, v.data(), v.size()); }
  void SetFloatArray(int id, std::vector<float>&& v) { Put(id, std::move(v)); }
  void SetVectorArray(int id, std::vector<Vector4>&& v) { Put(id, std::move(v)); }
  void SetMatrixArray(int id, std::vector<Matrix4x4>&& v) { Put(id, std::move(v)); }
  void SetFloatArray(int id, const float* values, std::size_t count) { PutArray(id, values, count); }
  void SetVectorArray(int id, const Vector4* values, std::size_t count) { PutArray(id, values, count); }
  void SetMatrixArray(int id, const Matrix4x4* values, std::size_t count) { PutArray(id, values, count); }

  // The same by name.
  void SetFloat(std::string_view name, float v);
  void SetInt(std::string_view name, int v);
  void SetVector(std::string_view name, const Vector4& v);
  void SetColor(std::string_view name, const Color& v);
  void SetMatrix(std::string_view name, const Matrix4x4& v);
  void SetTexture(std::string_view name, Texture* texture);
  void SetTextureScale(std::string_view name, const Vector2& scale);
  void SetTextureOffset(std::string_view name, const Vector2& offset);
  void SetFloatArray(std::string_view name, const std::vector<float>& v);
  void SetVectorArray(std::string_view name, const std::vector<Vector4>& v);
  void SetMatrixArray(std::string_view name, const std::vector<Matrix4x4>& v);
  void SetFloatArray(std::string_view name, std::vector<float>&& v);
  void SetVectorArray(std::string_view name, std::vector<Vector4>&& v);
  void SetMatrixArray(std::string_view name, std::vector<Matrix4x4>&& v);

  // Missing values read as zero (identity for matrices, scale 1 offset 0 for textures, empty
  // arrays). Floats and ints read each other, as do vectors and colours.
  float GetFloat(int id) const;
  int GetInt(int id) const;
  Vector4 GetVector(int id) const;
  Color GetColor(int id) const;
  Matrix4x4 GetMatrix(int id) const;
  Texture* GetTexture(int id) const;
  Vector2 GetTextureScale(int id) const;
  Vector2 GetTextureOffset(int id) const;
  std::vector<float> GetFloatArray(int id) const;
  std::vector<Vector4> GetVectorArray(int id) const;
  std::vector<Matrix4x4> GetMatrixArray(int id) const;
  float GetFloat(std::string_view name) const;
  int GetInt(std::string_view name) const;
  Vector4 GetVector(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  Matrix4x4 GetMatrix(std::string_view name) const;
  Texture* GetTexture(std::string_view name) const;

  bool Has(int id) const { return Find(id) != nullptr; }
  bool Has(std::string_view name) const;
  const ShaderValue* Find(int id) const;
  void Remove(int id);
  // Empties the store; the storage of its arrays is kept for the arrays set after it.
  void Clear();
  bool empty() const { return values_.empty(); }
  const PropertySnapshot& values() const { return values_; }

  // Every value of `base`, with those of `over` (when given) written on top.
  static PropertySnapshot Merge(const ShaderPropertyStore& base, const ShaderPropertyStore* over);

 private:
  void Put(int id, ShaderValue v);
  TextureValue& TextureSlot(int id);
  PropertySnapshot values_;

  // `values` must not point into this store's own arrays.
  template <class T>
  void PutArray(int id, const T* values, std::size_t count);
  template <class T>
  ShaderValue TakeSpareArray();

  // Arrays of cleared values, handed to later array setters. A copy of the store starts
  // without any: they are storage, not values.
  struct SpareArrays {
    static constexpr std::size_t kMax = 8;
    std::vector<ShaderValue> arrays;
    SpareArrays() = default;
    SpareArrays(const SpareArrays&) {}
    SpareArrays& operator=(const SpareArrays&) { return *this; }
    SpareArrays(SpareArrays&&) noexcept = default;
    SpareArrays& operator=(SpareArrays&&) noexcept = default;
  };
  SpareArrays spare_;
};

}  // namespace engine
