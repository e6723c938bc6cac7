/*
 * Drives one character's animation by creating a controller, preparing the pose array and
 * advancing the controller each frame. Create must come first, because the play and clip calls do
 * nothing useful without a controller. FirstFrame then sizes the pose and starts the state
 * machine, and Step passes scaled time to the controller. Controllers report back through EndState
 * and Apply.
 */
#include "resources/animation/BakedAnimator.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "resources/animation/AniController.h"
#include "resources/animation/AniRController.h"
#include "resources/animation/BakedController.h"
#include "resources/animation/BakedRController.h"
#include "resources/skinning/SkinRender.h"

namespace morvane::Animation {

bool BakedAnimator::Play(std::string_view name) {
  if (!controller) return false;
  playing = controller->Play(name);
  return playing;
}

std::shared_ptr<BaseClip> BakedAnimator::AddClip(engine::TextAsset* clip) {
  return controller ? controller->Add(clip) : nullptr;
}

bool BakedAnimator::ExistClip(std::string_view name) { return controller && controller->ExistClip(name); }

std::vector<std::shared_ptr<BaseClip>> BakedAnimator::Clips() {
  return controller ? controller->Clips() : std::vector<std::shared_ptr<BaseClip>>{};
}

void BakedAnimator::Clear() {
  if (controller) controller->Clear();
}

void BakedAnimator::EndState(bool next) {
  PlayCompelete.Invoke(this);
  playing = next;
}

void BakedAnimator::Apply() {
  // The pose is in model space but is written as a local transform, so an attachment lands on its
  // bone only where its parent's space matches model space.
  for (std::size_t i = 0; i < hitPos.size(); ++i) {
    engine::Transform* t = hitPos[i].get();
    if (!t || i >= binds.size()) continue;  // a destroyed or unbound attachment is skipped
    const int b = binds[i];
    // A negative or too large bone index leaves the attachment where it is.
    if (b < 0 || static_cast<std::size_t>(b) >= shifts.size()) continue;
    const auto& s = shifts[static_cast<std::size_t>(b)];
    t->SetLocalPositionAndRotation(s.pos, s.rot);
    t->setLocalScale(s.scale);
  }
}

void BakedAnimator::Create() {
  RegisterType();
  const bool curve = (AniState & 1) != 0;
  const bool byName = (AniState & 2) != 0;
  if (curve && byName) {
    auto c = std::make_shared<AniRController>();
    // The back pointer is set before Initial, whose error message names the animator through it.
    c->animator = this;
    c->Initial(data.get());
    if (def) c->Add(def.get());
    controller = c;
  } else if (curve) {
    auto c = std::make_shared<AniController>();
    c->animator = this;
    c->Initial(data.get());
    controller = c;
  } else if (byName) {
    auto c = std::make_shared<BakedRController>();
    c->animator = this;
    if (def) c->Add(def.get());
    controller = c;
  } else {
    auto c = std::make_shared<BakedController>();
    c->animator = this;
    c->Initial(data.get());
    controller = c;
  }
  // Renderers below this object are pointed at this animator, whose pose they read.
  if (gameObject())
    for (SkinRender* r : gameObject()->GetComponentsInChildren<SkinRender>(true)) r->animator = this;
}

void BakedAnimator::FirstFrame() {
  // The negative test comes first because casting a negative BoneCount to size_t would give a huge
  // size. An empty pose is allowed and sized below, while 50 entries for a BoneCount of 60 are
  // refused.
  if (BoneCount < 0 || (!shifts.empty() && shifts.size() < static_cast<std::size_t>(BoneCount))) {
    engine::Log::Error("animator '" + name() + "': a pose of " + std::to_string(shifts.size()) +
                       " bones cannot hold BoneCount " + std::to_string(BoneCount));
    refused_ = true;
    playing = false;
    return;
  }
  if (shifts.empty()) shifts.assign(static_cast<std::size_t>(BoneCount), {});
  for (int32_t i = 0; i < BoneCount; ++i) shifts[static_cast<std::size_t>(i)].rot.w = 1.0f;
  // Only state machine controllers have an entry state to start; those played by name wait for
  // Play.
  if ((AniState & 2) == 0 && controller) playing = controller->Entry();
}

void BakedAnimator::Step() {
  if (!playing || refused_ || !controller) return;
  const float dt = updateMode == engine::AnimatorUpdateMode::UnscaledTime ? engine::Time::unscaledDeltaTime()
                                                                           : engine::Time::deltaTime();
  auto keep = controller;  // a handler may replace the controller during the step
  // Speed scales the frame time, so 0.02 s at speed 2 advances the controller by 0.04 s.
  keep->Update(dt * speed);
}

}  // namespace morvane::Animation
