// Clips as scripts see them: the header fields and the loop flag.
#include "engine/lua/ContentTypes.h"
#include "engine/lua/LuaState.h"
#include "resources/Resources_lua.h"
#include "resources/animation/AniClip.h"
#include "resources/animation/BakedClip.h"

namespace morvane::Animation {

void OpenBaseClip(engine::lua::LuaState& state) {
  // The "loop" binding doubles as the marker that registration has run, so a second call does not
  // register the classes again.
  if (state.Binds<BaseClip>("loop")) return;  // opened already
  engine::lua::OpenContentTypes(state);
  // The plain fields can be written by scripts, but loop is derived from bit 0 of state and so is
  // read-only. A state of 3 reads as looping, a state of 2 does not.
  state.Class<BaseClip>("morvane.Animation.BaseClip")
      .Property("name", &BaseClip::name)
      .Property(
          "asset", [](BaseClip& c) { return c.asset.get(); },
          [](BaseClip& c, engine::TextAsset* a) { c.asset = engine::Handle<engine::TextAsset>(a); })
      .Property("state", &BaseClip::state)
      .Property("frameCount", &BaseClip::frameCount)
      .Property("Length", &BaseClip::Length)
      .Property("ok", &BaseClip::ok)
      .ReadOnly("loop", [](BaseClip& c) { return c.loop(); });
  state.Class<AniClip, BaseClip>("morvane.Animation.AniClip");
  state.Class<BakedClip, BaseClip>("morvane.Animation.BakedClip");
}

}  // namespace morvane::Animation
