#pragma once
// Editor gizmos: the boxes drawn are recorded (with the colour and matrix current at the call)
// so that tests and tools can read them.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {

class Gizmos {
 public:
  struct WireCube {
    Vector3 center;
    Vector3 size;
    Color color;
    Matrix4x4 matrix;
  };

  static void setColor(const Color& c) { S().color = c; }
  static void setMatrix(const Matrix4x4& m) { S().matrix = m; }

  static void DrawWireCube(const Vector3& center, const Vector3& size) {
    Drawn().push_back({center, size, S().color, S().matrix});
  }
  static std::vector<WireCube>& Drawn() {
    static std::vector<WireCube> drawn;
    return drawn;
  }
  static void Reset() {
    Drawn().clear();
    S() = State{};
  }

 private:
  struct State {
    Color color{1, 1, 1, 1};
    Matrix4x4 matrix = Matrix4x4::identity;
  };
  static State& S() {
    static State s;
    return s;
  }
};

}  // namespace engine
