#pragma once
// Volumes: a profile of components applied everywhere (global) or inside a box, with a priority
// and a weight; the per-camera stack holds every component type blended from the volumes that
// reach the camera, in priority order.
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/graphics/Camera.h"
#include "engine/math/Vector3.h"
#include "engine/srp/VolumeComponent.h"

namespace engine {

class VolumeProfile final : public DataAsset {
 public:
  std::vector<std::shared_ptr<VolumeComponent>> components;

  template <class T>
  T* Add() {
    auto c = std::make_shared<T>();
    T* raw = c.get();
    components.push_back(std::move(c));
    return raw;
  }
  template <class T>
  T* TryGet() const {
    for (const auto& c : components)
      if (c->type() == typeid(T)) return static_cast<T*>(c.get());
    return nullptr;
  }
};

class Volume final : public Behaviour {
 public:
  bool isGlobal = true;
  float priority = 0.0f;
  float weight = 1.0f;
  float blendDistance = 0.0f;
  // The box of a local volume, in the object's space.
  Vector3 boxCenter{};
  Vector3 boxSize{1.0f, 1.0f, 1.0f};
  Handle<VolumeProfile> profile;

  // How much the volume counts at a point (0 to 1, before its own weight's clamp).
  float WeightAt(const Vector3& point) const;

  void OnEnable() override;
  void OnDisable() override;
  // Every enabled volume, in enable order.
  static std::vector<Volume*> All();
  static void ResetForTests();
};

class VolumeStack {
 public:
  // The blended component of that type (its defaults until a volume overrides it).
  template <class T>
  T* GetComponent() {
    auto it = components_.find(typeid(T));
    if (it == components_.end()) it = components_.emplace(typeid(T), std::make_unique<T>()).first;
    return static_cast<T*>(it->second.get());
  }
  // Blends every volume that reaches the point into the stack.
  void Update(const Vector3& point);

 private:
  VolumeComponent& Slot(const VolumeComponent& like);
  std::map<std::type_index, std::unique_ptr<VolumeComponent>> components_;
  std::map<std::type_index, std::unique_ptr<VolumeComponent>> defaults_;
};

class VolumeManager {
 public:
  // The stack of the camera being rendered (set by the pipeline for each camera).
  static VolumeStack* stack;
  static VolumeStack& StackOf(const Camera* camera);
  // Blends the camera's stack at its position and makes it the current stack.
  static void UpdateFor(const Camera* camera);
  static void ResetForTests();
};

}  // namespace engine
