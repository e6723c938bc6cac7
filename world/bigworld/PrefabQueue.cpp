/*
 * Hands out prefabs by index, starting a load on the first request and answering null until a
 * completion has stored the result. Initial sizes the per-index arrays from guids, so guids must
 * be filled first and GetPrefab finds nothing before it has run. GetPrefab and PrefabLoadCompelete
 * share the per-index state and the in-flight count.
 */
#include "world/bigworld/PrefabQueue.h"

#include "assets/loaders/SceneAssets.h"
#include "framework/core/CLog.h"
#include "framework/core/MacroDefinition.h"

namespace ZRender {

void PrefabQueue::Initial() {
  keys.assign(guids.size(), std::string());
  prefabs.assign(guids.size(), nullptr);
  states.assign(guids.size(), PrefabState{});
}

engine::GameObject* PrefabQueue::GetPrefab(int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= states.size() ||
      static_cast<std::size_t>(index) >= guids.size())
    return nullptr;
  PrefabState& s = states[static_cast<std::size_t>(index)];
  if (s.state == 1) return nullptr;
  if (s.state == 2) return prefabs[static_cast<std::size_t>(index)].get();
  if (loading >= max) return nullptr;
  // State and count change before the request because the completion may run inside it; set
  // afterwards, the 1 would overwrite a finished 2.
  s.state = 1;
  loading += 1;
  std::weak_ptr<PrefabQueue> weak = weak_from_this();
  SceneAssets::LoadPrefabWithKey("sfab/" + guids[static_cast<std::size_t>(index)],
                                 [weak](engine::GameObject* prefab, const std::string& key) {
                                   if (auto self = weak.lock()) self->PrefabLoadCompelete(prefab, key);
                                 });
  return nullptr;
}

void PrefabQueue::PrefabLoadCompelete(engine::GameObject* prefab, const std::string& key) {
  if (_dispose) return;
  if (loading > 0) loading -= 1;
  bool matched = false;
  // The loop goes on after a match, so duplicate guids all receive the prefab. A null prefab also
  // ends in state 2, so a failed load is not requested again.
  for (std::size_t i = 0; i < guids.size() && i < states.size(); ++i) {
    if (key.size() != guids[i].size() + 5 || key.compare(0, 5, "sfab/") != 0 ||
        key.compare(5, std::string::npos, guids[i]) != 0)
      continue;
    prefabs[i] = prefab;
    states[i].state = 2;
    keys[i] = key;
    matched = true;
  }
  if (!matched) CLog::LogError("未能匹配guid:" + key);
}

void PrefabQueue::Dispose() {
  if (!MacroDefinition::IsEditor) {
    for (std::size_t i = 0; i < keys.size() && i < states.size(); ++i) {
      if (states[i].state != 2) continue;
      keys[i].clear();
      states[i].state = 0;
    }
  }
  _dispose = true;
}

}  // namespace ZRender
