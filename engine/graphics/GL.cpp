/*
 * Holds the immediate-mode state and turns vertices into draw records. Material::SetPass stores
 * the material, pass and values, Begin opens a primitive run, Vertex3 collects points, and End
 * cuts them into single primitives for FrameRecord::AddImmediate. It all lives in one shared
 * state, where the matrices, texture coordinate and pass carry over from one Begin and End pair to
 * the next.
 */
#include "engine/graphics/GL.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"

namespace engine {
namespace {

struct Immediate {
  std::vector<std::pair<Matrix4x4, Matrix4x4>> stack;  // (model-view, projection)
  Matrix4x4 modelview = Matrix4x4::identity;
  Matrix4x4 projection = Matrix4x4::identity;
  // True between Begin and End; Vertex3 and End log an error and do nothing without it.
  bool open = false;
  int mode = GL::QUADS;
  Vector2 uv{};
  std::vector<ImmediateVertex> vertices;
  Handle<Material> material;
  int pass = -1;
  PropertySnapshot values;
};

Immediate& I() {
  static Immediate state;
  return state;
}

int VerticesPer(int mode) {
  switch (mode) {
    case GL::LINES:
      return 2;
    case GL::TRIANGLES:
      return 3;
    case GL::QUADS:
      return 4;
    default:
      // Zero marks an unsupported mode. Begin refuses such a mode, so End never divides by zero.
      return 0;
  }
}

}  // namespace

void GL::PushMatrix() { I().stack.emplace_back(I().modelview, I().projection); }

void GL::PopMatrix() {
  Immediate& s = I();
  if (s.stack.empty()) {
    Log::Error("GL.PopMatrix: the matrix stack is empty");
    return;
  }
  s.modelview = s.stack.back().first;
  s.projection = s.stack.back().second;
  s.stack.pop_back();
}

void GL::LoadOrtho() {
  I().projection = Matrix4x4::Ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  I().modelview = Matrix4x4::identity;
}

void GL::LoadIdentity() { I().modelview = Matrix4x4::identity; }
Matrix4x4 GL::modelview() { return I().modelview; }
Matrix4x4 GL::projection() { return I().projection; }

void GL::Begin(int mode) {
  Immediate& s = I();
  // Checked before any state is touched, so a refused call leaves a run that is already open as it
  // was.
  if (VerticesPer(mode) == 0) {
    Log::Error("GL.Begin: unsupported mode " + std::to_string(mode));
    return;
  }
  if (s.open) Log::Error("GL.Begin: called again before GL.End; the earlier vertices are dropped");
  s.open = true;
  s.mode = mode;
  s.vertices.clear();
}

void GL::TexCoord2(float x, float y) { I().uv = {x, y}; }

void GL::Vertex3(float x, float y, float z) {
  Immediate& s = I();
  if (!s.open) {
    Log::Error("GL.Vertex3: outside GL.Begin/GL.End");
    return;
  }
  // The vertex takes the coordinate set last, so one TexCoord2 call can serve several vertices.
  s.vertices.push_back({Vector3{x, y, z}, s.uv});
}

void GL::End() {
  Immediate& s = I();
  if (!s.open) {
    Log::Error("GL.End: without GL.Begin");
    return;
  }
  s.open = false;
  const std::size_t per = static_cast<std::size_t>(VerticesPer(s.mode));
  if (s.vertices.size() % per != 0) Log::Error("GL.End: an incomplete primitive is dropped");
  ImmediateDrawRecord base;
  base.mode = s.mode;
  base.material = s.material;
  base.pass = s.pass;
  base.properties = s.values;
  for (const RenderBuffer& c : Graphics::activeColorBuffers()) {
    RenderTexture* t = c.texture.get();
    base.colorTargets.emplace_back(t);
    // An entry is added even for a buffer without a texture, which keeps the two lists matched by
    // index.
    base.colorTargetNames.push_back(t ? t->name() : std::string());
  }
  const RenderBuffer depth = Graphics::activeDepthBuffer();
  if (RenderTexture* t = depth.texture.get()) {
    base.depthTarget = Handle<Texture>(t);
    base.depthTargetName = t->name();
  }
  base.modelView = s.modelview;
  base.projection = s.projection;
  // Ten vertices in QUADS mode give one draw from vertices 0 to 3 and one from 4 to 7; the last
  // two fail the bound and are left out.
  for (std::size_t at = 0; at + per <= s.vertices.size(); at += per) {
    ImmediateDrawRecord draw = base;
    draw.vertices.assign(s.vertices.begin() + static_cast<std::ptrdiff_t>(at),
                         s.vertices.begin() + static_cast<std::ptrdiff_t>(at + per));
    FrameRecord::AddImmediate(std::move(draw));
  }
  s.vertices.clear();
}

void GL::ResetImmediate() { I() = Immediate{}; }

bool Material::SetPass(int pass) {
  Immediate& s = I();
  if (!shader() || pass < 0 || pass >= passCount()) {
    Log::Error("Material.SetPass: " + name() + " has no pass " + std::to_string(pass));
    // A failed call also drops the earlier pass, so later primitives are recorded with no material
    // and pass -1.
    s.material = nullptr;
    s.pass = -1;
    s.values.clear();
    return false;
  }
  s.material = Handle<Material>(this);
  s.pass = pass;
  // End records these stored values and does not ask the material again.
  s.values = properties().values();
  return true;
}

}  // namespace engine
