#pragma once
// The growable per-render instance buffers of a big world. The cull appends each visible
// instance's matrix to the bucket of its lighting kind; the draw records one instanced draw per
// non-empty bucket. Buckets grow in steps of 64 entries, never shrink, and are reused from frame
// to frame (only the counts are reset), so a warm cull allocates nothing.
#include <cstdint>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "world/bigworld/QuadTreeWorldData.h"

namespace ZRender {

struct InsBuffer {
  static constexpr int32_t kStep = 64;
  bool init = false;
  int32_t count = 0;
  int32_t max = 0;
  std::vector<engine::Matrix4x4> renders;
  std::vector<engine::Vector4> indexs;

  void ExpansionBuffer() {
    max += kStep;
    renders.resize(static_cast<std::size_t>(max));
    indexs.resize(static_cast<std::size_t>(max));
  }
};

struct InsBuffer2 {
  bool init = false;
  int32_t count = 0;
  int32_t max = 0;
  std::vector<engine::Matrix4x4> renders;
  std::vector<engine::Vector4> lightST;
  std::vector<engine::Vector4> indexs;

  void ExpansionBuffer() {
    max += InsBuffer::kStep;
    renders.resize(static_cast<std::size_t>(max));
    lightST.resize(static_cast<std::size_t>(max));
    indexs.resize(static_cast<std::size_t>(max));
  }
};

struct RenderCBuffer {
  InsBuffer normal;
  InsBuffer2 lightmap;
  InsBuffer lightprob;

  void ResetCounts() {
    normal.count = 0;
    lightmap.count = 0;
    lightprob.count = 0;
  }
};

struct InstanceRenderBuffer {
  int32_t maxCount = 16;
  InstanceRender render;
  int32_t sCount = 0;
  std::vector<engine::Matrix4x4> shadows;
  int32_t sCount2 = 0;
  std::vector<engine::Matrix4x4> shadows2;
  RenderCBuffer front;
  RenderCBuffer flip;

  void ResetCounts() {
    sCount = 0;
    sCount2 = 0;
    front.ResetCounts();
    flip.ResetCounts();
  }
};

// Appends one instance to a bucket set: by the group's light record (state bit 1) into the
// light-mapped, probe-lit or plain bucket; a light record number beyond the records adds
// nothing. Non-grass renders (state bit 8) write the material index into the index vector's w.
inline void AddInsMatrix(RenderCBuffer& set, const engine::Matrix4x4& matrix, uint8_t state, int32_t lightNumber,
                         int32_t matid, const std::vector<LightInfoEx>& lights) {
  auto place = [&](auto& bucket) -> int32_t {
    if (!bucket.init) {
      bucket.ExpansionBuffer();
      bucket.init = true;
    }
    if (bucket.count >= bucket.max) bucket.ExpansionBuffer();
    const int32_t i = bucket.count;
    if (state & 8) bucket.indexs[static_cast<std::size_t>(i)].w = static_cast<float>(matid);
    bucket.renders[static_cast<std::size_t>(i)] = matrix;
    bucket.count = i + 1;
    return i;
  };
  if (state & 1) {
    if (lightNumber < 0 || static_cast<std::size_t>(lightNumber) >= lights.size()) return;
    const LightInfoEx& r = lights[static_cast<std::size_t>(lightNumber)];
    if (r.lightMod == 2) {
      place(set.lightprob);
    } else if (r.lightMod == 1) {
      const auto i = static_cast<std::size_t>(place(set.lightmap));
      set.lightmap.lightST[i] = r.lightST;
      set.lightmap.indexs[i].y = static_cast<float>(r.reflect);
      set.lightmap.indexs[i].z = static_cast<float>(r.lightMap);
    } else {
      place(set.normal);
    }
    return;
  }
  place(set.normal);
}

}  // namespace ZRender
