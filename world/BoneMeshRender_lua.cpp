// Scripts build and drive crowds: the clip and bone records, the crowd renderer's slots, clip
// table and property lookups, and each member's clips, per-member values and tweens. The
// registered fields (frame rate, default clip, clips, bones, ...) come from the type registry.
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaState.h"
#include "world/BoneMeshEntity.h"
#include "world/BoneMeshRender.h"
#include "world/World_lua.h"

namespace ZRender {

using engine::lua::LuaFunction;

// Binds the crowd types to one Lua state. The engine types and CustomRender are opened first,
// because the classes below name them as bases or use them as arguments.
void OpenBoneMeshRender(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  OpenCustomRender(state);
  // One method serves as the mark for the whole set, so a second call on the same state binds
  // nothing again.
  if (state.Binds<BoneMeshRender>("CreateNew")) return;  // opened already
  // Scripts can construct a clip and fill it in, then pass it to SetClips. `length` is computed as
  // end minus start, so it cannot be assigned: frames 10 to 25 give 15.
  state.Class<ClipInfo>("ZRender.ClipInfo")
      .Constructor<>()
      .Property("name", &ClipInfo::name)
      .Property("start", &ClipInfo::start)
      .Property("end", &ClipInfo::end)
      .Property("loop", &ClipInfo::loop)
      .ReadOnly("length", [](const ClipInfo& c) { return c.length(); });
  state.Class<BoneInfo>("ZRender.BoneInfo")
      .Constructor<>()
      .Property("name", &BoneInfo::name)
      .Property("localPosition", &BoneInfo::localPosition)
      .Property("localRotation", &BoneInfo::localRotation);
  // Slot handling goes straight to the renderer's own methods, so their rules hold for scripts
  // too: CreateNew gives null for a full crowd, and Remove ignores a member without a slot.
  state.Class<BoneMeshRender, CustomRender>("ZRender.BoneMeshRender")
      .StaticProperty("MAX_COUNT", [] { return BoneMeshRender::MAX_COUNT; })
      .Method("GetPropertyIndex", [](const BoneMeshRender& r, const std::string& name) { return r.GetPropertyIndex(name); })
      .Method("FindClip",
              [](const BoneMeshRender& r, const std::string& name) -> std::shared_ptr<ClipInfo> {
                // The script gets its own copy, which stays valid when the clip table is replaced;
                // editing it does not change the renderer's clip. An unknown name gives null.
                const ClipInfo* c = r.FindClip(name);
                return c ? std::make_shared<ClipInfo>(*c) : nullptr;
              })
      .Method("CreateNew", [](BoneMeshRender& r, const std::string& name) { return r.CreateNew(name); })
      .Method("Add", [](BoneMeshRender& r, BoneMeshEntity* e) { r.Add(e); })
      .Method("Remove", [](BoneMeshRender& r, BoneMeshEntity* e) { r.Remove(e); })
      .Method("ReCollection", [](BoneMeshRender& r) { r.ReCollection(); })
      .ReadOnly("ChildCount", [](const BoneMeshRender& r) { return r.ChildCount(); })
      .Method("SetClips",
              [](BoneMeshRender& r, const std::vector<std::shared_ptr<ClipInfo>>& clips) {
                // Replaces the whole table with copies, so later edits to the script's records
                // have no effect until SetClips is called again. Null entries are skipped and the
                // rest move up: {a, null, b} stores b at index 1, which matters to callers that
                // play by index.
                r.clips.clear();
                for (const auto& c : clips)
                  if (c) r.clips.push_back(*c);
              })
      .Method("SetBones", [](BoneMeshRender& r, const std::vector<std::shared_ptr<BoneInfo>>& bones) {
        // Follows the same rules as SetClips: full replacement, copied records, null entries
        // skipped.
        r.bones.clear();
        for (const auto& b : bones)
          if (b) r.bones.push_back(*b);
      });
  // Playback state and slot are read-only here; scripts change them through Play, Pause and the
  // renderer's slot methods. Play, SetColor and SetFloat each come in two forms, one taking a name
  // and one an index.
  state.Class<BoneMeshEntity, engine::Behaviour>("ZRender.BoneMeshEntity")
      .ReadOnly("ID", [](const BoneMeshEntity& e) { return e.ID; })
      .ReadOnly("playing", [](const BoneMeshEntity& e) { return e.playing; })
      .ReadOnly("curFrame", [](const BoneMeshEntity& e) { return e.curFrame; })
      .ReadOnly("Render", [](const BoneMeshEntity& e) { return e.Render.get(); })
      .Method("Play", [](BoneMeshEntity& e, const std::string& name) { e.Play(name); })
      .Method("Play", [](BoneMeshEntity& e, int32_t index) { e.Play(index); })
      .Method("Pause", [](BoneMeshEntity& e) { e.Pause(); })
      .Method("GetColor", [](const BoneMeshEntity& e, const std::string& key) { return e.GetColor(key); })
      .Method("SetColor", [](BoneMeshEntity& e, const std::string& key, const engine::Color& c) { e.SetColor(key, c); })
      .Method("SetColor", [](BoneMeshEntity& e, int32_t index, const engine::Color& c) { e.SetColor(index, c); })
      .Method("GetFloat", [](const BoneMeshEntity& e, const std::string& key) { return e.GetFloat(key); })
      .Method("SetFloat", [](BoneMeshEntity& e, const std::string& key, float v) { e.SetFloat(key, v); })
      .Method("SetFloat", [](BoneMeshEntity& e, int32_t index, float v) { e.SetFloat(index, v); })
      .Method("GetTexture", [](const BoneMeshEntity& e, const std::string& key) { return e.GetTexture(key); })
      .Method("SetTexture", [](BoneMeshEntity& e, const std::string& key, engine::Texture* t) { e.SetTexture(key, t); })
      .Method("RemoveProperty", [](BoneMeshEntity& e, const std::string& key) { e.RemoveProperty(key); })
      .Method("ClearProperty", [](BoneMeshEntity& e) { e.ClearProperty(); })
      .Method("DOFloat", [](BoneMeshEntity& e, float end, int32_t index, float duration) { e.DOFloat(end, index, duration); })
      .Property("PlayCompelete",
                [](const BoneMeshEntity&) { return LuaFunction(); },
                [](BoneMeshEntity& e, LuaFunction fn) {
                  // An empty function removes the callback, so the member is not left with a
                  // callable that has nothing to invoke.
                  if (!fn) {
                    e.PlayCompelete = nullptr;
                    return;
                  }
                  // The function is held by a shared pointer because std::function needs a
                  // copyable callable; copies of the callback then share one Lua function, which
                  // lives until the last of them is gone.
                  auto held = std::make_shared<LuaFunction>(std::move(fn));
                  e.PlayCompelete = [held](BoneMeshEntity* member) { held->Invoke(member); };
                })
      .ReadOnly("animationClips",
                [](const BoneMeshEntity& e) {
                  // Each read builds a new list of copies, so a script should read it once and not
                  // inside a loop. Without a clip table the list is empty, not null.
                  std::vector<std::shared_ptr<ClipInfo>> out;
                  if (const auto* clips = e.animationClips())
                    for (const auto& c : *clips) out.push_back(std::make_shared<ClipInfo>(c));
                  return out;
                })
      .ReadOnly("boneDatas", [](const BoneMeshEntity& e) {
        // Bones are copied in the same way; use SetBones on the renderer to change the real ones.
        std::vector<std::shared_ptr<BoneInfo>> out;
        if (const auto* bones = e.boneDatas())
          for (const auto& b : *bones) out.push_back(std::make_shared<BoneInfo>(b));
        return out;
      });
}

}  // namespace ZRender
