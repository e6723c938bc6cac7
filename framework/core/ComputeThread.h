#pragma once
// The "Compute" worker: one thread that runs the registered frame missions once per main frame,
// woken from EventRuntime's late list. Missions run outside the lock, concurrently with the main
// thread's next frame; a mission guards whatever it shares with the main thread. Frames are
// coalesced: at most one pass per main frame, and frames that pass while a pass runs get none.
#include <cstdint>

#include "framework/core/Action.h"

class ComputeThread {
 public:
  using Mission = morvane::Framework::Action;

  // The preallocated size of the per-pass copy; more missions make the copy grow.
  static constexpr int32_t InitialSlots = 32;

  // Registers a mission unless an equal one (same target and function) is there; starts the
  // worker when none runs. There is no removal.
  static void AddFrameMission(Mission mission);
  // Starts the worker and hooks Compute into EventRuntime's late list and Dispose into its
  // destroy list. Called by AddFrameMission.
  static void Start();

  // Tests: stops and joins the worker and forgets the missions and frame counters.
  static void ResetForTests();
  static int32_t MissionCount();
  static bool WorkerRunning();
  static int32_t MainFrame();
  static int32_t SubFrame();

 private:
  static void Run();
  static void Execute();
  static void Compute();
  // Stops the worker: wakes it and joins it, so that no worker outlives the event runtime.
  static void Dispose();
};
