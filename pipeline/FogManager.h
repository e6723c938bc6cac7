#pragma once
// The older publisher of the three fog globals, written every frame from its own fields. While a
// GlobalParamsVolume is on, the volume's later per-camera write wins.
#include "engine/core/Component.h"
#include "engine/math/Color.h"

class FogManager final : public engine::Behaviour {
 public:
  engine::Color heightFogColor{1, 1, 1, 1};
  float heightFogTop = 0.0f;
  float heightFogBottom = 0.0f;
  engine::Color depthFogColor{1, 1, 1, 1};
  float start = 0.0f;
  float end = 0.0f;
  bool enableFog = true;

  static int qmtx_HeightFogColorDensity();
  static int qmtx_DepthFogColor();
  static int qmtx_FogParams();

  void OnEnable() override { SetFog(); }
  void Start() override {}
  void Update() override { SetFog(); }
  void SetFog();

  static void RegisterType();
};
