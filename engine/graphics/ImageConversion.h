#pragma once
// Reading pictures back and encoding them: the active render target that Texture2D::ReadPixels
// reads from (any texture whose level 0 is RGBA32; the stand-in's 8-bit colour render targets
// keep CPU pixels once bound, see RenderTexture::EnsureImage), and PNG encoding of a texture.
#include <cstdint>
#include <vector>

#include "engine/graphics/Texture.h"

namespace engine {

// The target ReadPixels reads; null when none is active.
Texture* GetActiveRenderTexture();
void SetActiveRenderTexture(Texture* texture);

// The PNG file of a texture's level 0 (RGBA32, ARGB32, BGRA32 or RGB24; empty for other formats
// or an empty texture), its top row first.
std::vector<uint8_t> EncodeToPNG(const Texture2D& texture);

}  // namespace engine
