#pragma once
// The pool of plain scene objects that shows a big world's SRP entities: one pooled object with a
// mesh renderer per visible render, placed by the cull, its level of detail chosen from the
// entity's screen size and the load state of its groups. Fixed at 1024 objects, made once and
// reused; surplus ones have their renderers switched off. A cull that needs more stops placing
// and logs once.
//
// The pool keeps the scene data pack it took at Initial and disposes that one; the static
// `dataPack()` is only a hand-over slot from the world's set-up to Initial, cleared at dispose
// only while it still names the disposed pack (a newer world may have filled it already).
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/math/Matrix4x4.h"
#include "world/bigworld/SceneDataPack.h"

namespace ZRender {

class SrpEntityGroup {
 public:
  static constexpr int32_t kPool = 1024;

  struct ObjetRender {
    engine::Handle<engine::GameObject> go;
    engine::Transform* trans = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    engine::MeshFilter* filter = nullptr;
    int32_t AssetID = 0;
    bool noMesh = false;
    bool state = false;
  };

  struct RenderAssets {
    int32_t state = 0;  // 0 not requested, 1 loading, 2 ready
    engine::Handle<engine::Mesh> mesh;
    std::vector<engine::Material*> materials;
    int32_t matCount = 0;
    bool meshDone = false;
    int32_t polls = 0;
  };

  struct RenderBuffer {
    engine::Matrix4x4 matrix;
    int32_t rid = 0;
    int32_t dataId = 0;
    int32_t layer = 0;
  };

  // The hand-over slot. It is never destroyed: a pool disposed while the process exits (its scene
  // torn down with the other statics) must still find it alive.
  static std::shared_ptr<SceneDataPack>& dataPack();

  SrpEntityGroup();
  ~SrpEntityGroup();
  SrpEntityGroup(const SrpEntityGroup&) = delete;
  SrpEntityGroup& operator=(const SrpEntityGroup&) = delete;

  std::vector<ObjetRender> ors;
  int32_t Max = 0;
  std::vector<RenderAssets> AssetBuffer;
  std::vector<RenderBuffer> buffers;
  int32_t VisbleCount = 0;
  engine::Matrix4x4 local = engine::Matrix4x4::identity;
  bool WaitMesh = false;
  engine::Handle<engine::Transform> Root;
  bool _dispose = false;

  // Takes the pack in the hand-over slot, sizes the pools and makes the root object "SRP".
  void Initial();
  // One visible SRP entity of kind `type` (its low 12 bits name the prefab), light slot `id`,
  // screen size `sh`.
  void AddMatrix(const engine::Matrix4x4& matrix, int32_t type, int32_t id, float sh);
  void CullDone();
  void UpdateAsset();
  void Clear() { VisbleCount = 0; }
  void Dispose();

  SceneDataPack* pack() const { return pack_.get(); }

 private:
  bool GroupReady(int32_t g) const { return pack_->groups[static_cast<std::size_t>(g)].state == 2; }
  void Ensure(int32_t g);
  void LoadAssetAsync(int32_t r);
  // Moves a loading render forward with what the packs hold; true once ready.
  bool RefreshAsset(int32_t r);
  void ApplyGroup(const engine::Matrix4x4& matrix, int32_t layer, int32_t group, int32_t light);
  void Apply(const RenderBuffer& buffer, int32_t v);
  void Show(ObjetRender& o, const RenderAssets& assets);
  void LogOnce(bool& flag, const std::string& message);

  std::shared_ptr<SceneDataPack> pack_;
  std::shared_ptr<char> alive_;
  bool loggedFull_ = false;
  bool loggedIndex_ = false;
};

}  // namespace ZRender
