#pragma once
// The player loop. One Frame() call runs one frame:
//   time, pending starts, updates (with routines), async completions, late updates, rendering
//   (the render hooks, then the cameras through RenderingStep), then the frame's destructions
//   and a requested scene load.
// Async completions posted during a frame run in a later frame, never inside the call that
// posted them; Post() may be called from any thread.
#include <functional>

namespace engine {

class Behaviour;
class Routine;

class Player {
 public:
  static void Frame();
  static void RunFrames(int count);
  // Runs frames until the predicate holds (checked after each frame); false if it never did.
  static bool RunUntil(const std::function<bool()>& done, int maxFrames);

  static void Post(std::function<void()> completion);

  // Rendering-phase hooks (the render pipeline stand-in installs itself here).
  static int AddRenderHook(std::function<void()> hook);
  static void RemoveRenderHook(int id);

  // OnApplicationQuit on every live behaviour, then every object is destroyed.
  static void Quit();
  static void SetFocus(bool focus);
  static void SetPause(bool pause);

  // Tests: destroy every object and clear every queue, scene and clock.
  static void Reset();

  // Internal.
  static void RegisterBehaviour(Behaviour* behaviour);
  static void StartRoutine(Behaviour* owner, Routine routine);
  static void StopRoutinesOf(Behaviour* owner);
};

}  // namespace engine
