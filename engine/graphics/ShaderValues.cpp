/*
 * Implements the property store as a vector of id and value pairs, sorted by id with each id
 * present once. Lookups, inserts and removals go through the same binary search, and Merge walks
 * two such lists side by side, so both depend on that order. Calls by name turn the name into an
 * id and forward to the id version. Array values take a separate path: Clear parks their storage
 * in a small spare list, and PutArray takes it back when an array is next set under a new id.
 */
#include "engine/graphics/ShaderValues.h"

#include <algorithm>

#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace engine {
namespace {

// Gives the first entry whose id is not below `id`: the entry itself if present, else the place to
// insert it. Callers must therefore still compare the id. This overload returns an iterator that
// can insert and erase; the const one serves lookups.
auto LowerBound(PropertySnapshot& v, int id) {
  return std::lower_bound(v.begin(), v.end(), id, [](const auto& e, int key) { return e.first < key; });
}
auto LowerBound(const PropertySnapshot& v, int id) {
  return std::lower_bound(v.begin(), v.end(), id, [](const auto& e, int key) { return e.first < key; });
}

}  // namespace

// The pointer leads into the snapshot itself and holds only until that snapshot is changed or
// destroyed.
const ShaderValue* FindValue(const PropertySnapshot& values, int id) {
  auto it = LowerBound(values, id);
  return it != values.end() && it->first == id ? &it->second : nullptr;
}

// Looking up a name not seen before gives it an id, so even a read by name can take a place in the
// id table.
const ShaderValue* FindValue(const PropertySnapshot& values, std::string_view name) {
  return FindValue(values, Shader::PropertyToID(name));
}

void ShaderPropertyStore::Put(int id, ShaderValue v) {
  if (id < 0) return;  // a name the id table refused
  auto it = LowerBound(values_, id);
  // With ids 3 and 7 stored, putting 5 inserts it before 7, while putting 7 replaces that value,
  // whatever kind it was.
  if (it != values_.end() && it->first == id)
    it->second = std::move(v);
  else
    values_.emplace(it, id, std::move(v));
}

const ShaderValue* ShaderPropertyStore::Find(int id) const { return FindValue(values_, id); }

// An id that is absent, including -1, leaves the store as it is.
void ShaderPropertyStore::Remove(int id) {
  auto it = LowerBound(values_, id);
  if (it != values_.end() && it->first == id) values_.erase(it);
}

// Finds or creates the texture entry for an id; a value of another kind is replaced by a default
// slot. Callers must refuse negative ids first, since this would insert them. The reference holds
// only until the list next changes.
TextureValue& ShaderPropertyStore::TextureSlot(int id) {
  auto it = LowerBound(values_, id);
  if (it == values_.end() || it->first != id) it = values_.emplace(it, id, TextureValue{});
  if (!std::holds_alternative<TextureValue>(it->second)) it->second = TextureValue{};
  return std::get<TextureValue>(it->second);
}

void ShaderPropertyStore::SetTexture(int id, Texture* texture) {
  if (id < 0) return;
  // Changes the texture alone, so a scale or offset set earlier stays. The scale and offset
  // setters likewise leave the rest of the slot, and may come before any texture is set.
  TextureSlot(id).texture = Handle<Texture>(texture);
}

void ShaderPropertyStore::SetTextureScale(int id, const Vector2& scale) {
  if (id < 0) return;
  auto& t = TextureSlot(id);
  t.scaleOffset.x = scale.x;
  t.scaleOffset.y = scale.y;
}

void ShaderPropertyStore::SetTextureOffset(int id, const Vector2& offset) {
  if (id < 0) return;
  auto& t = TextureSlot(id);
  t.scaleOffset.z = offset.x;
  t.scaleOffset.w = offset.y;
}

