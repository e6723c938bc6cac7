#pragma once
// A skinned mesh drawn through the bone texture: after each frame's updates it copies the bone
// poses its mesh needs from its animator (optionally combined with bind poses) into the shared
// bone buffer and draws its mesh for all cameras with the first row in m33 of the object matrix.
// Its own mesh renderer is switched off and forced never to render by itself.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/math/Matrix4x4.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

class BakedAnimator;

class SkinRender : public engine::Behaviour {
 public:
  engine::Handle<BakedAnimator> animator;  // set by the animator at its creation
  engine::Handle<engine::Material> mat;
  std::vector<Runtime::Render::Shift> bpsS;
  std::vector<engine::Matrix4x4> bpsM;
  std::vector<int16_t> map;
  bool useMatrix = false;
  std::vector<Runtime::Render::Shift> buf;
  std::vector<engine::Matrix4x4> buf2;
  bool useBps = false;
  engine::Handle<engine::MeshRenderer> mr;
  engine::Handle<engine::Mesh> mesh;
  int32_t point = -1;
  bool visable = false;
  int32_t layer = 0;

  void Start() override;
  void OnEnable() override { point = -1; }
  void OnDisable() override { point = -1; }
  void LateUpdate() override;

  static void RegisterType();

 private:
  void Write();
  bool inert_ = false;
  bool loggedNoAnimator_ = false;
  bool loggedNoPose_ = false;
};

}  // namespace morvane::Animation
