/*
 * Walks a hierarchy's components and switches them. Particle systems are switched through their
 * game object, which affects everything else on it, while mesh renderers are only enabled or
 * disabled themselves.
 */
#include "toolkit/GameUtils.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/particles/ParticleSystem.h"

namespace Game {

void GameUtils::SetChildParticle(engine::GameObject& gameObject, bool flag) {
  for (engine::ParticleSystem* ps : gameObject.GetComponentsInChildren<engine::ParticleSystem>(true))
    if (ps->gameObject()) ps->gameObject()->SetActive(flag);
}

void GameUtils::SetChildMeshRender(engine::GameObject& gameObject, bool flag) {
  for (engine::MeshRenderer* r : gameObject.GetComponentsInChildren<engine::MeshRenderer>(true)) r->setEnabled(flag);
}

}  // namespace Game