void ShaderPropertyStore::SetFloat(std::string_view n, float v) { SetFloat(Shader::PropertyToID(n), v); }
void ShaderPropertyStore::SetInt(std::string_view n, int v) { SetInt(Shader::PropertyToID(n), v); }
void ShaderPropertyStore::SetVector(std::string_view n, const Vector4& v) { SetVector(Shader::PropertyToID(n), v); }
void ShaderPropertyStore::SetColor(std::string_view n, const Color& v) { SetColor(Shader::PropertyToID(n), v); }
void ShaderPropertyStore::SetMatrix(std::string_view n, const Matrix4x4& v) { SetMatrix(Shader::PropertyToID(n), v); }
void ShaderPropertyStore::SetTexture(std::string_view n, Texture* t) { SetTexture(Shader::PropertyToID(n), t); }
void ShaderPropertyStore::SetTextureScale(std::string_view n, const Vector2& s) {
  SetTextureScale(Shader::PropertyToID(n), s);
}
void ShaderPropertyStore::SetTextureOffset(std::string_view n, const Vector2& o) {
  SetTextureOffset(Shader::PropertyToID(n), o);
}
void ShaderPropertyStore::SetFloatArray(std::string_view n, const std::vector<float>& v) {
  SetFloatArray(Shader::PropertyToID(n), v);
}
void ShaderPropertyStore::SetVectorArray(std::string_view n, const std::vector<Vector4>& v) {
  SetVectorArray(Shader::PropertyToID(n), v);
}
void ShaderPropertyStore::SetMatrixArray(std::string_view n, const std::vector<Matrix4x4>& v) {
  SetMatrixArray(Shader::PropertyToID(n), v);
}
// The && versions hand the caller's vector over as the new storage, whereas the const& versions
// copy into the storage already held.
void ShaderPropertyStore::SetFloatArray(std::string_view n, std::vector<float>&& v) {
  SetFloatArray(Shader::PropertyToID(n), std::move(v));
}
void ShaderPropertyStore::SetVectorArray(std::string_view n, std::vector<Vector4>&& v) {
  SetVectorArray(Shader::PropertyToID(n), std::move(v));
}
void ShaderPropertyStore::SetMatrixArray(std::string_view n, std::vector<Matrix4x4>&& v) {
  SetMatrixArray(Shader::PropertyToID(n), std::move(v));
}

// Moves array values to the spare list before the entries are destroyed; other kinds own no heap
// storage worth keeping.
void ShaderPropertyStore::Clear() {
  for (auto& entry : values_) {
    const ShaderValueKind k = KindOf(entry.second);
    if (k != ShaderValueKind::FloatArray && k != ShaderValueKind::VectorArray && k != ShaderValueKind::MatrixArray)
      continue;
    // The limit counts spares left from earlier calls too. With 6 already parked, two more arrays
    // are kept and the rest are freed with the entries.
    if (spare_.arrays.size() >= SpareArrays::kMax) break;
    // Reserves the full limit at once, so later parking never has to grow the list.
    if (spare_.arrays.capacity() == 0) spare_.arrays.reserve(SpareArrays::kMax);
    spare_.arrays.push_back(std::move(entry.second));
  }
  values_.clear();
}

// Hands out a parked array of element type T, or an empty one if there is none. A parked array
// still has its old contents, so the caller must overwrite them.
template <class T>
ShaderValue ShaderPropertyStore::TakeSpareArray() {
  auto& spare = spare_.arrays;
  // Searches from the back; the test comes before the decrement takes effect, so the unsigned
  // index stops cleanly at 0.
  for (std::size_t i = spare.size(); i-- > 0;) {
    if (!std::holds_alternative<std::vector<T>>(spare[i])) continue;
    ShaderValue v = std::move(spare[i]);
    // Fills the gap with the last spare instead of shifting the rest: taking B from A, B, C leaves
    // A, C. The check avoids moving the last element onto itself.
    if (i + 1 != spare.size()) spare[i] = std::move(spare.back());
    spare.pop_back();
    return v;
  }
  return std::vector<T>{};
}

// Copies `count` elements into storage the store already owns where possible. An existing array of
// the same type is reused, a new id starts from a spare, and a value of another kind is replaced
// by a fresh vector.
template <class T>
void ShaderPropertyStore::PutArray(int id, const T* values, std::size_t count) {
  if (id < 0) return;
  auto it = LowerBound(values_, id);
  // Taking a spare does not touch `values_`, so the insert position stays valid.
  if (it == values_.end() || it->first != id) it = values_.emplace(it, id, TakeSpareArray<T>());
  auto* array = std::get_if<std::vector<T>>(&it->second);
  if (!array) array = &it->second.template emplace<std::vector<T>>();
  // An empty array is still stored as a value, so Has() is true afterwards, and clear() keeps the
  // capacity for the next set. `values` is not used in this case and may be null.
  if (count == 0)
    array->clear();
  else
    array->assign(values, values + count);
}

// The header's inline setters call PutArray from other source files, but its body is only here. A
// new element type needs its own line, or those calls fail to link.
template void ShaderPropertyStore::PutArray<float>(int, const float*, std::size_t);
template void ShaderPropertyStore::PutArray<Vector4>(int, const Vector4*, std::size_t);
template void ShaderPropertyStore::PutArray<Matrix4x4>(int, const Matrix4x4*, std::size_t);

float ShaderPropertyStore::GetFloat(int id) const {
  const ShaderValue* v = Find(id);
  if (!v) return 0.0f;
  if (auto* f = std::get_if<float>(v)) return *f;
  if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
  return 0.0f;
}

int ShaderPropertyStore::GetInt(int id) const {
  const ShaderValue* v = Find(id);
  if (!v) return 0;
  if (auto* i = std::get_if<int>(v)) return *i;
  // The cast cuts towards zero: 2.9 reads as 2 and -2.9 as -2.
  if (auto* f = std::get_if<float>(v)) return static_cast<int>(*f);
  return 0;
}

