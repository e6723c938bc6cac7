#pragma once
// Components live on a game object and die with it. Behaviours receive the engine callbacks;
// every callback the engine makes is guarded on its own (an exception is logged and the frame
// goes on).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Routine;
class Collider;

class Component : public Object {
 public:
  GameObject* gameObject() const { return gameObject_; }
  // Kept beside the game object: a game object's transform is its own for life, and asking for
  // it then reads no line of the game object.
  Transform* transform() const { return transform_; }
  template <class T>
  T* GetComponent() const;  // defined in GameObject.h
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;  // GameObject.h

 protected:
  Component() = default;

 private:
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool HasStarted() const { return started_; }

  // Starts a frame-stepped routine owned by this behaviour: it runs at once up to its first
  // wait, then resumes during the frame's updates; it ends when its game object is destroyed or
  // deactivated.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

  // Lower values update first; equal values keep creation order.
  virtual int ExecutionOrder() const { return 0; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationFocus(bool focus) {}
  virtual void OnApplicationPause(bool pause) {}
  // Trigger contacts (Physics::StepTriggers): the other object's collider.
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}

 protected:
  Behaviour() = default;
  void OnTeardown() override;

 private:
  friend class GameObject;
  friend class Player;
  // Brings the callbacks in line with the object's activity (Awake once, OnEnable/OnDisable).
  void SyncActivity();
  void Call(const char* what, const std::function<void()>& fn);

  bool enabled_ = true;
  bool awakened_ = false;
  bool enableCalled_ = false;
  bool started_ = false;
  bool awaking_ = false;
};

}  // namespace engine
