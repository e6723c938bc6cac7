/*
 * Answers ray queries and tracks trigger contacts between frames. StepTriggers compares the stored
 * contacts with the current overlaps, reports the ended ones, then records and reports the new
 * ones. ColliderGone works on the same list when a collider is torn down between steps. Callbacks
 * run user code that may change colliders or contacts, so the list is updated before they are
 * called.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Ray.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

// The handles give access to the colliders; the raw pointers are only compared as identities and
// never dereferenced.
struct Contact {
  Handle<Collider> a;
  Handle<Collider> b;
  Collider* rawA;
  Collider* rawB;
};

std::vector<Contact>& Contacts() {
  static std::vector<Contact> contacts;
  return contacts;
}

// Whether a collider can take part in contacts; one waiting to be destroyed already counts as
// gone.
bool Takes(const Collider* c) {
  const GameObject* go = c ? c->gameObject() : nullptr;
  return c && c->IsAlive() && !c->IsDestroyPending() && c->enabled() && go && go->activeInHierarchy();
}

// Calls the callback on the behaviours of `on`'s object, handing them `other`.
void Tell(Collider* on, Collider* other, bool enter) {
  GameObject* go = on ? on->gameObject() : nullptr;
  if (!go || !on->IsAlive()) return;
  for (Behaviour* b : go->GetComponents<Behaviour>()) {
    Handle<Behaviour> keep(b);
    // Tested just before each call, because an earlier callback may have disabled this behaviour.
    if (!keep || !b->isActiveAndEnabled()) continue;
    // An exception is logged here so that the remaining behaviours are still told.
    try {
      if (enter)
        b->OnTriggerEnter(other);
      else
        b->OnTriggerExit(other);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

}  // namespace

void Physics::StepTriggers() {
  auto& contacts = Contacts();
  // Most frames have no trigger at all: nothing to pair.
  if (contacts.empty() &&
      std::none_of(Collider::All().begin(), Collider::All().end(), [](const Collider* c) { return c->isTrigger; }))
    return;
  // Ended contacts first, in the order they began.
  std::vector<Contact> ended;
  // The index advances only past contacts that are kept, since erasing moves the next one into the
  // current slot.
  for (std::size_t i = 0; i < contacts.size();) {
    Collider* a = contacts[i].a.get();
    Collider* b = contacts[i].b.get();
    bool still = a && b && Takes(a) && Takes(b) && (a->isTrigger || b->isTrigger) && a->bounds().Intersects(b->bounds());
    if (still) {
      ++i;
      continue;
    }
    ended.push_back(contacts[i]);
    contacts.erase(contacts.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (const Contact& c : ended) {
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    if (a && b) {
      Tell(a, b, false);
      Tell(b, a, false);
    }
  }
  const std::vector<Collider*> all = Collider::All();
  std::vector<std::pair<Handle<Collider>, Handle<Collider>>> began;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!Takes(all[i])) continue;
    // Starting at i + 1 visits each pair once and never pairs a collider with itself.
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      Collider* a = all[i];
      Collider* b = all[j];
      if (!Takes(b) || !(a->isTrigger || b->isTrigger)) continue;
      // Colliders of one object do not trigger each other.
      if (a->gameObject() == b->gameObject()) continue;
      // Compared in both orders, so a stored contact is recognised whichever collider comes first,
      // and a lasting overlap does not enter again.
      bool known = std::any_of(contacts.begin(), contacts.end(), [a, b](const Contact& c) {
        return (c.rawA == a && c.rawB == b) || (c.rawA == b && c.rawB == a);
      });
      if (known || !a->bounds().Intersects(b->bounds())) continue;
      // Stored before any enter callback runs, so a collider torn down by such a callback finds
      // its contact in ColliderGone.
      contacts.push_back(Contact{Handle<Collider>(a), Handle<Collider>(b), a, b});
      began.emplace_back(a, b);
    }
  }
  // Each handle is resolved again before its call, because the first callback may destroy either
  // collider.
  for (auto& [ha, hb] : began) {
    if (Collider* a = ha.get()) Tell(a, hb.get(), true);
    if (Collider* b = hb.get()) Tell(b, ha.get(), true);
  }
}

void Physics::ColliderGone(Collider* collider) {
  auto& contacts = Contacts();
  std::vector<Collider*> others;
  // Removes the contacts first and collects the partners, so the exit callbacks below do not run
  // while the list is being edited. Only the partners are told, not the collider that is leaving.
  std::erase_if(contacts, [&](const Contact& c) {
    if (c.rawA != collider && c.rawB != collider) return false;
    Collider* other = c.rawA == collider ? c.b.get() : c.a.get();
    if (other) others.push_back(other);
    return true;
  });
  for (Collider* other : others) {
    Handle<Collider> keep(other);
    if (keep) Tell(other, collider, false);
  }
}

void Physics::ResetTriggers() { Contacts().clear(); }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
  hit = RaycastHit{};
  // Written as a negated comparison so that a NaN maxDistance is refused along with negative ones.
  if (direction.sqrMagnitude() == 0.0f || !(maxDistance >= 0)) return false;
  const Ray ray(origin, direction);
  bool found = false;
  for (Collider* c : Collider::All()) {
    GameObject* go = c->gameObject();
    if (!c->IsAlive() || !c->enabled() || !go || !go->activeInHierarchy()) continue;
    const int layer = go->layer();
    // The range test must come before the shift. With the default mask, layer 2 tests bit 4, which
    // is clear, so the collider is skipped.
    if (layer < 0 || layer > 31 || (static_cast<unsigned>(layerMask) & (1u << layer)) == 0) continue;
    float d = 0;
    // Only a strictly nearer hit replaces the current one, so of two equal distances the collider
    // created first is kept.
    if (!c->Raycast(ray, maxDistance, d) || (found && d >= hit.distance)) continue;
    found = true;
    hit.distance = d;
    hit.collider = c;
    hit.transform = c->transform();
    hit.point = ray.origin + ray.direction * d;
  }
  return found;
}

}  // namespace engine
