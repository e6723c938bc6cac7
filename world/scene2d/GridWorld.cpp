/*
 * Turns culling results into scene objects. Initial takes the asset's tables and sizes one record
 * per placed instance and, in two arrays, one visibility byte per box. A frame calls Cull, which
 * has QTCull fill one array, then Update, which walks that array and passes the marked indices to
 * GetInstance. GetInstance asks the prefab queue for the template and returns 0 until it has one,
 * so an instance is tried again in later frames while it stays visible.
 */
#include "world/scene2d/GridWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "world/FrustumCut.h"

namespace ZRender::Scene2D {

GridWorld::GridWorld(WorldData2D* data, std::vector<engine::Handle<engine::Transform>> parents)
    : worldData(data), Parents(std::move(parents)) {}

void GridWorld::Initial() {
  WorldData2D* data = worldData.get();
  prefabQueue = PrefabQueue::Create();
  if (data) prefabQueue->guids = data->PrefabGuids;
  prefabQueue->Initial();
  count_ = data ? data->InstanceCount() : 0;
  fabInstances = data ? data->InsData : nullptr;
  if (fabInstances) GameBuffer.assign(fabInstances->size(), GameobjectInstance{});
  const std::size_t boxes = data && data->InsAABB ? data->InsAABB->size() : 0;
  states1.assign(boxes, 0);
  states2.assign(boxes, 0);
  qt.cullingPlanes = {};
  qt.cullingPlanes2 = {};
  qt.tree = data ? data->qtree : nullptr;
  qt.InsAABB = data ? data->InsAABB : nullptr;
  gBuffer = true;
}

void GridWorld::Cull() {
  std::vector<uint8_t>* states = nullptr;
  // The arrays take turns: subFrame starts at 1, so the first call fills states2 and sets 2, and
  // the second fills states1 and sets 1. Update finds the array just filled through mainFrame.
  if (subFrame == 1) {
    states = &states2;
    subFrame = 2;
  } else {
    states = &states1;
    subFrame = 1;
  }
  qt.states = states;
  FrustumCut::GetViewPlane(FrustumCut::sourcePlanes.get(), qt.cullingPlanes, 0.3f, 1000.0f);
  for (std::size_t i = 0; i < 6; ++i) {
    const engine::Vector4& p = qt.cullingPlanes[i];
    // With absolute normals the culler gets a box's reach along a plane from one dot product with
    // the extents.
    qt.cullingPlanes2[i] = {std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)};
  }
  std::fill(states->begin(), states->end(), uint8_t{0});
  qt.camPos = FrustumCut::cameraPos;
  qt.frame = subFrame;
  // Without a camera seen yet there are no planes: nothing is in view.
  if (FrustumCut::sourcePlanes) qt.Execute();
  mainFrame = subFrame;
}

void GridWorld::Update() {
  const int64_t now = static_cast<int64_t>(std::llround(engine::Time::GetClock().NowSeconds() * engine::Time::TicksPerSecond));
  upTime = now;
  const std::vector<uint8_t>& visible = mainFrame == 2 ? states2 : states1;
  // The instance count and the box count can differ; the walk stops at the smaller, so both
  // indexes stay in range.
  const std::size_t walk = std::min(count_, visible.size());
  for (std::size_t i = 0; i < walk; ++i) {
    if (visible[i] == 0) continue;
    const uint16_t prefab = (*fabInstances)[i].prefabID;
    // Stamped for instances that already exist too, and before ReleaseTimeout below, which is
    // given the same time.
    if (prefab < prefabQueue->states.size()) prefabQueue->states[prefab].useTime = now;
    GetInstance(static_cast<int32_t>(i), nullptr);
  }
  prefabQueue->ReleaseTimeout(now, 0);
}

int32_t GridWorld::GetInstance(int32_t objID, engine::Transform** trans) {
  if (trans) *trans = nullptr;
  if (objID < 0 || static_cast<std::size_t>(objID) >= count_) return 0;
  GameobjectInstance& record = GameBuffer[static_cast<std::size_t>(objID)];
  // The record's state decides, so an instance already created is answered from its record and not
  // built twice.
  if (!gBuffer || record.state != 0) {
    if (trans) *trans = record.trans.get();
    return record.state;
  }
  const PrefabInstance& ins = (*fabInstances)[static_cast<std::size_t>(objID)];
  if (ins.prefabID >= prefabQueue->guids.size()) {
    if (!badTemplateLogged_) {
      badTemplateLogged_ = true;
      engine::Log::Error("grid scene instance " + std::to_string(objID) + " names template " +
                         std::to_string(ins.prefabID) + " of " + std::to_string(prefabQueue->guids.size()) +
                         "; such instances are not created");
    }
    // The state stays 0, so the instance gets here again in each frame that sees it; the flag
    // keeps the log to one message.
    return 0;
  }
  engine::GameObject* prefab = prefabQueue->GetPrefab(ins.prefabID);
  if (!prefab) return 0;  // loading: tried again while visible
  engine::GameObject* go = engine::Instantiate(prefab);
  if (!go) return 0;
  engine::Transform* t = go->transform();
  // A parent index past the list leaves the object without a parent from here and its layer
  // unchanged.
  engine::Transform* parent = ins.parentID < Parents.size() ? Parents[ins.parentID].get() : nullptr;
  if (parent) {
    t->SetParent(parent, true);
    go->setLayer(parent->gameObject()->layer());
  }
  // Written after SetParent, so the record's placement is the last one set.
  t->setPosition(ins.trans.pos);
  t->setRotation(ins.trans.rotate);
  t->setLocalScale(ins.trans.scale);
  record.state = 1;
  record.game = go;
  record.trans = t;
  if (trans) *trans = t;
  return 1;
}

void GridWorld::Dispose() {
  if (prefabQueue) prefabQueue->Dispose();
}

}  // namespace ZRender::Scene2D
