/*
 * Registers the camera functions with a Lua state, along with the engine types that their
 * arguments and results use. The shared engine types are opened first, then the colour and
 * virtual-camera classes are added if the state lacks them, and the function table comes last.
 */
#include "engine/graphics/Camera.h"
#include "engine/lua/EngineTypes.h"
#include "engine/vcam/VirtualCamera.h"
#include "toolkit/CameraUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenCameraUtils(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  using engine::lua::detail::FindClass;
  // Another module may already have registered the colour in this state, so it is added only when
  // the lookup finds nothing.
  if (!FindClass(state.L(), typeid(engine::Color)))
    state.Class<engine::Color>("engine.Color")
        .Constructor<float, float, float, float>()
        .Property("r", &engine::Color::r)
        .Property("g", &engine::Color::g)
        .Property("b", &engine::Color::b)
        .Property("a", &engine::Color::a);
  // One test covers both classes: ThirdPersonFollow is registered here only when VirtualCamera was
  // absent, so code that registers the camera elsewhere must take care of the component too.
  if (!FindClass(state.L(), typeid(engine::vcam::VirtualCamera))) {
    state.Class<engine::vcam::VirtualCamera, engine::Behaviour>("engine.vcam.VirtualCamera");
    state.Class<engine::vcam::ThirdPersonFollow, engine::Component>("engine.vcam.ThirdPersonFollow");
  }
  state.Class<CameraUtils>("Game.CameraUtils")
      .Static("SetCameraBackground", &CameraUtils::SetCameraBackground)
      .Static("CheckCollision", &CameraUtils::CheckCollision)
      .Static("SetBlend", &CameraUtils::SetBlend)
      .Static("GetCameraFov", &CameraUtils::GetCameraFov)
      .Static("TweenVirtualCameraFov", &CameraUtils::TweenVirtualCameraFov)
      .Static("TweenVirtualCameraDistance", &CameraUtils::TweenVirtualCameraDistance)
      .Static("GetVirtualCameraDistance", &CameraUtils::GetVirtualCameraDistance)
      .Static("SetVirtualCameraDistance", &CameraUtils::SetVirtualCameraDistance)
      .Static("SetVirtualCameraOffset", &CameraUtils::SetVirtualCameraOffset)
      .Static("GetVirtualCameraOffset", &CameraUtils::GetVirtualCameraOffset)
      .Static("SetUIStack", &CameraUtils::SetUIStack)
      .Static("setUIStackToCamera", &CameraUtils::setUIStackToCamera);
}

}  // namespace Game
