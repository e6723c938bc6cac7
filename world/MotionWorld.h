#pragma once
// The light-weight scene world of ordinary engine objects. Each frame it widens its reveal
// radius (10, then 20 more per frame up to 810) and creates the objects of the instances that
// lie in front of the main camera inside it, under their node transforms, spending about 10 ms
// of work per frame at most. Objects once created stay; they go with the scene's instance.
//
// The instance table comes with downloaded scene data: it is checked against its length before
// anything is read (a short table is logged once and leaves nothing to reveal), node ranges are
// clamped to the instances, and a light index outside the light records leaves the renderers as
// they are. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {
class MeshRenderer;
}

namespace ZFramework::Data {
class MatPack;
class MeshRenderFactory;
class ParticleFactory;
class ParticlePack;
class SceneMeshPack;
}  // namespace ZFramework::Data

namespace ZRender {

class SceneDataN;

class MotionWorld {
 public:
  struct Node {
    uint16_t InsOS = 0;
    uint8_t InsCount = 0;
  };
  struct InsOS {
    uint8_t type = 0;  // 0 static object, any other value an effect
    uint16_t fid = 0;
    uint16_t light = 0;
    engine::Vector3 localPos{};
    engine::Vector3 localSca{};
    engine::Quaternion localRat{};
    engine::Vector3 mCenter{};
  };
  struct NorLight {
    uint8_t lightProbe = 0;
    bool useMap = false;
    uint8_t map = 0;
    engine::Vector4 so{};
  };
  // The three record tables of an instance table.
  struct Tables {
    std::vector<Node> ns;
    std::vector<InsOS> ins;
    std::vector<NorLight> lights;
  };
  static constexpr int32_t HeaderSize = 6;
  static constexpr int32_t NodeSize = 3;
  static constexpr int32_t InsSize = 57;
  static constexpr int32_t LightSize = 17;
  // Work budget of one pass, in 100-ns ticks: the pass ends at the first creation after it.
  static constexpr int64_t BudgetTicks = 99'999;

  MotionWorld();
  ~MotionWorld();
  MotionWorld(const MotionWorld&) = delete;
  MotionWorld& operator=(const MotionWorld&) = delete;

  std::vector<engine::Handle<engine::Transform>> nodes;
  std::vector<uint8_t> states;
  std::unique_ptr<ZFramework::Data::ParticleFactory> pf;
  std::unique_ptr<ZFramework::Data::MeshRenderFactory> rf;
  std::unique_ptr<ZFramework::Data::MatPack> mp;
  std::unique_ptr<ZFramework::Data::ParticlePack> _pp;
  std::vector<Node> ns;
  std::vector<InsOS> ins;
  std::vector<NorLight> lights;
  float distance = 10.0f;
  bool done = false;

  // Reads an instance table. Raises morvane::Framework::DataError when the table is shorter
  // than its header and records; node ranges are clamped to the instance count.
  static Tables ReadInsDat(std::span<const uint8_t> insDat);

  void Initial(const SceneDataN& data);
  void Update();
  void Dispose();

  // Internal steps.
  void LookAt(float sqrRadius);
  void CreateIns(int32_t n, int32_t k);
  void ApplyLight(std::span<engine::MeshRenderer* const> renderers, int32_t i);

 private:
  std::unique_ptr<ZFramework::Data::SceneMeshPack> meshPack_;
  bool missingFactoryLogged_ = false;
};

}  // namespace ZRender
