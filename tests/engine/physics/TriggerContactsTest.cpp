/*
 * Checks which enter and exit calls are made as box colliders overlap, part, are disabled or are
 * destroyed. Box builds each object with a collider and a ContactLog, and all the logs write to
 * one list in the fixture. The test changes an object, steps frames, compares the list including
 * its order, and clears it for the next step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// Writes the receiver's name first and the other object's second: zone+b means that zone was told
// of b entering.
class ContactLog : public Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  void OnTriggerEnter(Collider* other) override { log->push_back(name() + "+" + other->gameObject()->name()); }
  void OnTriggerExit(Collider* other) override { log->push_back(name() + "-" + other->gameObject()->name()); }
};

class TriggerContacts : public ::testing::Test {
 protected:
  void SetUp() override { Player::Reset(); }
  void TearDown() override { Player::Reset(); }
  BoxCollider* Box(const char* name, Vector3 at, bool trigger) {
    auto* go = GameObject::Create(name);
    go->transform()->setPosition(at);
    auto* c = go->AddComponent<BoxCollider>();
    c->isTrigger = trigger;
    auto* l = go->AddComponent<ContactLog>();
    l->setName(name);
    l->log = &log;
    return c;
  }
  std::vector<std::string> log;
};

TEST_F(TriggerContacts, OverlapsWithATriggerEnterOnceAndExitWhenApartDisabledOrDestroyed) {
  Box("zone", {0, 0, 0}, true);
  BoxCollider* a = Box("a", {5, 0, 0}, false);
  BoxCollider* b = Box("b", {0.5f, 0, 0}, false);
  Box("c", {0, 0, 0.5f}, false);
  // The second frame shows that a lasting overlap is not reported again.
  Player::RunFrames(2);
  // Two solid colliders overlapping (b and c) make no contact: neither is a trigger.
  EXPECT_EQ(log, (std::vector<std::string>{"zone+b", "b+zone", "zone+c", "c+zone"}));
  log.clear();
  // Here the box also overlaps b and c, but only the trigger yields entries.
  a->transform()->setPosition({0, 0.5f, 0});
  Player::Frame();
  a->transform()->setPosition({5, 0, 0});
  Player::Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"zone+a", "a+zone", "zone-a", "a-zone"}));
  log.clear();
  // Disabling ends the contact like moving away does, and the object with the disabled collider is
  // still told.
  b->setEnabled(false);
  Player::Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"zone-b", "b-zone"}));
  log.clear();
  // A destroyed collider ends its contacts while it can still be named.
  Object::Destroy(GameObject::Find("c"));
  Player::Frame();
  // Only the survivor is told; the destroyed object gets no exit call.
  EXPECT_EQ(log, (std::vector<std::string>{"zone-c"}));
}

}  // namespace
