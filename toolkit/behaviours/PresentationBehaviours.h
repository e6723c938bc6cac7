#pragma once
// Behaviours that change how objects look or where decorative objects sit: a rim light on
// characters, scene ambient and fog colours, facing the camera, a backdrop that travels with the
// camera, a spinning and bobbing decoration, objects copying the pose of others, a frame-capture
// tool, a mesh made double-sided, and an empty batching placeholder.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace Game {

class RimBehaviour : public engine::Behaviour {
 public:
  engine::Color RimFrontColor{0.243f, 0.588f, 1.498f, 0};
  engine::Color RimBackColor{0.25f, 0.07f, 0.047f, 0};
  float RimFrontBackMax = 0.5f;
  float RimFrontBackMin = 0;
  float RimRangeMax = 1;
  float RimRangeMin = 0.4f;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Apply(bool on);
};

class RenderSettingBehaviour : public engine::Behaviour {
 public:
  engine::Color ambientSkyColor;
  engine::Color fogColor;
  float fogStartDistance = 0;
  float fogEndDistance = 0;
  void Awake() override;
};

class Billboard : public engine::Behaviour {
 public:
  engine::Handle<engine::Transform> Target;  // nothing reads it
  void LateUpdate() override;
};

class BackgroundBehaviour : public engine::Behaviour {
 public:
  engine::Handle<engine::Camera> m_Camera;
  engine::Vector3 m_Offset;
  void Awake() override;
  void LateUpdate() override;
};

class AutoRotation : public engine::Behaviour {
 public:
  float xSpeed = 0;
  float ySpeed = 1;
  float zSpeed = 0;
  float timeOut = 1;
  float total = 0;
  float cycleSpeed = 6.2831855f;
  float wake = 2;
  float startY = 0;
  void Start() override;
  void Update() override;
};

struct FollowPair {
  engine::Handle<engine::Transform> follower;
  engine::Handle<engine::Transform> target;
};

class targetFollower : public engine::Behaviour {
 public:
  std::vector<FollowPair> pairs;
  void Update() override;
};

class RTFrameExport : public engine::Behaviour {
 public:
  // A folder inside persistent storage (a name from a template: refused when it would lead out).
  std::string folder;
  engine::Handle<engine::Texture> RT;  // a render texture

  // Writes the picture of `rt` as a PNG file at savePath (whatever the name says), replacing
  // the file whole. False when it could not be written (the reason is in the log).
  static bool SaveRenderTextureToTga(engine::Texture* rt, engine::TextureFormat format,
                                     const std::string& savePath);
  // "{folder}/{frame:D04} shot.png".
  static std::string FramePath(const std::string& folder, int frame);

  void Start() override;
  void Update() override;

 private:
  std::string resolved_;  // the folder on disk, empty when refused
};

class MeshToDouble : public engine::Behaviour {
 public:
  // Appends the reversed copy of every whole triangle to the shared mesh's list.
  void Create();
};

class GraphicsMeshBatch : public engine::Behaviour {
 public:
  struct GraphicsImage {
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<engine::Material> material;
    engine::Matrix4x4 matrix;
  };
};

void RegisterPresentationBehaviourTypes();

}  // namespace Game
