/*
 * Carries string messages to scene objects: Send only queues the work through Player::Post, and
 * Deliver later finds the object by name and offers the message to its components.
 */
#include "engine/device/AndroidMessages.h"

#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace engine {

namespace {

void Deliver(const std::string& objectName, const std::string& method, const std::string& param) {
  GameObject* target = GameObject::Find(objectName);
  if (!target) {
    Log::Warning("SendMessage: object " + objectName + " not found!");
    return;
  }
  // A receiver may add or destroy components: walk a copy, by handle.
  std::vector<Handle<Component>> components;
  for (const auto& c : target->components()) components.emplace_back(c.get());
  bool received = false;
  for (const auto& handle : components) {
    Component* c = handle.get();
    // An empty handle means the component is gone, perhaps through an earlier receiver.
    if (!c) continue;
    if (auto* receiver = dynamic_cast<AndroidMessageReceiver*>(c)) {
      // The call stands left of || so that later components still get the message after one has
      // accepted it.
      received = receiver->ReceiveAndroidMessage(method, param) || received;
    }
  }
  if (!received) Log::Warning("SendMessage " + method + " has no receiver!");
}

}  // namespace

void AndroidMessages::Send(std::string objectName, std::string method, std::string param) {
  // The closure owns its strings, since it outlives this call.
  Player::Post([objectName = std::move(objectName), method = std::move(method), param = std::move(param)] {
    Deliver(objectName, method, param);
  });
}

}  // namespace engine
