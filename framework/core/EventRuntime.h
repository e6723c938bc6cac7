#pragma once
// A hidden engine behaviour, created on first use and kept across scene loads, that runs three
// lists of parameterless callbacks: one each frame, one after each frame's updates and one when
// the object is destroyed (at shutdown). Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "framework/core/Action.h"

class EventRuntime : public engine::Behaviour {
 public:
  using Callback = morvane::Framework::Action;

  // The live instance; when there is none (yet, or it was destroyed) a new hidden object named
  // "EventRuntime" is made, kept across scene loads, with the component on it.
  static EventRuntime* Instance();

  // Appends unless an equal callback (same target and function) is already in the list.
  void AddUpdate(Callback callback);
  void AddLateUpdate(Callback callback);
  void AddDispose(Callback callback);
  // Removes the first equal callback.
  void RemoveUpdate(const Callback& callback);
  void RemoveLateUpdate(const Callback& callback);
  void RemoveDispose(const Callback& callback);

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static void Add(std::vector<Callback>& list, Callback callback);
  static void Remove(std::vector<Callback>& list, const Callback& callback);
  static void Run(const std::vector<Callback>& list);

  std::vector<Callback> updates;
  std::vector<Callback> lateupdates;
  std::vector<Callback> dispose;
};
