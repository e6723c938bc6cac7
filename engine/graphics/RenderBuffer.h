#pragma once
// A colour or depth buffer of a render texture, as a render target binding names it. Several
// colour buffers bound at once make a multiple-target binding (one draw writes each of them).
#include "engine/core/Object.h"

namespace engine {

class RenderTexture;
class Texture;

struct RenderBuffer {
  Handle<RenderTexture> texture;  // null: no buffer (the screen's)
  bool depth = false;             // the texture's depth buffer rather than its colour
  bool operator==(const RenderBuffer& o) const { return texture == o.texture && depth == o.depth; }
};

// The binding that follows from making `texture` the active target: its colour and depth
// buffers when it is a render texture, nothing otherwise. Called by SetActiveRenderTexture.
void BindTargetBuffersOf(Texture* texture);

}  // namespace engine
