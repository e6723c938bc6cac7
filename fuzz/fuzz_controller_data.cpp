// Controller data from the input: the first byte picks the controller kind, then come a 16-bit
// length and that many state bytes, a 16-bit length and that many bind-pose bytes, a 32-bit entry
// state, and the rest is one clip asset. Set-up then many steps never read out of bounds, loop
// forever or fail on a hostile pose.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "resources/animation/BakedAnimator.h"

namespace {
struct Reader {
  const uint8_t* p;
  size_t n;
  std::vector<uint8_t> Take(size_t k) {
    k = k < n ? k : n;
    std::vector<uint8_t> out(p, p + k);
    p += k;
    n -= k;
    return out;
  }
  uint32_t Number(size_t k) {
    uint32_t v = 0;
    auto b = Take(k);
    if (!b.empty()) std::memcpy(&v, b.data(), b.size());
    return v;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::Clear();
  Reader r{data, size};
  const int kind = static_cast<int>(r.Number(1) & 3);
  auto* d = engine::Object::New<morvane::Animation::BakedControllerData>();
  d->dat = r.Take(r.Number(2));
  d->entitys = r.Take(r.Number(2));
  d->entry = static_cast<int32_t>(r.Number(4));
  auto* clip = engine::Object::New<engine::TextAsset>();
  clip->setName("clip");
  clip->setBytes(r.Take(r.n));
  d->clips = {clip, clip};
  d->maps = {{"clip", std::vector<uint8_t>(data, data + (size < 9 ? size : 9))}};

  auto* go = engine::GameObject::Create("fuzz");
  go->SetActive(false);
  auto* a = go->AddComponent<morvane::Animation::BakedAnimator>();
  a->AniState = kind;
  a->BoneCount = 8;
  a->data = d;
  a->def = clip;
  a->hitPos = {go->transform()};
  a->binds = {static_cast<int16_t>(size % 11)};
  a->Create();
  a->FirstFrame();
  a->playing = true;
  a->Play("clip");
  a->playing = true;
  for (float dt : {0.0f, 0.016f, 0.25f, 1.0f, 3.5f, -0.5f, 1e30f}) {
    if (a->controller) a->controller->Update(dt);
  }
  engine::Object::DestroyAllForReset();
  return 0;
}
