#pragma once
#include <optional>
// Copies of game objects. A template loaded from a bundle is copied from its records, as the
// engine deserialises a prefab: every component its bundle knows, with references inside the
// template pointing into the copy and references outside it (textures, shaders, other bundles'
// assets) shared. A game object built in code is copied as its hierarchy (names, activity,
// layer, tag); its components are left out with a warning.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

// The copy is a root of the active scene, or a child of `parent`; it wakes up (when active)
// before the call returns. Null for a null or destroyed original.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

// The own active flag a template loaded from a bundle was saved with (the template object
// itself stays inactive); nothing for a game object that is not such a template.
std::optional<bool> TemplateActive(const GameObject* go);

// True for game objects that are (part of) a template loaded from a bundle.
bool IsTemplate(const GameObject* go);

}  // namespace engine