Vector4 ShaderPropertyStore::GetVector(int id) const {
  const ShaderValue* v = Find(id);
  if (!v) return {};
  if (auto* x = std::get_if<Vector4>(v)) return *x;
  // Components are copied as they are, r to x through a to w, with no colour space conversion;
  // GetColor does the reverse.
  if (auto* c = std::get_if<Color>(v)) return {c->r, c->g, c->b, c->a};
  return {};
}

Color ShaderPropertyStore::GetColor(int id) const {
  const ShaderValue* v = Find(id);
  if (!v) return {};
  if (auto* c = std::get_if<Color>(v)) return *c;
  if (auto* x = std::get_if<Vector4>(v)) return {x->x, x->y, x->z, x->w};
  return {};
}

Matrix4x4 ShaderPropertyStore::GetMatrix(int id) const {
  const ShaderValue* v = Find(id);
  // The null test has to come first; a missing id and a value of another kind both end in the
  // fallback, as in the getters below.
  if (auto* m = v ? std::get_if<Matrix4x4>(v) : nullptr) return *m;
  return Matrix4x4::identity;
}

Texture* ShaderPropertyStore::GetTexture(int id) const {
  const ShaderValue* v = Find(id);
  if (auto* t = v ? std::get_if<TextureValue>(v) : nullptr) return t->texture.get();
  return nullptr;
}

Vector2 ShaderPropertyStore::GetTextureScale(int id) const {
  const ShaderValue* v = Find(id);
  if (auto* t = v ? std::get_if<TextureValue>(v) : nullptr) return {t->scaleOffset.x, t->scaleOffset.y};
  // Scale falls back to 1, not 0, matching the default of a TextureValue.
  return {1.0f, 1.0f};
}

Vector2 ShaderPropertyStore::GetTextureOffset(int id) const {
  const ShaderValue* v = Find(id);
  if (auto* t = v ? std::get_if<TextureValue>(v) : nullptr) return {t->scaleOffset.z, t->scaleOffset.w};
  return {};
}

std::vector<float> ShaderPropertyStore::GetFloatArray(int id) const {
  const ShaderValue* v = Find(id);
  if (auto* a = v ? std::get_if<std::vector<float>>(v) : nullptr) return *a;
  return {};
}

std::vector<Vector4> ShaderPropertyStore::GetVectorArray(int id) const {
  const ShaderValue* v = Find(id);
  if (auto* a = v ? std::get_if<std::vector<Vector4>>(v) : nullptr) return *a;
  return {};
}

std::vector<Matrix4x4> ShaderPropertyStore::GetMatrixArray(int id) const {
  const ShaderValue* v = Find(id);
  if (auto* a = v ? std::get_if<std::vector<Matrix4x4>>(v) : nullptr) return *a;
  return {};
}

float ShaderPropertyStore::GetFloat(std::string_view n) const { return GetFloat(Shader::PropertyToID(n)); }
int ShaderPropertyStore::GetInt(std::string_view n) const { return GetInt(Shader::PropertyToID(n)); }
Vector4 ShaderPropertyStore::GetVector(std::string_view n) const { return GetVector(Shader::PropertyToID(n)); }
Color ShaderPropertyStore::GetColor(std::string_view n) const { return GetColor(Shader::PropertyToID(n)); }
Matrix4x4 ShaderPropertyStore::GetMatrix(std::string_view n) const { return GetMatrix(Shader::PropertyToID(n)); }
Texture* ShaderPropertyStore::GetTexture(std::string_view n) const { return GetTexture(Shader::PropertyToID(n)); }
bool ShaderPropertyStore::Has(std::string_view n) const { return Has(Shader::PropertyToID(n)); }

// Both inputs must be sorted with unique ids; the result then is too, so FindValue works on it.
PropertySnapshot ShaderPropertyStore::Merge(const ShaderPropertyStore& base, const ShaderPropertyStore* over) {
  if (!over || over->empty()) return base.values_;
  PropertySnapshot out;
  // The sum is an upper limit, reached when no id is in both lists.
  out.reserve(base.values_.size() + over->values_.size());
  auto a = base.values_.begin();
  auto b = over->values_.begin();
  while (a != base.values_.end() || b != over->values_.end()) {
    // Testing `b` for its end first keeps it from being read there. If `b` has ended, the loop
    // condition guarantees that `a` has not.
    if (b == over->values_.end() || (a != base.values_.end() && a->first < b->first)) {
      out.push_back(*a++);
    } else {
      // On equal ids the base entry is skipped and the one from `over` is written. Base ids 1, 4
      // with over ids 4, 6 give 1, 4, 6, where 4 holds the value from `over`.
      if (a != base.values_.end() && a->first == b->first) ++a;
      out.push_back(*b++);
    }
  }
  return out;
}

}  // namespace engine
