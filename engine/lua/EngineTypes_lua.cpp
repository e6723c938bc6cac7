/*
 * Binds the basic engine classes into a Lua state in three groups: core objects, the camera and
 * the UI. OpenEngineTypes asks the state's class registry about one class per group and opens a
 * group only when that class is not bound yet. The core group goes first because Camera names
 * Behaviour as its base, and a base must be bound before the classes built on it.
 */
#include "engine/lua/EngineTypes.h"

#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/lua/ScriptComponents.h"
#include "engine/ui/UIObject.h"

namespace engine::lua {

namespace {

template <class T>
bool Bound(LuaState& state) {
  return detail::FindClass(state.L(), typeid(T)) != nullptr;
}

void OpenCore(LuaState& state) {
  state.Class<Object>("engine.Object")
      .Property("name", &Object::name, [](Object& o, std::string n) { o.setName(std::move(n)); })
      .Method("GetInstanceID", &Object::GetInstanceID)
      .Static("Destroy", [](Object* o) {
        // A null object is ignored here, so Object::Destroy is not called with it.
        if (o) Object::Destroy(o);
      });
  state.Class<GameObject, Object>("engine.GameObject")
      .Static("Create", [](std::string name) { return GameObject::Create(std::move(name)); })
      .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
      .ReadOnly("transform", &GameObject::transform)
      .ReadOnly("activeSelf", &GameObject::activeSelf)
      .Method("SetActive", &GameObject::SetActive)
      .Property("tag", &GameObject::tag, [](GameObject& go, std::string tag) { go.setTag(std::move(tag)); })
      .Method("AddComponent",
              [](GameObject& go, std::string_view name) { return ScriptComponents::AddTo(go, name); })
      .Method("GetComponent", [](GameObject& go, std::string_view name) { return ScriptComponents::Get(go, name); });
  state.Class<Component, Object>("engine.Component")
      .ReadOnly("gameObject", &Component::gameObject)
      .ReadOnly("transform", &Component::transform)
      .Method("GetComponent", [](Component& c, std::string_view name) -> Component* {
        // The owner is tested before it is dereferenced: a component without a game object answers
        // null.
        return c.gameObject() ? ScriptComponents::Get(*c.gameObject(), name) : nullptr;
      });
  state.Class<Transform, Component>("engine.Transform").ReadOnly("parent", &Transform::parent);
  state.Class<Behaviour, Component>("engine.Behaviour").Property("enabled", &Behaviour::enabled, &Behaviour::setEnabled);
}

void OpenCamera(LuaState& state) {
  state.Class<Camera, Behaviour>("engine.Camera").StaticProperty("main", [] { return Camera::main(); });
}

void OpenUi(LuaState& state) {
  // Bound without a base, so this group does not depend on the core group.
  state.Class<ui::UIObject>("engine.ui.UIObject")
      .ReadOnly("name", &ui::UIObject::name)
      .ReadOnly("x", &ui::UIObject::x)
      .ReadOnly("y", &ui::UIObject::y)
      .Property("visible", &ui::UIObject::visible, &ui::UIObject::setVisible)
      .ReadOnly("isDisposed", &ui::UIObject::isDisposed)
      .Method("Dispose", &ui::UIObject::Dispose);
  state.Class<ui::UIComponent, ui::UIObject>("engine.ui.UIComponent");
}

}  // namespace

void OpenEngineTypes(LuaState& state) {
  // Object stands for the whole core group: a state that has it bound needs Behaviour bound as
  // well, because OpenCore is then skipped and OpenCamera still builds on Behaviour.
  if (!Bound<Object>(state)) OpenCore(state);
  if (!Bound<Camera>(state)) OpenCamera(state);
  if (!Bound<ui::UIObject>(state)) OpenUi(state);
}

}  // namespace engine::lua
