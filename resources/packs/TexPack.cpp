/*
 * Keeps one texture per guid in a table that the whole process shares. RequestSlot does the
 * loading and waiting, the lambda in LoadTexAsyncM picks the texture, and GetTex reads it by the
 * slot number that the callback received.
 */
#include "resources/packs/TexPack.h"

#include "resources/packs/GuidSlots.h"

namespace ZFramework::Data {

// Built on the first call, and returned by reference so that ResetForTests can put a new table in
// its place.
std::shared_ptr<GuidSlots<TexPack::TexCache>>& TexPack::table() {
  static std::shared_ptr<GuidSlots<TexCache>> t = std::make_shared<GuidSlots<TexCache>>();
  return t;
}

void TexPack::Initial(int32_t buff) { table()->Initial(buff); }

void TexPack::LoadTexAsyncM(const morvane::Framework::ShortGuid& guid, morvane::Utils::MissionTask::Callback callback,
                            int32_t id) {
  RequestSlot<TexCache>(table(), guid, std::move(callback), id, "texs/", [](TexCache& c, engine::AssetBundle& bundle) {
    for (engine::Object* o : bundle.LoadAllAssets()) {
      if (auto* tex = dynamic_cast<engine::Texture2D*>(o)) {
        // Only the first texture counts. A bundle without one still leaves the slot answered but
        // not done, so a later request loads again.
        c.Tex = tex;
        return;
      }
    }
  });
}

engine::Texture2D* TexPack::GetTex(int32_t insID) {
  auto& t = *table();
  return t.Has(insID) ? t.caches[static_cast<std::size_t>(insID)].Tex.get() : nullptr;
}

void TexPack::Clear(int32_t bc) {
  PurgeSlots<TexCache>(*table(), bc, [](TexCache& c) {
    if (engine::Texture2D* tex = c.Tex.get()) engine::Object::Destroy(tex);
    // The guid keeps its slot, so a later request loads into the same number.
    c.Tex = nullptr;
  });
}

std::unordered_map<morvane::Framework::ShortGuid, int32_t>& TexPack::pairs() { return table()->pairs; }
std::vector<TexPack::TexCache>& TexPack::caches() { return table()->caches; }
int32_t TexPack::top() { return table()->top; }

void TexPack::ResetForTests() {
  // A new table: answers of loads started before the reset find nothing to fill.
  table() = std::make_shared<GuidSlots<TexCache>>();
}

}  // namespace ZFramework::Data
