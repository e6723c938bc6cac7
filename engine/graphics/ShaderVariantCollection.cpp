/*
 * Keeps a list of distinct shader variants and logs what is done to it in one journal that every
 * collection shares. Add, Clear, WarmUp and OnTeardown append entries tagged with the collection's
 * instance id, so a reader can separate the collections; Remove changes only the list. WarmUp also
 * copies the variants it touches to a second shared list, and ResetJournal empties both lists
 * without touching any collection.
 */
#include "engine/graphics/ShaderVariantCollection.h"

#include <algorithm>

namespace engine {
namespace {
struct JournalState {
  std::vector<ShaderVariantCollection::JournalEntry> entries;
  std::vector<ShaderVariant> warmed;
};
// A function-local static is built on first use, so the journal exists whenever the first
// collection needs it.
JournalState& J() {
  static JournalState j;
  return j;
}
}  // namespace

ShaderVariantCollection::ShaderVariantCollection() = default;
ShaderVariantCollection::~ShaderVariantCollection() = default;

bool ShaderVariantCollection::Add(const ShaderVariant& variant) {
  Shader* shader = variant.shader.get();
  // Equality compares the shader pointer, the pass type and the keywords in order, so the keyword
  // lists {A, B} and {B, A} make two variants.
  if (!shader || Contains(variant)) return false;
  variants_.push_back(variant);
  // The new variant has not been warmed, so the flag drops until the next WarmUp.
  warmedUp_ = false;
  J().entries.push_back({Action::Add, GetInstanceID(), shader->name(), variant.passType, variant.keywords, 0});
  return true;
}

bool ShaderVariantCollection::Remove(const ShaderVariant& variant) {
  auto it = std::find(variants_.begin(), variants_.end(), variant);
  if (it == variants_.end()) return false;
  variants_.erase(it);
  return true;
}

bool ShaderVariantCollection::Contains(const ShaderVariant& variant) const {
  return std::find(variants_.begin(), variants_.end(), variant) != variants_.end();
}

void ShaderVariantCollection::Clear() {
  variants_.clear();
  warmedUp_ = false;
  J().entries.push_back({Action::Clear, GetInstanceID(), {}, 0, {}, 0});
}

void ShaderVariantCollection::WarmUp() {
  ++warmUps_;
  warmedUp_ = true;
  std::size_t count = 0;
  for (const auto& v : variants_) {
    // Variants whose handle no longer resolves stay in the list but are not counted: three
    // variants with one shader gone log 2.
    if (!v.shader) continue;
    J().warmed.push_back(v);
    ++count;
  }
  J().entries.push_back({Action::WarmUp, GetInstanceID(), {}, 0, {}, count});
}

int ShaderVariantCollection::shaderCount() const {
  // Collects distinct shader pointers, so three variants over two live shaders give 2.
  std::vector<const Shader*> seen;
  for (const auto& v : variants_) {
    const Shader* s = v.shader.get();
    if (s && std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
  }
  return static_cast<int>(seen.size());
}

void ShaderVariantCollection::OnTeardown() { J().entries.push_back({Action::Destroy, GetInstanceID(), {}, 0, {}, 0}); }

const std::vector<ShaderVariantCollection::JournalEntry>& ShaderVariantCollection::Journal() { return J().entries; }
const std::vector<ShaderVariant>& ShaderVariantCollection::Warmed() { return J().warmed; }
void ShaderVariantCollection::ResetJournal() {
  J().entries.clear();
  J().warmed.clear();
}

}  // namespace engine
