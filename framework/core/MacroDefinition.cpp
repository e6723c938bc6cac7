/*
 * Takes the engine's editor flag once and puts the switches back to their defaults.
 */
#include "framework/core/MacroDefinition.h"

#include "engine/core/Application.h"

void MacroDefinition::TypeInit() {
  if (typeInitDone) return;
  typeInitDone = true;
  IsEditor = engine::Application::IsEditor();
}

void MacroDefinition::Reset() {
  platform = "win";
  IsDebug = false;
  AllowCullThread = false;
  AllowMultiThread = true;
  AllowAccessFile = true;
  UseVFS = false;
  AllowSystemNet = true;
  // The next TypeInit therefore reads the flag again, replacing whatever scripts wrote to IsEditor
  // meanwhile.
  typeInitDone = false;
  IsEditor = engine::Application::IsEditor();
  AllowTcp = true;
  LogType = -1;
  wxplatform = "android";
  LowMemory = false;
  AllowGpuInstance = true;
  QualityLevel = 1;
  UISceneRolePoolNum = 0;
  PoolNum = 0;
  AllowCS = true;
  isTest = false;
  ShaderLevel = "35";
}
