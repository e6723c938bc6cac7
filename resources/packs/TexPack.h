#pragma once
// The process-wide cache of single-texture bundles ("texs/" + guid), keyed by guid. A slot is
// done while its texture is alive; the purge destroys the textures of slots not requested
// recently. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "framework/core/MissionTask.h"
#include "framework/strings/ShortGuid.h"

namespace ZFramework::Data {

template <class Cache>
struct GuidSlots;

class TexPack {
 public:
  struct TexCache {
    engine::Handle<engine::Texture2D> Tex;
    int32_t cid = 0;
    int32_t state = 0;  // 0 idle, 1 loading, 2 answered
    bool IsDone() const { return state == 2 && Tex; }
  };

  static void Initial(int32_t buff);
  // callback(id, slot): inside the call when the slot is done, else from the wait-until table.
  static void LoadTexAsyncM(const morvane::Framework::ShortGuid& guid, morvane::Utils::MissionTask::Callback callback,
                            int32_t id);
  // Null for a slot outside the table.
  static engine::Texture2D* GetTex(int32_t insID);
  static void Clear(int32_t bc);

  static std::unordered_map<morvane::Framework::ShortGuid, int32_t>& pairs();
  static std::vector<TexCache>& caches();
  static int32_t top();

  static void ResetForTests();

 private:
  static std::shared_ptr<GuidSlots<TexCache>>& table();
};

}  // namespace ZFramework::Data
