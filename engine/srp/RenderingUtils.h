#pragma once
// Shared pieces of the pipeline's passes: the full-screen quad (four corners in clip space, two
// triangles), made on first use and again after it was destroyed.
namespace engine {

class Mesh;

class RenderingUtils {
 public:
  static Mesh* fullscreenMesh();
};

}  // namespace engine
