// Scripts reach the render module: constructor, sub-frame actions, Dispose, ForceUpdateCamera
// and the pause switch.
#include "engine/lua/LuaCore.h"
#include "engine/lua/LuaState.h"
#include "framework/Framework_lua.h"
#include "world/World_lua.h"
#include "world/ZRenderModule.h"

namespace ZRender {

using engine::lua::LuaFunction;

namespace {

// The actions scripts added, with the script function each stands for, so that the same
// function can be removed again.
struct ScriptAction {
  LuaFunction fn;
  ZRenderModule::SubAction action;
};
// One list serves all modules, and an entry does not say which module it was added to, so a
// function has to be removed through the module that received it.
std::vector<ScriptAction>& ScriptActions() {
  static std::vector<ScriptAction> actions;
  return actions;
}

// Separate handles can stand for the same script function, so the values themselves are pushed and
// compared by raw equality, without metamethods. Both handles must share one Lua thread; a null or
// different thread counts as no match.
bool SameFunction(const LuaFunction& a, const LuaFunction& b) {
  lua_State* L = a.Thread();
  if (!L || L != b.Thread()) return false;
  a.Push(L);
  b.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  // Takes off both pushed values, leaving the stack as it was found.
  lua_pop(L, 2);
  return same;
}

}  // namespace

void OpenZRenderModule(engine::lua::LuaState& state) {
  morvane::Framework::OpenZFBase(state);
  // A method name serves as the mark that the class is already bound, so opening twice does no
  // harm to the binding.
  if (state.Binds<ZRenderModule>("AddSubAction")) return;  // opened already
  using morvane::Framework::ZFBase;
  state.Class<ZRenderModule, ZFBase>("ZRender.ZRenderModule")
      .Constructor<>()
      .Static("Module", [] { return ZFBase::GetModule<ZRenderModule>(); })
      .Method("AddSubAction",
              [](ZRenderModule& m, LuaFunction fn) {
                if (!fn) return;
                // The module tells actions apart by the address of this shared object, so it is
                // made once and kept in both lists. The lambda captures its own copy of the script
                // handle.
                auto action = std::make_shared<std::function<void()>>([fn] { fn.Call<void>(); });
                ScriptActions().push_back({fn, action});
                m.AddSubAction(action);
              })
      .Method("RemoveSubAction",
              [](ZRenderModule& m, LuaFunction fn) {
                auto& list = ScriptActions();
                // Newest first, as in the module's own search: a function added twice needs two
                // removals, and one that was never added changes nothing.
                for (auto it = list.rbegin(); it != list.rend(); ++it) {
                  if (SameFunction(it->fn, fn)) {
                    m.RemoveSubAction(it->action);
                    list.erase(std::next(it).base());
                    return;
                  }
                }
              })
      .ReadOnly("subActionCount", [](const ZRenderModule& m) { return static_cast<int>(m.SubActionCount()); })
      .Method("Dispose", &ZRenderModule::Dispose)
      .Method("ForceUpdateCamera", &ZRenderModule::ForceUpdateCamera)
      .Property("Pause", [](const ZRenderModule& m) { return m.Pause(); }, [](ZRenderModule& m, bool v) { m.SetPause(v); });
}

}  // namespace ZRender
