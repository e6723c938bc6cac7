// Scripts reach the step base and the step list: the constructor (bare steps), Reset, Update,
// Dispose, the read-only Position, Length, Progress, Tips and Done, the lookups and removals by
// type and by name, the replacing AddSetp(step), RemovAll, UpdateState and GetCurrentStep.
// TypeName and the generic forms stay native.
#include "assets/Assets_lua.h"
#include "assets/steps/AssetsAction.h"
#include "engine/lua/LuaState.h"

void OpenAssetsAction(engine::lua::LuaState& state) {
  using engine::lua::TypeArg;
  if (state.Binds<AssetsAction>("GetCurrentStep")) return;  // opened already
  state.Class<AssetsAction>("AssetsAction")
      .Constructor<>()
      .Method("Reset", &AssetsAction::Reset)
      .Method("Update", &AssetsAction::Update)
      .Method("Dispose", &AssetsAction::Dispose)
      .ReadOnly("Position", &AssetsAction::Position)
      .ReadOnly("Length", &AssetsAction::Length)
      .ReadOnly("Progress", &AssetsAction::Progress)
      .ReadOnly("Tips", &AssetsAction::Tips)
      .ReadOnly("Done", &AssetsAction::Done)
      .Static("GetStepByType", [](const TypeArg& type) { return AssetsAction::GetStepByName(type.name); })
      .Static("RemoveByType", [](const TypeArg& type) { AssetsAction::RemoveByName(type.name); })
      .Static("GetStepByName", [](const std::string& name) { return AssetsAction::GetStepByName(name); })
      .Static("RemoveByName", [](const std::string& name) { AssetsAction::RemoveByName(name); })
      // The script form replaces the first step of the list, whatever its class.
      .Static("AddSetp", [](std::shared_ptr<AssetsAction> step) { AssetsAction::AddSetp<AssetsAction>(std::move(step)); })
      .Static("RemovAll", &AssetsAction::RemovAll)
      .Static("UpdateState", &AssetsAction::UpdateState)
      .Static("GetCurrentStep", &AssetsAction::GetCurrentStep);
}
