/*
 * Steps an engine's player loop one frame at a time and checks callback order, deferred
 * destruction, activation, scene loading, coroutines, time scaling and transforms. Tests build
 * objects, call Player::Frame, then compare what happened with an expected list. Spy behaviours
 * record each callback in the shared calls vector, so the order of its entries is the evidence.
 * The PlayerLoop fixture resets the player and that vector before each test and fixes the frame
 * step, which makes the timing results independent of the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Shared by all Spy instances, so entries from different objects interleave in true call order.
// Tests clear it midway to compare just the callbacks of the next step.
std::vector<std::string> calls;

class Spy : public Behaviour {
 public:
  explicit Spy(std::string tag = "spy", bool throwInUpdate = false) : tag_(std::move(tag)), throw_(throwInUpdate) {}
  void Awake() override { calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { calls.push_back(tag_ + ".Start"); }
  void Update() override {
    calls.push_back(tag_ + ".Update");
    // Thrown after the entry is recorded, so a failing Update still shows up in calls. The tag
    // leads the message, which lets a test find it in the log.
    if (throw_) throw std::runtime_error(tag_ + " update failed");
  }
  void LateUpdate() override { calls.push_back(tag_ + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(tag_ + ".OnDestroy"); }
  void OnApplicationQuit() override { calls.push_back(tag_ + ".OnApplicationQuit"); }

 private:
  std::string tag_;
  bool throw_;
};

class PlayerLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Log::Reset();
    calls.clear();
    // Each frame advances time by 0.1 s, and the routine and time scale tests compute their
    // expectations from this value.
    Time::SetFixedFrameStep(0.1);
  }
  void TearDown() override {
    Player::Reset();
    Time::SetFixedFrameStep(0);
  }
};

TEST_F(PlayerLoop, CallbacksRunInEngineOrderAndDestroyIsDeferred) {
  auto* go = GameObject::Create("a");
  auto* spy = go->AddComponent<Spy>("a");
  // Awake and OnEnable have already run inside AddComponent, while Start waits for the first
  // frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  Player::Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));

  calls.clear();
  Handle<Spy> handle(spy);
  Object::Destroy(go);
  EXPECT_TRUE(handle) << "destruction waits for the end of the frame";
  Player::Frame();
  // The object marked for destruction still gets a full Update and LateUpdate in this frame before
  // it is disabled and destroyed. Start is absent because it ran in the previous frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(handle);
  EXPECT_TRUE(handle.IsGone());
}

class Spawner : public Behaviour {
 public:
  void Update() override {
    // The null check limits this to one Spy, although Update runs every frame.
    if (!spawned) spawned = gameObject()->AddComponent<Spy>("late");
  }
  Spy* spawned = nullptr;
};

TEST_F(PlayerLoop, BehaviourAddedDuringUpdateStartsNextFrame) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Spawner>();
  Player::Frame();
  // The new behaviour wakes at once, in the middle of the frame, but gets no LateUpdate in that
  // frame because it has not started yet.
  EXPECT_EQ(calls, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
  calls.clear();
  Player::Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(PlayerLoop, ThrowingCallbackIsLoggedAndOthersStillRun) {
  GameObject::Create("bad")->AddComponent<Spy>("bad", true);
  GameObject::Create("good")->AddComponent<Spy>("good");
  Player::Frame();
  Player::Frame();
  // One throw per frame over two frames gives two log entries. The throwing behaviour stays
  // enabled, so its LateUpdate also runs twice.
  EXPECT_EQ(Log::Count(LogType::Exception), 2u);
  EXPECT_TRUE(Log::Contains("bad update failed"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "good.Update"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "bad.LateUpdate"), 2);
}

TEST_F(PlayerLoop, DeactivationDisablesTheSubtree) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Spy>("c");
  // Uses up Start here, so the lists below show just what deactivation and reactivation cause.
  Player::Frame();
  calls.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  Player::Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable"}));
  calls.clear();
  parent->SetActive(true);
  Player::Frame();
  // Reactivation repeats OnEnable but neither Awake nor Start, which run once per behaviour.
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnEnable", "c.Update", "c.LateUpdate"}));
}

TEST_F(PlayerLoop, AwakeWaitsForActivation) {
  auto* go = GameObject::Create("off");
  go->SetActive(false);
  go->AddComponent<Spy>("off");
  Player::Frame();
  EXPECT_TRUE(calls.empty());
  go->SetActive(true);
  // No frame is needed: SetActive itself delivers the delayed Awake and then OnEnable.
  EXPECT_EQ(calls, (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
}

TEST_F(PlayerLoop, DestroyingParentDestroysChildren) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Spy>("c");
  Handle<GameObject> childHandle(child);
  Object::Destroy(parent);
  Player::Frame();
  EXPECT_FALSE(childHandle);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "c.OnDestroy"), calls.end());
}

TEST_F(PlayerLoop, PostedCompletionsRunOnALaterFrame) {
  int ran = 0;
  Player::Post([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  Player::Frame();
  EXPECT_EQ(ran, 1);

  class Poster : public Behaviour {
   public:
    int* ran;
    void Update() override {
      // Copies the pointer into the closure instead of capturing this, so the completion does not
      // depend on the Poster still existing.
      if (!posted) Player::Post([r = ran] { ++*r; });
      posted = true;
    }
    bool posted = false;
  };
  ran = 0;
  auto* p = GameObject::Create("p")->AddComponent<Poster>();
  // Must be set before the next frame, since Update reads this pointer and it has no initial
  // value.
  p->ran = &ran;
  Player::Frame();
  EXPECT_EQ(ran, 0) << "a completion posted during a frame waits for the next one";
  Player::Frame();
  EXPECT_EQ(ran, 1);
}

TEST_F(PlayerLoop, SceneLoadKeepsOnlyObjectsMarkedToSurvive) {
  std::vector<std::string> changes;
  SceneManager::AddActiveSceneChanged(
      [&](const Scene& a, const Scene& b) { changes.push_back(a.name + "->" + b.name); });
  SceneManager::RegisterBuilder("second", [](const Scene&) { GameObject::Create("fromBuilder"); });
  SceneManager::CreateScene("first");
  // Handles are used because they can be tested after their object is destroyed, which a raw
  // pointer cannot.
  Handle<GameObject> kept(GameObject::Create("kept"));
  Handle<GameObject> dropped(GameObject::Create("dropped"));
  GameObject::DontDestroyOnLoad(kept.get());
  SceneManager::LoadScene("second");
  Player::Frame();
  EXPECT_TRUE(kept);
  EXPECT_FALSE(dropped);
  EXPECT_NE(GameObject::Find("fromBuilder"), nullptr);
  // Asserted rather than expected, because the next line indexes element 1. CreateScene accounts
  // for the first change and LoadScene for the second.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1], "first->second");
}

TEST_F(PlayerLoop, QuitCallsOnApplicationQuitThenTearsDown) {
  GameObject::Create("q")->AddComponent<Spy>("q");
  Player::Frame();
  calls.clear();
  Player::Quit();
  // Quit does all of this before returning, with no further frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"q.OnApplicationQuit", "q.OnDisable", "q.OnDestroy"}));
}

class RoutineHost : public Behaviour {};

// The coroutine keeps references to both arguments across suspensions, so the caller's log and
// flag must outlive it. It runs up to the first co_await as soon as it is started.
Routine Steps(std::vector<std::string>& log, bool& flag) {
  log.push_back("begin");
  co_await NextFrame{};
  log.push_back("frame");
  co_await WaitSeconds{0.25f};
  log.push_back("seconds");
  co_await WaitUntil{[&flag] { return flag; }};
  log.push_back("until");
}

TEST_F(PlayerLoop, RoutinesResumeWhenTheirWaitIsOver) {
  std::vector<std::string> log;
  bool flag = false;
  auto* host = GameObject::Create("host")->AddComponent<RoutineHost>();
  host->StartRoutine(Steps(log, flag));
  EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
  Player::Frame();  // t = 0.1
  EXPECT_EQ(log.back(), "frame");
  Player::Frame();  // 0.2
  Player::Frame();  // 0.3
  EXPECT_EQ(log.back(), "frame");
  Player::Frame();  // 0.4 >= 0.1 + 0.25
  EXPECT_EQ(log.back(), "seconds");
  // Time alone does not release WaitUntil; the flag is checked again on later frames and its
  // change is seen on the next one.
  Player::RunFrames(3);
  EXPECT_EQ(log.back(), "seconds");
  flag = true;
  Player::Frame();
  EXPECT_EQ(log.back(), "until");
}

TEST_F(PlayerLoop, RoutineEndsWithItsOwner) {
  std::vector<std::string> log;
  bool flag = false;
  auto* go = GameObject::Create("host");
  go->AddComponent<RoutineHost>()->StartRoutine(Steps(log, flag));
  Object::Destroy(go);
  Player::RunFrames(10);
  // Destruction happens at the end of the first frame, so NextFrame still resumes once. The 0.25 s
  // wait would have ended well within ten frames, yet "seconds" never appears.
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "frame"}));
}

TEST_F(PlayerLoop, TimeScaleZeroStopsScaledTimeOnly) {
  Time::setTimeScale(0);
  Player::Frame();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_EQ(Time::frameCount(), 1);
}

TEST_F(PlayerLoop, TransformLookupAndCycleRefusal) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto* c = GameObject::Create("c");
  b->transform()->SetParent(a->transform());
  c->transform()->SetParent(b->transform());
  EXPECT_EQ(a->transform()->Find("b/c"), c->transform());
  EXPECT_EQ(a->transform()->Find("b/x"), nullptr);
  EXPECT_EQ(a->transform()->GetChild(0), b->transform());
  EXPECT_EQ(a->transform()->GetChild(1), nullptr);
  // Parenting a under its own descendant c would form a loop. The call returns false and the
  // checks below confirm that the hierarchy is unchanged.
  EXPECT_FALSE(a->transform()->SetParent(c->transform()));
  EXPECT_EQ(GameObject::Find("a/b/c"), c);
  EXPECT_EQ(c->transform()->root(), a->transform());
}

}  // namespace

namespace {

TEST_F(PlayerLoop, WorldPoseComposesThroughParents) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child");
  parent->transform()->setLocalPosition({10, 0, 0});
  parent->transform()->setLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->transform()->setLocalScale({2, 2, 2});
  // Passing false keeps the child's local values instead of its world pose. Otherwise its local
  // scale would become 0.5 to offset the parent's 2, and the results below would differ.
  child->transform()->SetParent(parent->transform(), false);
  child->transform()->setLocalPosition({0, 0, 1});
  // Forward (+z) of a parent turned 90 degrees about y points along +x; scale 2 doubles it.
  EXPECT_EQ(child->transform()->position(), Vector3(12, 0, 0));
  EXPECT_EQ(child->transform()->forward(), Vector3(1, 0, 0));
  // Undoes each step: (12,0,0) less the parent's position is (2,0,0), turned back it is (0,0,2),
  // halved it is (0,0,1), and less the child's own offset it is the origin.
  EXPECT_EQ(child->transform()->InverseTransformPoint(Vector3(12, 0, 0)), Vector3(0, 0, 0));

  child->transform()->SetParent(nullptr);  // keeps the world pose
  EXPECT_EQ(child->transform()->localPosition(), Vector3(12, 0, 0));
  // With no parent left, the inherited scale of 2 has to be held in the child's local scale.
  EXPECT_EQ(child->transform()->localScale(), Vector3(2, 2, 2));
  child->transform()->SetParent(parent->transform());
  EXPECT_EQ(child->transform()->localPosition(), Vector3(0, 0, 1));
}

}  // namespace
