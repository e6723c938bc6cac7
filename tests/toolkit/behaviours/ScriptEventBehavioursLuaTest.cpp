/*
 * Drives script-facing components from both sides: C++ builds the objects and publishes them as
 * Lua globals, a script attaches behaviours and callbacks, and the player then runs frames or
 * toggles objects so that the engine fires the events. The outcome is read back by asserts in a
 * later Lua chunk or through C++ accessors. Script variables that must outlive one chunk, such as
 * `got`, `log` and `keyed`, are therefore left global instead of local. Order matters throughout,
 * since callbacks see only what happens after they are assigned.
 */
#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "tests/toolkit/behaviours/BehavioursFixture.h"
#include "toolkit/behaviours/ScriptEventBehaviours.h"

namespace behaviourtest {
namespace {

using engine::GameObject;

class ScriptEventBehaviours : public BehavioursTest {};

TEST_F(ScriptEventBehaviours, AnimationEventReachesTheScriptWithItsStringAndTheObject) {
  auto* hero = GameObject::Create("hero");
  auto* clip = engine::Object::New<engine::AnimationClip>("attack", 1.0f);
  // The two events differ in function name. The script must end up with exactly one entry, "hit",
  // so an entry for "OtherEvent" would fail the count as surely as a missing one.
  clip->events.push_back({0.25f, "AniEvent", "hit", 2.5f, 3});
  clip->events.push_back({0.5f, "OtherEvent", "miss", 0, 0});
  auto* controller = engine::Object::New<engine::RuntimeAnimatorController>("c");
  controller->animationClips.emplace_back(clip);
  hero->AddComponent<engine::Animator>()->runtimeAnimatorController = controller;
  state.SetGlobal("hero", hero);
  Run(R"(
    got = {}
    hero:AddComponent("AniEventBehaviour").callback = function(s, obj) got[#got + 1] = { s, obj } end
  )");
  engine::Player::RunFrames(8);
  Run(R"(
    assert(#got == 1, "events: " .. #got)
    assert(got[1][1] == "hit")
    assert(got[1][2] == hero)
  )");
  // An event without a callback does nothing.
  Run("hero:GetComponent(\"AniEventBehaviour\").callback = nil");
  // The result is 1 even though the callback was just cleared, so it does not count script
  // callbacks that ran.
  EXPECT_EQ(engine::AnimationEvents::Send(hero, clip->events.front()), 1);
}

TEST_F(ScriptEventBehaviours, TriggerContactsReachTheScriptAsObjectAndOtherCollider) {
  auto* zone = GameObject::Create("zone");
  auto* trigger = zone->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = {2, 2, 2};
  auto* walker = GameObject::Create("walker");
  // The box is 2 wide, so centred on the zone its faces lie 1 away along x. Starting at 5 is well
  // outside, and the later 0.5 and 0 are inside.
  walker->transform()->setPosition({5, 0, 0});
  auto* body = walker->AddComponent<engine::SphereCollider>();
  state.SetGlobal("zone", zone);
  // Published under the base type, so the script compares `other` with a Collider and not with a
  // SphereCollider.
  state.SetGlobal("body", static_cast<engine::Collider*>(body));
  Run(R"(
    log = {}
    zone:AddComponent("TriggerEnterBehaviour").callback = function(obj, other)
      assert(obj == zone and other == body)
      log[#log + 1] = "enter"
    end
    zone:AddComponent("TriggerExitBehaviour").callback = function(obj, other)
      assert(obj == zone and other == body)
      log[#log + 1] = "exit"
    end
  )");
  engine::Player::Frame();
  walker->transform()->setPosition({0.5f, 0, 0});
  // Three frames inside must still give a single "enter"; a callback on each frame of contact
  // would lengthen the log.
  engine::Player::RunFrames(3);
  walker->transform()->setPosition({5, 0, 0});
  engine::Player::RunFrames(2);
  // In again, then the other collider is disabled: that is an exit too.
  walker->transform()->setPosition({0, 0, 0});
  engine::Player::Frame();
  body->setEnabled(false);
  engine::Player::Frame();
  // Each entry is appended after the assert in its callback, so a wrong object or collider would
  // also show here as a missing entry.
  Run("assert(table.concat(log, ',') == 'enter,exit,enter,exit', table.concat(log, ','))");
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(ScriptEventBehaviours, EnabledCallbacksRunOnEachSwitchAndStaySet) {
  auto* go = GameObject::Create("go");
  state.SetGlobal("go", go);
  // The callbacks are set after AddComponent on an active object, so that first enabling is not
  // recorded. The four switches then give "-", "+", "-", "+", with each callback surviving the
  // switches between.
  Run(R"(
    seen = ""
    local e = go:AddComponent("EnabledBehaviour")
    e.onEnableCallback = function() seen = seen .. "+" end
    e.onDisableCallback = function() seen = seen .. "-" end
  )");
  go->SetActive(false);
  go->SetActive(true);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(Global<std::string>("seen"), "-+-+");
}

TEST_F(ScriptEventBehaviours, KeyedClipsKeepTheirKeysAndRecycleForgetsThem) {
  // Keys count up from 1, and adding a known clip returns its old key: a, b, c, b give 1, 2, 3, 2.
  // Key 4 was never given out, so playing it starts no motion. Recycle also restarts the
  // numbering, which is why c, formerly 3, comes back as 1.
  Run(R"(
    local go = engine.GameObject.Create("actor")
    keyed = go:AddComponent("KeyedClipBehaviour")
    local a, b, c = engine.AnimationClip.Create("idle"), engine.AnimationClip.Create("run"), engine.AnimationClip.Create("jump")
    keys = { keyed:AddClipToStates(a), keyed:AddClipToStates(b), keyed:AddClipToStates(c), keyed:AddClipToStates(b) }
    assert(keys[1] == 1 and keys[2] == 2 and keys[3] == 3 and keys[4] == 2)
    assert(keyed:HasClip(3) and not keyed:HasClip(4))
    keyed:PlayAnimation(4)
    assert(keyed.m_CurrentMotion == "")
    keyed:PlayAnimation(2)
    assert(keyed.m_CurrentMotion == "run" and keyed.m_PreMotion == "run")
    keyed:Recycle()
    assert(not keyed:HasClip(1))
    assert(keyed:AddClipToStates(c) == 1)
  )");
  auto* keyed = GameObject::Find("actor")->GetComponent<Game::KeyedClipBehaviour>();
  EXPECT_EQ(keyed->defaultStateName(), "Default");
  // Only the clip added after Recycle is left as a state.
  EXPECT_EQ(keyed->stateCount(), 1u);
  // Playing takes the animator's speed into the state and makes the clip the default.
  keyed->animator()->speed = 1.5f;
  // Key 1 now means "jump", not "idle", because the numbering restarted.
  keyed->PlayAnimation(1);
  ASSERT_NE(keyed->currentState(), nullptr);
  EXPECT_FLOAT_EQ(keyed->currentState()->speed, 1.5f);
  EXPECT_EQ(keyed->defaultStateName(), "jump");
}

TEST_F(ScriptEventBehaviours, EveryHeldReferenceIsReleasedWhenTheObjectsGo) {
  // Taken before any callback is set, so both later checks are relative to it.
  const int start = state.ReferenceCount();
  Run(R"(
    local go = engine.GameObject.Create("holder")
    go:AddComponent("AniEventBehaviour").callback = function() end
    local e = go:AddComponent("EnabledBehaviour")
    e.onEnableCallback = function() end
    e.onDisableCallback = function() end
    go:AddComponent("TriggerEnterBehaviour").callback = function() end
    go:AddComponent("TriggerExitBehaviour").callback = function() end
    go:AddComponent("LuaBehaviour").table = { hp = 3 }
    go:AddComponent("ParticleRecycleBehaviour").callback = function() end
    go:AddComponent("CurveBehaviour").LucFunc = function() end
    assert(go:GetComponent("LuaBehaviour").table.hp == 3)
    engine.Object.Destroy(go)
  )");
  // Eight references: one each for the animation event, trigger enter, trigger exit, table,
  // particle and curve, and two for the enabled behaviour. Destroy has already been called, yet
  // they are still held, since destruction completes in the next frame.
  EXPECT_EQ(state.ReferenceCount(), start + 8);
  engine::Player::Frame();
  EXPECT_EQ(state.ReferenceCount(), start);
}

TEST_F(ScriptEventBehaviours, ParamsCarryEditorArraysForScripts) {
  auto* go = GameObject::Create("params");
  auto* other = GameObject::Create("other");
  auto* p = go->AddComponent<Game::ParamsBehaviour>();
  p->stringParams = {"a", "b"};
  p->intParams = {4, 5};
  p->objParams = {other};
  // Published as a plain Behaviour, yet the script reads fields of ParamsBehaviour, so the lookup
  // has to go by the object's real type.
  state.SetGlobal("params", static_cast<engine::Behaviour*>(p));
  state.SetGlobal("other", other);
  // Lua indexes from 1: stringParams[2] is element 1 of the C++ vector, "b", and intParams[1] is
  // its element 0, 4.
  Run(R"(
    assert(params.stringParams[2] == "b")
    assert(params.intParams[1] == 4)
    assert(params.objParams[1] == other)
  )");
}

}  // namespace
}  // namespace behaviourtest
