/*
 * Opens four parts of the script bindings on one state.
 */
#include "assets/Assets_lua.h"

void OpenAssets(engine::lua::LuaState& state) {
  OpenAssetsAction(state);
  OpenAppVersion(state);
  OpenAssetsVersionControl(state);
  OpenDownloadStep(state);
}
