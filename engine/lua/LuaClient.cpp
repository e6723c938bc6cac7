/*
 * Drives the scripts' life from one component: Awake builds the state, runs the openers over it,
 * hooks scene loads and then starts the main script, and Close undoes this. The current instance
 * and the opener list sit in one shared ClientState, so an opener must be added before Awake to
 * reach that client's state.
 */
#include "engine/lua/LuaClient.h"

#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"

namespace engine::lua {
namespace {

struct ClientState {
  Handle<LuaClient> instance;
  std::vector<std::pair<int, std::function<void(LuaState&)>>> openers;
  int nextOpener = 1;
};

ClientState& S() {
  static ClientState s;
  return s;
}

}  // namespace

LuaClient::LuaClient() = default;

LuaClient::~LuaClient() { Close(); }

LuaClient* LuaClient::Instance() { return S().instance.get(); }

int LuaClient::AddOpener(std::function<void(LuaState&)> opener) {
  int id = S().nextOpener++;
  S().openers.emplace_back(id, std::move(opener));
  return id;
}

void LuaClient::RemoveOpener(int id) {
  auto& list = S().openers;
  std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
}

void LuaClient::Reset() {
  S().openers.clear();
  S().instance = nullptr;
}

void LuaClient::Awake() {
  S().instance = this;
  state_ = std::make_shared<LuaState>();
  // Runs over a copy, since an opener may itself add or remove openers and so change the shared
  // list.
  auto openers = S().openers;
  for (auto& [id, open] : openers) {
    try {
      open(*state_);
    } catch (const std::exception& e) {
      Log::Error(std::string("binding scripts failed: ") + e.what());
    }
  }
  // The callback holds a handle instead of this, so a scene load reported after the client is gone
  // does nothing.
  Handle<LuaClient> self(this);
  sceneLoadedId_ = SceneManager::AddSceneLoaded([self](const Scene&) {
    if (LuaClient* client = self.get()) client->OnLevelLoaded(0);
  });
  if (state_->DoFile("Main.lua")) mainRan_ = CallGlobal("Main");
}

void LuaClient::OnLevelLoaded(int level) { CallGlobal("OnLevelWasLoaded", level); }

void LuaClient::OnApplicationQuit() { CallGlobal("OnApplicationQuit"); }

void LuaClient::OnDestroy() { Close(); }

bool LuaClient::CallGlobal(const char* name, std::optional<int> arg) {
  if (!state_) return false;
  LuaFunction fn = state_->GetFunction(name);
  if (!fn) return false;
  return arg ? fn.Invoke(*arg) : fn.Invoke();
}

void LuaClient::Close() {
  // Close runs from both OnDestroy and the destructor; the cleared id keeps the second run from
  // unregistering again.
  if (sceneLoadedId_) {
    SceneManager::RemoveSceneLoaded(sceneLoadedId_);
    sceneLoadedId_ = 0;
  }
  // A newer client may have taken the slot by now, and then it must stay.
  if (S().instance.get() == this) S().instance = nullptr;
  if (!state_) return;
  // A script may destroy the client from inside a call into C++: the state it runs on must
  // outlive that call, so it is closed on a later frame then.
  if (state_->core().current)
    Player::Post([state = std::move(state_)] {});
  else
    state_.reset();
}

}  // namespace engine::lua
