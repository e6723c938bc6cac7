/*
 * Checks that a Lua script can add a clip to a BakedAnimator, play it and be called when it ends.
 * The animator and the clip asset are made in C++ and handed to the script as globals, and the
 * script leaves its findings in globals that the C++ side reads back.
 */
#include <gtest/gtest.h>

#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "resources/Resources_lua.h"
#include "resources/animation/BakedAnimator.h"
#include "tools/content/AnimationWriters.h"

using namespace morvane::Animation;

namespace {

TEST(BakedAnimatorLua, ScriptsPlayClipsAndHearTheirEnd) {
  engine::Player::Reset();
  auto* go = engine::GameObject::Create("npc");
  // Kept inactive so that AniState and BoneCount are set before the component wakes.
  go->SetActive(false);
  auto* a = go->AddComponent<BakedAnimator>();
  a->AniState = 2;
  a->BoneCount = 1;
  go->SetActive(true);
  engine::Player::Frame();
  auto* clip = engine::Object::New<engine::TextAsset>();
  clip->setName("wave");
  morvane::tools::BakedPartSpec p;
  p.frameCount = 3;
  p.bones.emplace_back();
  clip->setBytes(morvane::tools::WriteBakedClip(0, 3, {p}));

  engine::lua::LuaState state;
  morvane::Resources::OpenResources(state);
  state.SetGlobal("anim", a);
  state.SetGlobal("asset", clip);
  state.Run(R"(
    local c = anim:AddClip(asset)
    info = c.name .. ":" .. c.frameCount .. ":" .. tostring(c.ok) .. ":" .. tostring(c.loop)
    ended = 0
    anim:AddPlayCompelete(function(who) ended = ended + 1; last = who.aniName end)
    played = anim:Play("wave")
    missing = anim:ExistClip("run")
    anim.speed = 2
    bones = #anim.shifts
  )");
  EXPECT_EQ(state.Globals().Get<int>("bones"), 1);
  EXPECT_EQ(state.Globals().Get<std::string>("info"), "wave:3:true:false");
  EXPECT_TRUE(state.Globals().Get<bool>("played"));
  EXPECT_FALSE(state.Globals().Get<bool>("missing"));
  EXPECT_EQ(a->speed, 2.0f);
  // One second is far past the end of a 3-frame clip, so this single step fires the callback.
  a->controller->Update(1.0f);
  EXPECT_EQ(state.Globals().Get<int>("ended"), 1);
  // The callback gets the animator itself; its aniName reads "idle" here although the clip played
  // is "wave".
  EXPECT_EQ(state.Globals().Get<std::string>("last"), "idle");
  EXPECT_FALSE(a->playing);
  engine::Player::Reset();
}

}  // namespace
