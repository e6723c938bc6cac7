// Scripts reach the custom renderers: the registry operations, Cull, Draw, and the fields the
// inspector and scripts use.
#include "engine/lua/EngineTypes.h"
#include "engine/lua/LuaState.h"
#include "world/CustomRender.h"
#include "world/World_lua.h"

namespace ZRender {

// Binds the CustomRender class to Lua as ZRender.CustomRender. The engine types are opened first
// because the binding names engine::Behaviour as the base class. Script calls then go straight to
// the C++ statics and members, so a script that writes LookDistance sets the field on the renderer
// itself.
void OpenCustomRender(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  // One bound member stands for the whole class, so Cull has to stay among the methods below;
  // without it a repeated call would bind everything again.
  if (state.Binds<CustomRender>("Cull")) return;  // opened already
  state.Class<CustomRender, engine::Behaviour>("ZRender.CustomRender")
      .StaticProperty("UseShadow", &CustomRender::UseShadow)
      .StaticProperty("ShadowDistanceSqrt", &CustomRender::ShadowDistanceSqrt)
      .StaticProperty("AllRender",
                      [] {
                        std::vector<CustomRender*> out;
                        // Renderers that no longer report alive are skipped.
                        for (const auto& r : CustomRender::AllRender())
                          if (r->IsAlive()) out.push_back(r.get());
                        return out;
                      })
      .Static("PreRenderAll", &CustomRender::PreRenderAll)
      .Static("CullAll", &CustomRender::CullAll)
      .Static("UseSubThread", &CustomRender::UseSubThread)
      .Method("Cull", [](CustomRender& r) { r.Cull(); })
      .Method("Draw", [](CustomRender& r) { r.Draw(); })
      .Property("CastShadow", &CustomRender::CastShadow)
      .Property("UseTileMap", &CustomRender::UseTileMap)
      .Property("LookDistance", &CustomRender::LookDistance)
      .Property("bufferCount", &CustomRender::bufferCount)
      .ReadOnly("aabbCenter", [](const CustomRender& r) { return r.aabb.Center; })
      .ReadOnly("aabbExtents", [](const CustomRender& r) { return r.aabb.Extents; });
}

}  // namespace ZRender
