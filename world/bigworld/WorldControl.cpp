/*
 * Drives a big world from the request for its scene data to its disposal. Load asks for the data,
 * LoadCallBack stores it, and repeated PreLoading calls then build the world step by step, with
 * loadState recording how far it got. Every path through PreLoading ends at LightDone, whether or
 * not a world exists, so the other methods test `world` before using it. Exceptions from building
 * and disposing are logged here and do not reach the caller.
 */
#include "world/bigworld/WorldControl.h"

#include <exception>
#include <stdexcept>

#include "assets/loaders/SceneAssets.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "framework/core/CLog.h"
#include "framework/core/MacroDefinition.h"
#include "world/FrustumCut.h"
#include "world/bigworld/ComplexData.h"
#include "world/bigworld/QuadTreeScene.h"
#include "world/bigworld/QuadTreeSceneData.h"
#include "world/bigworld/QuadTreeWorldData.h"
#include "world/bigworld/T2dArrayData.h"
#include "world/terrain/QTreeTerrainControl.h"

namespace ZRender::BigWorld {

namespace {
void LogFailure(const std::exception& e) { CLog::LogError(engine::MessageAndTrace(e)); }
}  // namespace

WorldControl::WorldControl() = default;
WorldControl::~WorldControl() = default;

void WorldControl::Load() {
  RegisterBigWorldTypes();  // the data bundle's records need them
  loadState = LoadState::LoadSceneData;
  if (engine::Screen::height() > 0)
    Aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  // The callback holds only a weak reference, so a pending load does not keep this control alive.
  // With SceneKey "a" the asset asked for is "scenedata/a_sd".
  std::weak_ptr<WorldControl*> weak = self_;
  SceneAssets::LoadAssetWithKey<QuadTreeSceneData>(
      "scenedata/" + SceneKey + "_sd", [weak](QuadTreeSceneData* data, const std::string& key) {
        if (auto alive = weak.lock()) {
          (*alive)->LoadCallBack(data, key);
        } else if (data) {
          engine::Resources::UnloadAsset(data);  // nobody is left to release it
        }
      });
}

void WorldControl::LoadCallBack(QuadTreeSceneData* data, const std::string&) {
  if (_dispose) {
    // Disposed while the data was on its way: it is not kept.
    if (data) engine::Resources::UnloadAsset(data);
    return;
  }
  // Set before the data is checked. With empty data qtData stays unset, so the next PreLoading
  // runs Initial, which fails with "no scene data" and moves on to LightDone; loading does not
  // hang.
  loadState = LoadState::SceneDataDone;
  QuadTreeWorldData* worldData = data ? data->worldData.get() : nullptr;
  engine::TextAsset* text = worldData ? worldData->Data.get() : nullptr;
  if (!text) {
    CLog::LogError("场景数据为空!!!");
    if (data) engine::Resources::UnloadAsset(data);
    return;
  }
  // From here the control owns the data and Dispose unloads it; the earlier exits unload it
  // themselves.
  qtData = data;
  worldData->mainData = text->bytes();
}

// A successful build takes two calls. The first goes from SceneDataDone through Initial to
// WorldInitial and, in the same call, on to WorldInitialDone; the second reaches LightDone. After
// a failed Initial the state is already LightDone and neither branch below runs.
void WorldControl::PreLoading() {
  if (loadState == LoadState::SceneDataDone) {
    loadState = LoadState::DataInitial;
    Initial();
  }
  if (loadState == LoadState::WorldInitialDone) {
    loadState = LoadState::LightDone;
  } else if (loadState == LoadState::WorldInitial) {
    if (world) world->MainInitial();
    loadState = LoadState::WorldInitialDone;
    FrustumCut::SameFrustum = false;
  }
}

void WorldControl::Initial() {
  try {
    QuadTreeSceneData* data = qtData.get();
    QuadTreeWorldData* worldData = data ? data->worldData.get() : nullptr;
    if (!worldData) throw std::runtime_error("big world '" + SceneKey + "': no scene data");
    // Assigned to the member before the steps that can throw, so the handler can find and dispose
    // a half-built world.
    world = std::make_shared<QuadTreeWorld>();
    worldData->Initial();
    // A table blob that cannot be read fails the build like any other error: no world is kept.
    if (!worldData->readOk) throw std::runtime_error("big world '" + SceneKey + "': its table blob cannot be read");
    // Building data is optional, but it has to be attached before world->Initial runs.
    if (ComplexData* building = data->complexData.get()) {
      building->Initial();
      world->buildingData = building;
    }
    world->Initial(worldData);
    loadState = LoadState::WorldInitial;
  } catch (const std::exception& e) {
    LogFailure(e);
    // A half-built world is neither drawn nor updated.
    if (world) {
      // Disposal has its own try, so a second exception cannot skip the reset and the state change
      // below.
      try {
        world->Dispose();
      } catch (const std::exception& e2) {
        LogFailure(e2);
      }
      world.reset();
    }
    loadState = LoadState::LightDone;
  }
}

// Has an effect only once Initial has built the world; parents passed earlier are not remembered.
void WorldControl::SetParent(const std::vector<engine::Handle<engine::Transform>>& parents, engine::Transform* root) {
  if (!world) return;
  world->Parents = parents;
  world->SetRoot(root);
}

void WorldControl::ApplyLight() {
  if (T2dArrayData* lights = arrayData.get()) lights->Load(SceneKey);
}

void WorldControl::LateUpdate() {
  // Passes on only changes of EnableDraw, so the world is not enabled again on every update.
  // `active` follows the flag even while there is no world.
  if (active == QuadTreeScene::EnableDraw) return;
  active = QuadTreeScene::EnableDraw;
  if (!world) return;
  if (active)
    world->OnEnable();
  else
    world->OnDisable();
}

void WorldControl::OnEnable() {
  active = true;
  if (world) world->OnEnable();
}

void WorldControl::OnDisable() {
  active = false;
  if (world) world->OnDisable();
}

void WorldControl::Draw() {
  if (!world) return;
  // Both switches must be on for the Draw path; if either is off, MainUpdate does the work
  // instead.
  if (MacroDefinition::AllowMultiThread && MacroDefinition::AllowCullThread) {
    world->Draw();
    if (terrain) terrain->Draw();
  } else {
    world->MainUpdate();
  }
}

void WorldControl::ImmediateDraw() {
  if (!world) return;
  world->ImmediateDraw();
  if (terrain) terrain->ImmediateDraw();
}

void WorldControl::Dispose() {
  // Set first, so that scene data still on its way is unloaded by LoadCallBack when it arrives.
  _dispose = true;
  if (QuadTreeSceneData* data = qtData.get()) {
    // World and terrain are disposed before the data is unloaded, while what they refer to still
    // exists. Each has its own try, so a failure in one skips neither the other nor the unload.
    if (world) {
      try {
        world->Dispose();
      } catch (const std::exception& e) {
        LogFailure(e);
      }
    }
    if (terrain) {
      try {
        terrain->Dispose();
      } catch (const std::exception& e) {
        LogFailure(e);
      }
    }
    engine::Resources::UnloadAsset(data);
    // Cleared, as arrayData is below, so a second Dispose does not unload the same asset twice.
    qtData = {};
  }
  world.reset();
  if (T2dArrayData* lights = arrayData.get()) {
    lights->Dispose();
    engine::Resources::UnloadAsset(lights);
    arrayData = {};
  }
}

std::shared_ptr<WorldControl> WorldAssetManager::GetWorld(const std::string& key, const engine::Vector3& position,
                                                          const engine::Vector3& forward) {
  // A prepared world is handed out once and Next is emptied. It is returned even when its key
  // differs, with only an error logged, and `position` and `forward` are not applied to it.
  if (Next) {
    std::shared_ptr<WorldControl> next = std::move(Next);
    Next.reset();
    if (next->SceneKey != key) CLog::LogError("错误的场景名:Src->" + next->SceneKey + " Des->" + key);
    return next;
  }
  auto control = std::make_shared<WorldControl>();
  control->camPos = position;
  control->camDir = forward;
  control->SceneKey = key;
  // Comes after the fields are set, because Load builds the asset path from SceneKey.
  control->Load();
  return control;
}

}  // namespace ZRender::BigWorld
