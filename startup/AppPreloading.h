#pragma once
// The resource check of the start-up chain. Start queues the asset update steps (which the
// framework runtime ticks each frame) and starts the download of the Lua templates; Update,
// called every frame, starts the basis-download step when it comes up and, once every step is
// done and the templates are in, runs the final sequence in one frame: the net version saved,
// the main Lua pack unpacked and loaded, the bundle dependency manifest loaded, the basis
// shaders and the shader-variant list loaded with the variant warm-up started on the runtime.
//
// Each stage of the final sequence is guarded on its own: a failing stage is logged with its
// name and the later stages still run, so start-up goes on without only the part that failed.
// Main thread only.
#include <string>

class AppPreloading {
 public:
  static AppPreloading& Instance();
  // Tests: a fresh instance.
  static void ResetForTests();

  bool m_LuaTempReady = false;
  bool m_IsComplete = false;

  // The current update step's tips and progress; once no step is current, the template
  // download's.
  std::string Tips() const;
  float Progress() const;

  void Start();
  // True once preloading is complete.
  bool Update();

  void LoadLuaTemp();
  // Unpacks the main Lua pack (zip/abb0) once per file name, through a temporary file, and adds
  // it to the Lua bundle. Raises when the pack cannot be found or read.
  void LoadLuaBundle();
  // The basis shader bundle, its shader list and the shader-variant list with its warm-up.
  void LoadBasisAssets();

 private:
  // Runs one stage of the final sequence; false (logged with the stage's name) when it failed.
  static bool Stage(const char* name, void (AppPreloading::*stage)(), AppPreloading& self);
  // A generation the template callback belongs to, so a callback of an earlier start is ignored.
  int start_ = 0;
};
