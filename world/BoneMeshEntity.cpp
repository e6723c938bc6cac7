/*
 * Plays baked clips for one crowd member and gives access to its own shader properties. An ID of 0
 * or above stands for a slot in the BoneMeshRender: OnEnable asks for one, and LeaveSlot gives it
 * up. Play picks a clip and Update turns the elapsed time into `curFrame`. Colours and floats are
 * kept by the renderer under the ID, so they need a slot, while textures are kept in the member's
 * own `materialBlocks`.
 */
#include "world/BoneMeshEntity.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "world/BoneMeshRender.h"

namespace ZRender {

void BoneMeshEntity::OnEnable() {
  if (ID < 0) {
    if (BoneMeshRender* r = Render.get()) r->Add(this);
  }
}

// Shared by disabling and destroying. The renderer is told while ID still holds the slot, and only
// then is ID cleared. After a disable ID is -1, so a destroy that follows returns at the first
// check.
void BoneMeshEntity::LeaveSlot(bool clearID) {
  if (ID < 0) return;
  // Only this member's own tweens end; a member of another crowd in the same slot keeps its.
  engine::tween::Tween::Kill(this);
  if (BoneMeshRender* r = Render.get()) r->Remove(this);
  if (clearID) ID = -1;
}

void BoneMeshEntity::OnDisable() { LeaveSlot(true); }

void BoneMeshEntity::OnDestroy() { LeaveSlot(false); }

void BoneMeshEntity::Start() {
  Trans = transform();
  if (OnStartPlay) Play(animationName);
}

void BoneMeshEntity::Play(const std::string& name) {
  animationName = name;
  playTime = 0.0f;
  playing = true;
  const BoneMeshRender* r = Render.get();
  if (!r) return;
  const ClipInfo* clip = r->FindClip(name);
  hasClip = clip != nullptr;
  if (!clip) return;
  // A copy, so Update does not depend on the renderer's clip list staying in place.
  currentClip = *clip;
  // Both end frames count, hence the + 1: frames 10 to 39 at 30 frames a second last 1 second.
  allTime = static_cast<float>(clip->end - clip->start + 1) / static_cast<float>(r->aniFrameRate);
  curFrame = clip->start;
}

void BoneMeshEntity::Play(int32_t index) {
  const BoneMeshRender* r = Render.get();
  // A bad index leaves the current clip playing. The negative test must come before the cast,
  // which would turn -1 into a huge number.
  if (!r || index < 0 || static_cast<std::size_t>(index) >= r->clips.size()) return;
  Play(r->clips[static_cast<std::size_t>(index)].name);
}

void BoneMeshEntity::Update() {
  if (!playing) return;
  const float dt = updateMode == engine::AnimatorUpdateMode::UnscaledTime ? engine::Time::unscaledDeltaTime()
                                                                          : engine::Time::deltaTime();
  playTime += dt * speed;
  if (!hasClip) return;
  const BoneMeshRender* r = Render.get();
  const int32_t rate = r ? r->aniFrameRate : 60;
  // The cast drops the fraction: with start 10 and rate 30, a playTime of 0.5 gives frame 25. With
  // end 39, a playTime of 1.0 gives 40 and so ends the clip.
  curFrame = currentClip.start + static_cast<int32_t>(playTime * static_cast<float>(rate));
  if (curFrame <= currentClip.end) return;
  if (currentClip.loop) {
    // A loop starts again from time 0; time beyond the end is not carried over.
    curFrame = currentClip.start;
    playTime = 0.0f;
    return;
  }
  curFrame = currentClip.end;
  // Cleared before the callback, so that a callback that calls Play on this member starts a new
  // clip that keeps running.
  playing = false;
  if (!PlayCompelete) return;
  try {
    PlayCompelete(this);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

engine::Color BoneMeshEntity::GetColor(const std::string& key) const {
  const BoneMeshRender* r = Render.get();
  // Without a renderer or slot, reads give a neutral value (white here, 0 for floats) and writes
  // are dropped.
  if (!r || ID < 0) return engine::Color::white;
  return r->GetColor(ID, key);
}

void BoneMeshEntity::SetColor(const std::string& key, const engine::Color& colour) {
  BoneMeshRender* r = Render.get();
  if (r && ID >= 0) r->SetVector(ID, key, static_cast<engine::Vector4>(colour));
}

void BoneMeshEntity::SetColor(int32_t propertyIndex, const engine::Color& colour) {
  BoneMeshRender* r = Render.get();
  if (r && ID >= 0) r->SetVector(ID, propertyIndex, static_cast<engine::Vector4>(colour));
}

float BoneMeshEntity::GetFloat(const std::string& key) const {
  const BoneMeshRender* r = Render.get();
  if (!r || ID < 0) return 0.0f;
  return r->GetFloat(ID, key);
}

void BoneMeshEntity::SetFloat(const std::string& key, float value) {
  BoneMeshRender* r = Render.get();
  if (r && ID >= 0) r->SetFloat(ID, key, value);
}

void BoneMeshEntity::SetFloat(int32_t propertyIndex, float value) {
  BoneMeshRender* r = Render.get();
  if (r && ID >= 0) r->SetFloat(ID, propertyIndex, value);
}

// The member's own texture wins over the shared material's, even when its value is null. A block
// with this key but of another kind is passed over.
engine::Texture* BoneMeshEntity::GetTexture(const std::string& key) const {
  for (const auto& b : materialBlocks)
    if (b->Key() == key)
      if (const auto* t = dynamic_cast<const TextureBlock*>(b.get())) return t->value.get();
  const BoneMeshRender* r = Render.get();
  const engine::Material* m = r ? r->material.get() : nullptr;
  return m ? m->GetTexture(key) : nullptr;
}

// Reuses an existing texture block for the key, so repeated calls do not grow the list. No slot is
// needed.
void BoneMeshEntity::SetTexture(const std::string& key, engine::Texture* texture) {
  for (auto& b : materialBlocks)
    if (b->Key() == key)
      if (auto* t = dynamic_cast<TextureBlock*>(b.get())) {
        t->value = texture;
        return;
      }
  auto block = std::make_unique<TextureBlock>();
  block->name = key;
  block->value = texture;
  materialBlocks.push_back(std::move(block));
}

void BoneMeshEntity::RemoveProperty(const std::string& key) {
  for (auto it = materialBlocks.begin(); it != materialBlocks.end(); ++it)
    if ((*it)->Key() == key) {
      // Erasing invalidates the iterator, so the loop must end here; only the first match is
      // removed.
      materialBlocks.erase(it);
      return;
    }
}

void BoneMeshEntity::DOFloat(float end, int32_t propertyIndex, float duration) {
  BoneMeshRender* r = Render.get();
  if (!r || ID < 0) return;
  const float start = r->GetFloat(ID, propertyIndex);
  // The tween may outlive this member, so its callbacks hold a handle and check it instead of
  // using `this`. Making this member the target is what lets LeaveSlot end the tween with
  // Kill(this).
  engine::Handle<BoneMeshEntity> self(this);
  engine::tween::Tween::To(start, end, duration,
                           [self, propertyIndex](float x) {
                             if (BoneMeshEntity* e = self.get()) e->SetFloat(propertyIndex, x);
                           })
      ->SetTarget(this, [self] { return static_cast<bool>(self); });
}

// Points into the renderer's own list, so it must not be kept longer than the renderer; null when
// there is none.
const std::vector<ClipInfo>* BoneMeshEntity::animationClips() const {
  const BoneMeshRender* r = Render.get();
  return r ? &r->clips : nullptr;
}

const std::vector<BoneInfo>* BoneMeshEntity::boneDatas() const {
  const BoneMeshRender* r = Render.get();
  return r ? &r->bones : nullptr;
}

// Registers the authored settings only; play state such as `playTime` and `curFrame` is set up by
// Play.
void BoneMeshEntity::RegisterType() {
  if (engine::TypeRegistry::Find("BoneMeshEntity")) return;
  engine::TypeBuilder<BoneMeshEntity, engine::Behaviour>("BoneMeshEntity", "Behaviour")
      .Field("animationName", &BoneMeshEntity::animationName)
      .Field("effectMaterial", &BoneMeshEntity::effectMaterial, "Material")
      .Field("OnStartPlay", &BoneMeshEntity::OnStartPlay)
      .Field("updateMode", &BoneMeshEntity::updateMode, "AnimatorUpdateMode")
      .Field("speed", &BoneMeshEntity::speed)
      .Register();
  engine::content::RegisterRegistryComponent<BoneMeshEntity>("BoneMeshEntity");
}

}  // namespace ZRender
