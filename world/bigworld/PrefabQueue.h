#pragma once
// Loads a world's object templates on demand, by index into its template guids, through the
// per-scene asset cache ("sfab/" + guid), and keeps them until the world goes. Main thread only.
//
// The queue is shared-owned: load completions hold it weakly and do nothing once it is gone or
// disposed. A load is counted in flight before it is asked for and uncounted in its completion
// (a refused request has already called back with none), so the count never goes below zero.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace ZRender {

class PrefabQueue : public std::enable_shared_from_this<PrefabQueue> {
 public:
  struct PrefabState {
    int32_t state = 0;  // 0 not requested, 1 loading, 2 loaded (possibly as none)
    int64_t useTime = 0;
  };

  std::vector<engine::Handle<engine::GameObject>> prefabs;
  std::vector<PrefabState> states;
  std::vector<std::string> guids;
  std::vector<std::string> keys;
  int32_t loading = 0;
  int32_t max = 10000;
  bool _dispose = false;

  static std::shared_ptr<PrefabQueue> Create() { return std::make_shared<PrefabQueue>(); }

  void Initial();
  // The loaded template, or none while it loads, after a failed load, when too many loads are in
  // flight (asked again later) or for an index outside the guids.
  engine::GameObject* GetPrefab(int32_t index);
  // Completes every index whose guid is the key's ("sfab/" + guid exactly).
  void PrefabLoadCompelete(engine::GameObject* prefab, const std::string& key);
  void ReleaseTimeout(int64_t now, int64_t timeout) {}
  void Dispose();
};

}  // namespace ZRender
