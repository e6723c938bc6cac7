// Scripts reach the scene manager (every operation but the begin-camera handler, the drawing
// switch and the replaceable scene-switch handler) and the scene type.
#include "engine/lua/LuaState.h"
#include "world/World_lua.h"
#include "world/ZSceneMgr.h"

namespace ZRender {

using engine::lua::LuaFunction;

void OpenZSceneMgr(engine::lua::LuaState& state) {
  if (state.Binds<ZScene>("Luacher")) return;  // opened already
  state.Class<ZScene>("ZRender.ZScene")
      .ReadOnly("key", [](const ZScene& s) { return s.key; })
      .ReadOnly("active", [](const ZScene& s) { return s.active; })
      .ReadOnly("loadState", [](const ZScene& s) { return s.loadState; })
      .ReadOnly("ins_scene", [](const ZScene& s) { return s.ins_scene.get(); })
      .ReadOnly("ins_light", [](const ZScene& s) { return s.ins_light.get(); })
      .Method("PreLoad", &ZScene::PreLoad)
      .Method("Luacher", &ZScene::Luacher)
      .Method("Update", &ZScene::Update)
      .Method("Draw", &ZScene::Draw)
      .Method("LateUpdate", &ZScene::LateUpdate)
      .Method("Dispose", &ZScene::Dispose);

  state.Class<ZSceneMgr>("ZRender.ZSceneMgr")
      .StaticProperty("EnableDraw", &ZSceneMgr::EnableDraw)
      .StaticProperty("Current", [] { return ZSceneMgr::Current; })
      .StaticProperty(
          "activeSceneChanged", [] { return ZSceneMgr::activeSceneChanged; },
          [](LuaFunction fn) {
            if (!fn) {
              ZSceneMgr::activeSceneChanged = nullptr;
              return;
            }
            ZSceneMgr::activeSceneChanged = [fn](const std::shared_ptr<ZScene>& oldScene,
                                                 const std::shared_ptr<ZScene>& newScene) {
              fn.Call<void>(oldScene, newScene);
            };
          })
      .Static("Reg", &ZSceneMgr::Reg)
      .Static("UnReg", &ZSceneMgr::UnReg)
      .Static("GetActiveScene", &ZSceneMgr::GetActiveScene)
      .Static("LoadSceneAsync", &ZSceneMgr::LoadSceneAsync)
      .Static("LoadScene", &ZSceneMgr::LoadScene)
      .Static("Update", &ZSceneMgr::Update)
      .Static("LateUpdate", &ZSceneMgr::LateUpdate);
}

}  // namespace ZRender
