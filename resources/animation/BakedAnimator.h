#pragma once
// The animation player of a character: it owns the bone pose `shifts` (model space) and one
// controller, chosen at creation from `AniState` (bit 0: curve clips, else baked clips; bit 1:
// played by name, else by the state machine of `data`). Each frame while `playing` the controller
// advances by the frame time (unscaled for update mode 2) × `speed`; attachment objects in
// `hitPos` follow the bones named by `binds`. The skinning renderers below it read `shifts`.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorUpdateMode.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "resources/animation/BakedControllerData.h"
#include "resources/animation/IController.h"
#include "resources/animation/Shift.h"

namespace morvane::Animation {

class BakedAnimator : public engine::Behaviour {
 public:
  int32_t BoneCount = 0;
  int32_t AniState = 0;
  std::vector<Runtime::Render::Shift> shifts;
  std::string aniName = "idle";
  bool playing = false;
  engine::AnimatorUpdateMode updateMode = engine::AnimatorUpdateMode::Normal;
  float speed = 1.0f;
  engine::Event<BakedAnimator*> PlayCompelete;
  std::vector<engine::Handle<engine::Transform>> hitPos;
  std::vector<int16_t> binds;
  engine::Handle<engine::TextAsset> def;
  engine::Handle<BakedControllerData> data;
  std::shared_ptr<IController> controller;

  bool Play(std::string_view name);
  std::shared_ptr<BaseClip> AddClip(engine::TextAsset* clip);
  bool ExistClip(std::string_view name);
  std::vector<std::shared_ptr<BaseClip>> Clips();
  void Clear();
  // Raises PlayCompelete, then sets `playing` to `next`.
  void EndState(bool next);
  // Moves the attachment objects onto their bones.
  void Apply();

  // The creation step, the first-frame step and the per-frame step (the engine calls them;
  // scripts may too).
  void Create();
  void FirstFrame();
  void Step();
  // False once the first-frame step refused the pose set-up: the animator then does nothing.
  bool usable() const { return !refused_; }

  void Awake() override { Create(); }
  void Start() override { FirstFrame(); }
  void Update() override { Step(); }

  static void RegisterType();

 private:
  bool refused_ = false;
};

}  // namespace morvane::Animation
