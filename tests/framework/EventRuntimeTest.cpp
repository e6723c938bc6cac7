/*
 * Drives a per-frame callback runner through simulated player frames and checks when its update,
 * late-update and dispose lists run. Callbacks append their label to one shared journal; a test
 * registers them, runs engine::Player::Frame, then drains the journal and compares the order. The
 * fixture resets the player, the log and the journal before each test, so lines and objects of one
 * test do not reach the next.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "framework/core/EventRuntime.h"

using morvane::Framework::Action;

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

struct Named {
  std::string label;
  void Tick() { Journal().push_back(label); }
  // Records its label before throwing, so the journal shows that the callback was entered even
  // though it failed.
  void Fail() {
    Journal().push_back(label);
    throw std::runtime_error(label + " failed");
  }
};

class FrameEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    Journal().clear();
  }
  void TearDown() override {
    engine::Player::Reset();
    engine::Log::Reset();
  }
  // Moves the lines out and leaves the journal empty, so each comparison covers only what ran
  // since the previous call.
  static std::vector<std::string> Take() { return std::exchange(Journal(), {}); }
};

using Lines = std::vector<std::string>;

TEST_F(FrameEvents, InstanceIsOneHiddenObjectKeptAcrossSceneLoads) {
  EventRuntime* runtime = EventRuntime::Instance();
  EXPECT_EQ(EventRuntime::Instance(), runtime);
  engine::GameObject* go = runtime->gameObject();
  EXPECT_EQ(go->name(), "EventRuntime");
  EXPECT_EQ(static_cast<uint32_t>(go->hideFlags()), 53u);

  engine::SceneManager::LoadScene("next");
  engine::Player::Frame();
  EXPECT_EQ(EventRuntime::Instance(), runtime);

  engine::Object::Destroy(go);
  engine::Player::Frame();
  EventRuntime* fresh = EventRuntime::Instance();
  // A new object may reuse the address of the destroyed one, so the checks use liveness and lookup
  // by name instead of comparing with the old pointer.
  EXPECT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsAlive());
  EXPECT_EQ(engine::GameObject::Find("EventRuntime"), fresh->gameObject());
}

TEST_F(FrameEvents, ASecondComponentDestroysItsOwnObjectAtStart) {
  EventRuntime::Instance();
  auto* other = engine::GameObject::Create("other");
  // Handles can still be tested after their object is gone, while the raw pointer from Create
  // would dangle once the frame has destroyed it.
  engine::Handle<EventRuntime> second(other->AddComponent<EventRuntime>());
  engine::Handle<engine::GameObject> otherHandle(other);
  engine::Player::Frame();
  EXPECT_FALSE(second);
  EXPECT_FALSE(otherHandle);
  EXPECT_TRUE(EventRuntime::Instance()->IsAlive());
}

TEST_F(FrameEvents, ListsRunEachFrameAfterUpdatesAndOnDestruction) {
  Named u{"update"}, l{"late"}, d{"dispose"};
  auto* runtime = EventRuntime::Instance();
  // Late is registered before update on purpose of the check: the expected order then comes from
  // the phase of the frame, not from the order of registration.
  runtime->AddLateUpdate(Action::Of<&Named::Tick>(&l));
  runtime->AddUpdate(Action::Of<&Named::Tick>(&u));
  runtime->AddDispose(Action::Of<&Named::Tick>(&d));
  engine::Player::Frame();
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"update", "late", "update", "late"}));

  // The destroyed object still gets its update and late update in this frame; dispose comes after
  // both.
  engine::Object::Destroy(runtime->gameObject());
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"update", "late", "dispose"}));
}

TEST_F(FrameEvents, TheSameTargetAndMethodIsRegisteredOnce) {
  Named a{"a"}, b{"b"};
  auto* runtime = EventRuntime::Instance();
  runtime->AddUpdate(Action::Of<&Named::Tick>(&a));
  runtime->AddUpdate(Action::Of<&Named::Tick>(&a));
  runtime->AddUpdate(Action::Of<&Named::Tick>(&b));
  runtime->AddUpdate(Action::Of<&Named::Fail>(&a));  // another method of the same target
  engine::Player::Frame();
  // Tick on a, Tick on b, then Fail on a, which writes "a" before it throws. The duplicate Tick
  // adds nothing; if it were kept the list would read a, a, b, a.
  EXPECT_EQ(Take(), (Lines{"a", "b", "a"}));

  runtime->RemoveUpdate(Action::Of<&Named::Tick>(&a));
  // Target and method together identify an entry, so each method of the same target has to be
  // removed by itself.
  runtime->RemoveUpdate(Action::Of<&Named::Fail>(&a));
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"b"}));
}

TEST_F(FrameEvents, AThrowingCallbackIsLoggedAndThePassGoesOn) {
  Named bad{"bad"}, good{"good"};
  auto* runtime = EventRuntime::Instance();
  runtime->AddUpdate(Action::Of<&Named::Fail>(&bad));
  runtime->AddUpdate(Action::Of<&Named::Tick>(&good));
  engine::Player::Frame();
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"bad", "good", "bad", "good"}));
  // A failing callback stays registered, so two frames log the same message twice.
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error),
            Lines(2, engine::MessageAndTrace(std::runtime_error("bad failed"))));
}

TEST_F(FrameEvents, RemovingItselfSkipsTheNextOneAndAddingRunsInTheSamePass) {
  auto* runtime = EventRuntime::Instance();
  Named second{"second"}, added{"added"};
  int passes = 0;
  // Declared before it is assigned so that the lambda can refer to its own Action and hand it to
  // RemoveUpdate.
  Action self;
  self = Action([&] {
    Journal().push_back("first");
    if (++passes == 1) {
      runtime->RemoveUpdate(self);
      runtime->AddUpdate(Action::Of<&Named::Tick>(&added));
    }
  });
  runtime->AddUpdate(self);
  runtime->AddUpdate(Action::Of<&Named::Tick>(&second));
  engine::Player::Frame();
  // "second" moved into the removed slot and is skipped; "added" was appended and runs.
  EXPECT_EQ(Take(), (Lines{"first", "added"}));
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"second", "added"}));
}

}  // namespace
