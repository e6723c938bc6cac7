#pragma once
// A scene's wind. When its object is enabled, the wind description becomes six global shader
// values read by the grass, foliage and tree-trunk shaders; the wind blows along the object's
// forward axis at that moment. The last one enabled wins.
#include <memory>

#include "engine/core/Component.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

class SceneSetting final : public engine::Behaviour {
 public:
  class WindSetting {
   public:
    engine::Handle<engine::Texture2D> WindMap;
    float _GrassIntensity = 1.0f;
    float _FoliageIntensity = 1.0f;
    float _TrunkIntensity = 1.0f;
    float windStrength = 1.0f;
    float grassWaveFrequence = 1.0f;
    engine::Vector2 windGrassScale{20.0f, 20.0f};

    static int ID_Windmap();
    static int ID_GlobalWindDirection();
    static int ID_WindAxisAndAngle();
    static int ID_WindFoliageParams();
    static int ID_WindGrassParams();
    static int ID_TrunkIntensity();

    void Apply(const engine::Vector3& direction) const;
  };

  std::shared_ptr<WindSetting> wind;  // may be empty: then nothing is published
  static int windMap();                // nothing reads it

  void OnEnable() override;

  static void RegisterType();
};
