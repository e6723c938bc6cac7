#pragma once
// The clouds' 1 × 64 lookup texture: the vertical shape (red), erosion (green) and ambient
// occlusion (blue) profiles sampled from three curves.
#include <memory>

#include "engine/graphics/Texture.h"
#include "engine/particles/ParticleValues.h"

namespace engine {

class VolumetricCloudUtils {
 public:
  static int _CloudRatio();  // read by nothing
  static constexpr int customLutMapResolution = 64;

  // Fills `lut` from the curves, making it first when the reference is empty. A missing curve,
  // or one without keys, makes every texel white.
  static void PrepareCustomLutData(const AnimationCurve* shapeCurve, const AnimationCurve* erosionCurve,
                                   const AnimationCurve* aoCurve, Handle<Texture2D>& lut);
};

}  // namespace engine
