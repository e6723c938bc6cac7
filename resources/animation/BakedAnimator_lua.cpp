// The animator as scripts reach it: play and clip calls, the three steps, the controller and the
// completion event (handlers added and removed by id). Its registered fields (BoneCount,
// AniState, shifts, aniName, playing, updateMode, speed, hitPos, binds, def, data) come from the
// type registry.
#include <memory>
#include <string>

#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaState.h"
#include "resources/Resources_lua.h"
#include "resources/animation/BakedAnimator.h"

namespace morvane::Animation {

using engine::lua::LuaFunction;

void OpenBakedAnimator(engine::lua::LuaState& state) {
  OpenBaseClip(state);
  engine::lua::OpenEngineTypes(state);
  if (state.Binds<BakedAnimator>("Play")) return;  // opened already
  state.Class<IController>("morvane.Animation.IController")
      .Method("Update", [](IController& c, float t) { c.Update(t); })
      .Method("Play", [](IController& c, const std::string& n) { return c.Play(n); })
      .Method("Add", [](IController& c, engine::TextAsset* clip) { return c.Add(clip); })
      .Method("ExistClip", [](IController& c, const std::string& n) { return c.ExistClip(n); })
      .Method("FindClip", [](IController& c, const std::string& n) { return c.FindClip(n); })
      .ReadOnly("Clips", [](IController& c) { return c.Clips(); })
      .Method("Entry", [](IController& c) { return c.Entry(); })
      .Method("Clear", [](IController& c) { c.Clear(); });
  state.Class<BakedAnimator, engine::Behaviour>("morvane.Animation.BakedAnimator")
      .Property("controller", &BakedAnimator::controller)
      .Method("Play", [](BakedAnimator& a, const std::string& n) { return a.Play(n); })
      .Method("AddClip", [](BakedAnimator& a, engine::TextAsset* clip) { return a.AddClip(clip); })
      .Method("ExistClip", [](BakedAnimator& a, const std::string& n) { return a.ExistClip(n); })
      .ReadOnly("Clips", [](BakedAnimator& a) { return a.Clips(); })
      .Method("Clear", [](BakedAnimator& a) { a.Clear(); })
      .Method("Apply", [](BakedAnimator& a) { a.Apply(); })
      .Method("Create", [](BakedAnimator& a) { a.Create(); })
      .Method("FirstFrame", [](BakedAnimator& a) { a.FirstFrame(); })
      .Method("Step", [](BakedAnimator& a) { a.Step(); })
      // PlayCompelete: handlers get the animator; an error in one is logged and the rest run.
      .Method("AddPlayCompelete",
              [](BakedAnimator& a, LuaFunction fn) {
                auto held = std::make_shared<LuaFunction>(std::move(fn));
                return a.PlayCompelete.Add([held](BakedAnimator* who) { held->Invoke(who); });
              })
      .Method("RemovePlayCompelete", [](BakedAnimator& a, int id) { a.PlayCompelete.Remove(id); });
}

}  // namespace morvane::Animation
