/*
 * Blends the enabled volumes into one stack of component values per camera. Volumes add and remove
 * themselves from a shared list through OnEnable and OnDisable. UpdateFor finds or makes the
 * camera's stack, has it reset to defaults and blend the volumes at the camera's position, then
 * publishes it as the current stack. Readers of VolumeManager::stack therefore see the camera
 * updated last.
 */
#include "engine/srp/Volume.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

std::vector<Handle<Volume>>& Enabled() {
  static std::vector<Handle<Volume>> list;
  return list;
}

std::map<int, std::unique_ptr<VolumeStack>>& Stacks() {
  static std::map<int, std::unique_ptr<VolumeStack>> stacks;
  return stacks;
}

}  // namespace

VolumeStack* VolumeManager::stack = nullptr;

float Volume::WeightAt(const Vector3& point) const {
  if (isGlobal) return 1.0f;
  const Transform* t = transform();
  // The overshoot is found in the box's own space, then scaled to world units. With boxSize.x 2,
  // scale 3 and blendDistance 4, a point at local x = 2 is 1 outside, or 3 in world units, and
  // weighs 1 - 3/4 = 0.25.
  const Vector3 local = t->InverseTransformPoint(point) - boxCenter;
  const Vector3 half = boxSize * 0.5f;
  const Vector3 scale = t->lossyScale();
  // Distance outside the box, in world units.
  const float dx = std::max(0.0f, std::fabs(local.x) - half.x) * std::fabs(scale.x);
  const float dy = std::max(0.0f, std::fabs(local.y) - half.y) * std::fabs(scale.y);
  const float dz = std::max(0.0f, std::fabs(local.z) - half.z) * std::fabs(scale.z);
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d <= 0.0f) return 1.0f;
  // A zero blend distance gives a hard edge, and returning here also avoids dividing by it.
  if (blendDistance <= 0.0f || d >= blendDistance) return 0.0f;
  return 1.0f - d / blendDistance;
}

void Volume::OnEnable() {
  auto& list = Enabled();
  if (std::find(list.begin(), list.end(), Handle<Volume>(this)) == list.end()) list.emplace_back(this);
}

void Volume::OnDisable() {
  // Handles whose volume is already gone are pruned in the same sweep.
  std::erase_if(Enabled(), [this](const Handle<Volume>& h) { return h.get() == this || !h; });
}

std::vector<Volume*> Volume::All() {
  std::vector<Volume*> out;
  for (const auto& h : Enabled())
    if (Volume* v = h.get()) out.push_back(v);
  return out;
}

void Volume::ResetForTests() { Enabled().clear(); }

VolumeComponent& VolumeStack::Slot(const VolumeComponent& like) {
  auto it = components_.find(like.type());
  if (it == components_.end()) it = components_.emplace(like.type(), like.MakeDefault()).first;
  return *it->second;
}

void VolumeStack::Update(const Vector3& point) {
  // Back to the defaults.
  for (auto& [type, c] : components_) {
    // The defaults come from a freshly made component, never from the blended values, and are kept
    // for later updates.
    auto d = defaults_.find(type);
    if (d == defaults_.end()) d = defaults_.emplace(type, c->MakeDefault()).first;
    const auto& from = d->second->parameters();
    const auto& to = c->parameters();
    for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) {
      to[i]->SetValueFrom(*from[i]);
      to[i]->overrideState = false;
    }
  }
  auto volumes = Volume::All();
  // Higher priorities blend last and so have the final say. From 0, a full-weight 10 followed by a
  // half-weight 20 gives 10, then 15.
  std::stable_sort(volumes.begin(), volumes.end(), [](const Volume* a, const Volume* b) { return a->priority < b->priority; });
  for (const Volume* v : volumes) {
    VolumeProfile* profile = v->profile.get();
    if (!profile || !v->gameObject()->activeInHierarchy()) continue;
    const float w = std::clamp(v->weight, 0.0f, 1.0f) * v->WeightAt(point);
    if (w <= 0.0f) continue;
    for (const auto& component : profile->components) {
      if (!component || !component->active) continue;
      VolumeComponent& slot = Slot(*component);
      const auto& from = component->parameters();
      const auto& to = slot.parameters();
      // Parameters pair up by index, so both components rely on the same listing order.
      for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) {
        if (!from[i]->overrideState) continue;
        to[i]->InterpFrom(*from[i], w);
        to[i]->overrideState = true;
      }
    }
  }
}

VolumeStack& VolumeManager::StackOf(const Camera* camera) {
  // A null camera shares the stack under id 0 and is blended at the origin.
  const int id = camera ? camera->GetInstanceID() : 0;
  auto& slot = Stacks()[id];
  if (!slot) slot = std::make_unique<VolumeStack>();
  return *slot;
}

void VolumeManager::UpdateFor(const Camera* camera) {
  VolumeStack& s = StackOf(camera);
  s.Update(camera ? camera->transform()->position() : Vector3{});
  stack = &s;
}

void VolumeManager::ResetForTests() {
  // The pointer refers into the map, so it is reset before the stacks are destroyed.
  stack = nullptr;
  Stacks().clear();
}

}  // namespace engine
