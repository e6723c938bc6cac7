/*
 * Bakes three curves into a strip one texel wide, reusing the caller's texture once it exists. The
 * texels are computed on the CPU and uploaded together at the end.
 */
#include "pipeline/effects/VolumetricCloudUtils.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/Shader.h"
#include "engine/math/Color.h"

namespace engine {

int VolumetricCloudUtils::_CloudRatio() {
  static const int id = Shader::PropertyToID("_CloudRatio");
  return id;
}

void VolumetricCloudUtils::PrepareCustomLutData(const AnimationCurve* shapeCurve, const AnimationCurve* erosionCurve,
                                                const AnimationCurve* aoCurve, Handle<Texture2D>& lut) {
  constexpr int n = customLutMapResolution;
  if (!lut) {
    auto* t = Object::New<Texture2D>(1, n, TextureFormat::RGBA32, false, true);
    t->setName("Custom LUT Curve");
    t->setFilterMode(FilterMode::Bilinear);
    t->setWrapMode(TextureWrapMode::Clamp);
    t->setHideFlags(HideFlags::HideAndDontSave);
    lut = t;
  }
  const bool white = !shapeCurve || !erosionCurve || !aoCurve || shapeCurve->length() == 0 ||
                     erosionCurve->length() == 0 || aoCurve->length() == 0;
  std::vector<Color32Bytes> pixels(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Color c{1, 1, 1, 1};
    if (!white) {
      // Dividing by n - 1 makes the rows cover the full curve range: row 0 gives 0 and row 63
      // gives 1.
      const float t = static_cast<float>(i) / (n - 1);
      // The end rows are forced to zero whatever the curve says; with clamped wrapping, lookups
      // beyond either end return that zero too.
      c.r = (i == 0 || i == n - 1) ? 0.0f : std::clamp(shapeCurve->Evaluate(t), 0.0f, 1.0f);
      c.g = std::clamp(erosionCurve->Evaluate(t), 0.0f, 1.0f);
      // Stored inverted: a curve value of 0.2 becomes 0.8.
      c.b = std::clamp(1.0f - aoCurve->Evaluate(t), 0.0f, 1.0f);
    }
    const Color32 c32(c);
    pixels[static_cast<std::size_t>(i)] = Color32Bytes{c32.r, c32.g, c32.b, c32.a};
  }
  lut->SetPixels32(pixels);
  lut->Apply();
}

}  // namespace engine
