#pragma once
// Low-level device state that stays set until changed: the culling winding switch (mirrored
// views flip their triangles' winding, so back faces become front faces). Main thread.
//
// Immediate mode: a matrix stack (PushMatrix, PopMatrix, LoadOrtho, LoadIdentity) and primitives
// drawn vertex by vertex between Begin and End with the pass a material set last
// (Material::SetPass). There is no rasteriser: each primitive is recorded in the frame record
// (FrameRecord::immediate) with its vertices and texture coordinates, the targets bound at End,
// the matrices and the material's values taken at SetPass; target pixels do not change.
#include "engine/math/Matrix4x4.h"

namespace engine {

struct GL {
  static inline bool invertCulling = false;
  static void ResetForTests() {
    invertCulling = false;
    ResetImmediate();
  }

  // Primitive modes by the engine's numbers.
  static constexpr int LINES = 1;
  static constexpr int TRIANGLES = 4;
  static constexpr int QUADS = 7;

  // Saves and restores the model-view and projection matrices together.
  static void PushMatrix();
  static void PopMatrix();
  // Projection to the unit square: x and y from 0 to 1, depth -1 to 100; model-view identity.
  static void LoadOrtho();
  static void LoadIdentity();
  static Matrix4x4 modelview();
  static Matrix4x4 projection();

  // A mode other than LINES, TRIANGLES or QUADS is refused with an engine error.
  static void Begin(int mode);
  // The texture coordinate of the vertices that follow.
  static void TexCoord2(float x, float y);
  static void Vertex3(float x, float y, float z);
  // Records the complete primitives given since Begin; left-over vertices are dropped.
  static void End();

  // Matrix stack, primitive and pass back to their start.
  static void ResetImmediate();
};

}  // namespace engine
