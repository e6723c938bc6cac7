#pragma once
// Script bindings of the assets layer: the classes and members the scripts reach. Each binding
// file beside its classes opens one part; OpenAssets opens them all. The framework layer's
// bindings are opened first by the parts that take its classes.
#include "engine/lua/LuaState.h"

void OpenAssetsAction(engine::lua::LuaState& state);  // steps/AssetsAction_lua.cpp
void OpenDownloadStep(engine::lua::LuaState& state);  // steps/DownloadStep_lua.cpp
void OpenAppVersion(engine::lua::LuaState& state);    // version/AppVersion_lua.cpp
// AssetsVersionControl, AssetsInfo and AssetsManager: version/AssetsVersionControl_lua.cpp
void OpenAssetsVersionControl(engine::lua::LuaState& state);
void OpenAssets(engine::lua::LuaState& state);
