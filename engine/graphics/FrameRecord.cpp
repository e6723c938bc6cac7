#include "engine/graphics/FrameRecord.h"

#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Mesh.h"

namespace engine {
namespace {

struct Records {
  FrameRecord last;
  FrameRecord current;
};

Records& R() {
  static Records r;
  return r;
}

}  // namespace

std::vector<const DrawRecord*> FrameRecord::DrawsFor(const Camera* camera) const {
  std::vector<const DrawRecord*> out;
  for (const auto& d : draws)
    if (d.camera.get() == camera) out.push_back(&d);
  return out;
}

std::vector<const DrawRecord*> FrameRecord::DrawsOfMesh(std::string_view meshName) const {
  std::vector<const DrawRecord*> out;
  for (const auto& d : draws)
    if (const Mesh* m = d.mesh.get(); m && m->name() == meshName) out.push_back(&d);
  return out;
}

const FrameRecord& FrameRecord::Last() { return R().last; }
FrameRecord& FrameRecord::Current() { return R().current; }
void FrameRecord::AddDraw(DrawRecord draw) { R().current.draws.push_back(std::move(draw)); }
void FrameRecord::AddGlobal(GlobalWrite write) { R().current.globals.push_back(std::move(write)); }

void FrameRecord::Complete() {
  auto& r = R();
  r.current.frame = Time::frameCount();
  r.last = std::move(r.current);
  r.current = FrameRecord{};
}

void FrameRecord::ResetForTests() {
  R().last = FrameRecord{};
  R().current = FrameRecord{};
}

}  // namespace engine
