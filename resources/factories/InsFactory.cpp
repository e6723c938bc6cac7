/*
 * Separates marking effect slots from working on their objects: Enable and Clear just set flags
 * and values, and Update creates or switches the objects. A slot that is cleared and enabled again
 * before the next Update therefore does not flicker. Initial comes first, since it sizes the table
 * and makes the root.
 */
#include "resources/factories/InsFactory.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "resources/factories/ParticleFactory.h"

namespace ZFramework::Data {

void InsFactory::Initial(int count) {
  if (count < 0) count = 0;
  states.assign(static_cast<std::size_t>(count), State{});
  allGames.assign(static_cast<std::size_t>(count), nullptr);
  root = engine::GameObject::Create("Eff")->transform();
}

void InsFactory::Enable(const engine::Matrix4x4& matrix, int type, int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= states.size()) return;
  State& st = states[static_cast<std::size_t>(id)];
  st.active = true;
  // Placement and type are taken until the effect is created; later calls just keep the slot
  // active.
  if (st.create) return;
  st.p = matrix.GetPosition();
  st.q = matrix.rotation();
  st.s = matrix.lossyScale();
  st.type = type;
}

void InsFactory::Clear() {
  for (State& st : states) st.active = false;
}

void InsFactory::Update() {
  for (std::size_t i = 0; i < states.size(); ++i) {
    State& st = states[i];
    if (st.active && !st.create) {
      // Set before the attempt, so a failed build is not tried again every frame.
      st.create = true;
      engine::GameObject* go = factory ? factory->Create(st.type) : nullptr;
      allGames[i] = go;
      // An effect that could not be built leaves its slot created and never switched.
      if (go) {
        go->transform()->SetParent(root.get(), false);
        go->transform()->SetLocalPositionAndRotation(st.p, st.q);
        go->transform()->setLocalScale(st.s);
      }
    }
    engine::GameObject* go = allGames[i].get();
    if (!go) continue;
    if (st.active) {
      // Testing activeSelf first limits SetActive to real changes of visibility.
      if (!go->activeSelf()) go->SetActive(true);
    } else if (st.create && go->activeSelf()) {
      go->SetActive(false);
    }
  }
}

}  // namespace ZFramework::Data
