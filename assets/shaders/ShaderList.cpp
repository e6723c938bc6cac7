/*
 * Finds shaders by name and warms up their variants a batch at a time, so the work spreads over
 * several frames. WarmUpAll starts a coroutine that first adds up the variants to do, then fills,
 * warms and clears one collection per batch. It advances the counters that GetProgress reads, so a
 * caller can poll progress between frames. The codecs and RegisterType let the list and its
 * variant sets be stored as a registered data asset.
 */
#include "assets/shaders/ShaderList.h"

#include "assets/shaders/NoCoverage.h"
#include "engine/content/RegistryTypes.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/ShaderVariantCollection.h"
#include "framework/strings/StringSpan.h"

namespace engine {
template <>
struct FieldCodec<VariantItem> {
  static nlohmann::json ToJson(const VariantItem& v) { return {{"kws", v.kws}}; }
  static VariantItem FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a variant item");
    VariantItem v;
    // A null "kws" counts as absent and leaves the keyword list empty; the same holds for "items"
    // below.
    if (auto it = j.find("kws"); it != j.end() && !it->is_null()) v.kws = FieldCodec<std::vector<std::string>>::FromJson(*it);
    return v;
  }
};
template <>
struct FieldCodec<VariantInfo> {
  static nlohmann::json ToJson(const VariantInfo& v) {
    return {{"shader", FieldCodec<Handle<Shader>>::ToJson(v.shader)},
            {"passType", v.passType},
            {"items", FieldCodec<std::vector<VariantItem>>::ToJson(v.items)}};
  }
  static VariantInfo FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a variant set");
    VariantInfo v;
    if (auto it = j.find("shader"); it != j.end()) v.shader = FieldCodec<Handle<Shader>>::FromJson(*it);
    if (auto it = j.find("passType"); it != j.end()) v.passType = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("items"); it != j.end() && !it->is_null())
      v.items = FieldCodec<std::vector<VariantItem>>::FromJson(*it);
    return v;
  }
};
}  // namespace engine

namespace {

using engine::Handle;
using engine::Shader;

// The first match wins. An empty handle is logged and skipped, so one lost reference does not hide
// the shaders after it.
Shader* FindIn(const std::vector<Handle<Shader>>& list, std::string_view n) {
  for (const auto& h : list) {
    Shader* s = h.get();
    if (!s) {
      engine::Log::Error("着色器列表丢失引用,需重新收集打包!");
      continue;
    }
    const std::string& name = s->name();
    if (morvane::Framework::StringHelper::MatchIgnoreCase(name, 0, static_cast<int32_t>(name.size()), n)) return s;
  }
  return nullptr;
}

const bool registered = (ShaderList::RegisterType(), true);

// Takes a handle by value because the coroutine outlives the call and the list may be destroyed
// while it waits for a frame.
MORVANE_NO_COVERAGE engine::Routine WarmUpBatches(Handle<ShaderList> self, int32_t max) {
  ShaderList* list = self.get();
  if (!list || list->variants.empty()) co_return;
  // The whole total is added before the first batch, so progress has its full denominator from the
  // start.
  for (const auto& v : list->variants) list->totalNum += static_cast<int32_t>(v.items.size());
  Handle<engine::ShaderVariantCollection> svc = engine::Object::New<engine::ShaderVariantCollection>();
  for (std::size_t e = 0; e < self->variants.size(); ++e) {
    const std::size_t n = self->variants[e].items.size();
    // Batch sizes of this entry: full batches of max, then the rest (made even when empty).
    std::vector<std::size_t> batches;
    // For n = 10 and max = 4 the batches are 4, 4, 2; for n = 8 they are 4, 4, 0, and the empty
    // one still costs a frame. A max of 0 puts the whole entry in one batch.
    if (max > 0) {
      for (std::size_t b = 0; b < n / static_cast<std::size_t>(max); ++b) batches.push_back(static_cast<std::size_t>(max));
      batches.push_back(n % static_cast<std::size_t>(max));
    } else if (max == 0) {
      batches.push_back(n);
    } else {
      batches.push_back(0);
    }
    std::size_t next = 0;
    for (std::size_t size : batches) {
      // Fetched anew for each batch, so no reference into the variants is held across a frame
      // wait. The bound on `next` below covers an item list that shrank meanwhile.
      const VariantInfo& info = self->variants[e];
      for (std::size_t i = 0; i < size && next < info.items.size(); ++i, ++next) {
        svc->Add(engine::ShaderVariant{info.shader, info.passType, info.items[next].kws});
        ++self->currNum;
      }
      svc->WarmUp();
      co_await engine::NextFrame{};
      // Either object can be destroyed during the wait, so both handles are tested before they are
      // used again.
      if (!self || !svc) co_return;
      // Without this the next batch would warm the earlier variants again.
      svc->Clear();
    }
  }
  engine::Object::DestroyImmediate(svc.get());
}

}  // namespace

ShaderList::~ShaderList() = default;

Shader* ShaderList::Find(std::string_view n) const { return FindIn(shaders, n); }

Shader* ShaderList::FindA(std::string_view n) const { return FindIn(allShader, n); }

engine::Routine ShaderList::WarmUpAll(int32_t max) { return WarmUpBatches(this, max); }

// A set `ao` takes precedence over the counters. Otherwise, from zeroed counters, 10 variants in
// batches of 4 give 0.4, 0.8 and 1.0. A zero total reports 1, which also avoids dividing by zero.
float ShaderList::GetProgress() const {
  if (ao) return ao->progress();
  if (totalNum != 0) return static_cast<float>(currNum) / static_cast<float>(totalNum);
  return 1.0f;
}

// The two registries are checked separately, so a type present in one is still added to the other.
void ShaderList::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("ShaderList")) {
    engine::TypeBuilder<ShaderList, engine::DataAsset>("ShaderList", "DataAsset")
        .Field("allShader", &ShaderList::allShader, "Shader[]")
        .Field("shaders", &ShaderList::shaders, "Shader[]")
        .Field("variants", &ShaderList::variants, "VariantInfo[]")
        .Field("totalNum", &ShaderList::totalNum)
        .Field("currNum", &ShaderList::currNum);
  }
  if (!engine::content::ContentTypes::Find("ShaderList")) engine::content::RegisterRegistryAsset<ShaderList>("ShaderList");
}
