#pragma once
// The slot table behind the guid-keyed pack caches: every guid ever asked for keeps one slot for
// the life of the process, handed out in request order. A full table doubles (the slot records
// are values; what they own lives apart from the table, so growing moves nothing a caller holds).
// A request stamps its slot with the current cache generation, answers at once when the slot is
// done, else starts one bundle load per slot and waits for the bundle's answer in the wait-until
// table. Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/bundles/ABManager.h"
#include "engine/content/AssetBundle.h"
#include "framework/core/MissionTask.h"
#include "framework/strings/ShortGuid.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/PackWait.h"

namespace ZFramework::Data {

using PackCallback = morvane::Utils::MissionTask::Callback;

// Cache is a value record with `cid`, `state` and IsDone().
template <class Cache>
struct GuidSlots {
  std::unordered_map<morvane::Framework::ShortGuid, int32_t> pairs;
  std::vector<Cache> caches;
  int32_t top = 0;

  void Initial(int32_t buff) {
    caches.assign(static_cast<std::size_t>(std::max(buff, 0)), Cache{});
    pairs.clear();
    top = 0;
  }

  // The guid's slot; a new guid takes `top`, growing a full table.
  int32_t SlotOf(const morvane::Framework::ShortGuid& guid) {
    auto it = pairs.find(guid);
    if (it != pairs.end()) return it->second;
    if (static_cast<std::size_t>(top) >= caches.size()) caches.resize(std::max<std::size_t>(1, caches.size() * 2));
    const int32_t slot = top++;
    pairs.emplace(guid, slot);
    return slot;
  }

  bool Has(int32_t slot) const { return slot >= 0 && static_cast<std::size_t>(slot) < caches.size(); }
};

// The request: `fill` stores what a delivered bundle holds into the slot.
template <class Cache>
void RequestSlot(const std::shared_ptr<GuidSlots<Cache>>& table, const morvane::Framework::ShortGuid& guid,
                 PackCallback callback, int32_t id, std::string_view prefix,
                 std::function<void(Cache&, engine::AssetBundle&)> fill) {
  const int32_t slot = table->SlotOf(guid);
  Cache& cache = table->caches[static_cast<std::size_t>(slot)];
  cache.cid = PackManager::CacheID;
  if (cache.IsDone()) {
    if (callback) callback(id, slot);
    return;
  }
  if (cache.state != 1) {
    cache.state = 1;
    const std::string key = PackManager::BundleKey(prefix, guid);
    const std::size_t prefixLength = prefix.size();
    std::weak_ptr<GuidSlots<Cache>> weak = table;
    ABManager::LoadSingleAsyncWithKey(
        key,
        [weak, prefixLength, fill = std::move(fill)](engine::AssetBundle* bundle, const std::string& answered) {
          auto slots = weak.lock();
          if (!slots || answered.size() < prefixLength + 32) return;
          const morvane::Framework::ShortGuid g(answered, static_cast<int32_t>(prefixLength));
          auto it = slots->pairs.find(g);
          if (it == slots->pairs.end()) return;
          Cache& c = slots->caches[static_cast<std::size_t>(it->second)];
          if (bundle) fill(c, *bundle);
          c.state = 2;
        },
        true);
  }
  std::weak_ptr<GuidSlots<Cache>> weak = table;
  WaitOrDrop(
      [weak](int32_t aid) {
        auto slots = weak.lock();
        return slots && slots->Has(aid) && slots->caches[static_cast<std::size_t>(aid)].state == 2;
      },
      slot, std::move(callback), id);
}

// The purge: every slot last requested more than `bc` generations ago goes idle and `drop`
// destroys what it holds. The guid map and `top` stay.
template <class Cache>
void PurgeSlots(GuidSlots<Cache>& table, int32_t bc, const std::function<void(Cache&)>& drop) {
  const int32_t current = PackManager::CacheID;
  for (Cache& c : table.caches) {
    if (static_cast<int64_t>(c.cid) + bc < current) {
      c.state = 0;
      drop(c);
    }
  }
}

}  // namespace ZFramework::Data
