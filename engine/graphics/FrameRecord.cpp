/*
 * Collects what is submitted during a frame and keeps the last completed frame for readers. The
 * static Add methods append to one shared current record and stamp each entry from a single
 * counter, so entries in different lists can be compared by order. BeginCameraFrame and
 * EndCameraFrame bracket a camera's rendering with numbers from the same counter, and Complete
 * turns the current record into the last one. The query methods return pointers into the record's
 * own lists.
 */
#include "engine/graphics/FrameRecord.h"

#include "engine/core/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderingStep.h"

namespace engine {
namespace {

struct Records {
  FrameRecord last;
  FrameRecord current;
  // The next number to hand out. Complete and ResetForTests leave it running, so a frame's first
  // entry need not have order 0; only comparisons between numbers matter.
  int order = 0;
  std::vector<int> openFrames;  // camera frames being rendered, innermost last
};

Records& R() {
  static Records r;
  return r;
}

}  // namespace

// The pointers aim into draws, so they hold only until that list grows or the record is replaced.
// A null camera selects the draws whose handle gives null.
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

const ShaderValue* DrawRecord::Global(std::string_view name) const {
  return globalState ? FindValue(globalState->values, name) : nullptr;
}

bool DrawRecord::KeywordEnabled(std::string_view keyword) const {
  if (!globalState) return false;
  for (const auto& k : globalState->keywords)
    if (k == keyword) return true;
  return false;
}

const ShaderValue* DrawRecord::Seen(std::string_view name) const {
  if (const ShaderValue* own = FindValue(properties, name)) return own;
  return Global(name);
}

const FrameRecord& FrameRecord::Last() { return R().last; }
FrameRecord& FrameRecord::Current() { return R().current; }
void FrameRecord::AddDraw(DrawRecord draw) {
  draw.order = R().order++;
  R().current.draws.push_back(std::move(draw));
}
void FrameRecord::AddGlobal(GlobalWrite write) {
  if (!write.camera) write.camera = Handle<Camera>(RenderingStep::currentCamera());
  write.order = R().order++;
  R().current.globals.push_back(std::move(write));
}

void FrameRecord::AddPass(PassRecord pass) {
  pass.order = R().order++;
  R().current.passes.push_back(std::move(pass));
}

void FrameRecord::AddCommand(CommandRecord command) {
  command.order = R().order++;
  R().current.commands.push_back(std::move(command));
}

std::vector<const CommandRecord*> FrameRecord::CommandsFor(const Camera* camera) const {
  std::vector<const CommandRecord*> out;
  for (const auto& c : commands)
    if (c.camera.get() == camera) out.push_back(&c);
  return out;
}

std::vector<const PassRecord*> FrameRecord::PassesFor(const Camera* camera) const {
  std::vector<const PassRecord*> out;
  for (const auto& p : passes)
    if (p.camera.get() == camera) out.push_back(&p);
  return out;
}

std::vector<const CameraFrameRecord*> FrameRecord::CameraFramesOf(const Camera* camera) const {
  std::vector<const CameraFrameRecord*> out;
  for (const auto& f : cameraFrames)
    if (f.camera.get() == camera) out.push_back(&f);
  return out;
}

const GlobalWrite* FrameRecord::GlobalBefore(std::string_view name, int order) const {
  const GlobalWrite* found = nullptr;
  for (const auto& g : globals) {
    // AddGlobal appends with rising numbers, so the list is sorted and the search can stop here.
    // The bound is strict: with writes at 3 and 8, asking for 8 finds the one at 3.
    if (g.order >= order) break;
    if (g.kind == GlobalWriteKind::Value && g.name == name) found = &g;
  }
  return found;
}

int FrameRecord::BeginCameraFrame(Camera* camera) {
  auto& r = R();
  CameraFrameRecord f;
  f.camera = Handle<Camera>(camera);
  if (camera) {
    if (camera->gameObject()) f.cameraName = camera->gameObject()->name();
    f.target = camera->targetTexture;
    f.pixelWidth = camera->pixelWidth();
    f.pixelHeight = camera->pixelHeight();
    f.cullingMask = camera->cullingMask();
    if (camera->transform()) f.position = camera->transform()->position();
    f.worldToCamera = camera->worldToCameraMatrix();
    f.projection = camera->projectionMatrix();
    f.occlusionCulling = camera->useOcclusionCulling();
  }
  f.invertCulling = GL::invertCulling;
  f.fog = RenderSettings::fog;
  f.maximumLODLevel = QualitySettings::maximumLODLevel;
  f.lodBias = QualitySettings::lodBias;
  // Read before this frame's own index is pushed, otherwise the frame would name itself as its
  // enclosing one.
  f.enclosing = r.openFrames.empty() ? -1 : r.openFrames.back();
  f.order = r.order++;
  // Until EndCameraFrame sets the real end, the range covers just this frame's own number.
  f.endOrder = f.order + 1;
  r.current.cameraFrames.push_back(std::move(f));
  const int index = static_cast<int>(r.current.cameraFrames.size()) - 1;
  r.openFrames.push_back(index);
  return index;
}

void FrameRecord::EndCameraFrame(int index) {
  auto& r = R();
  if (index < 0 || index >= static_cast<int>(r.current.cameraFrames.size())) return;
  // The end takes a number too: a frame begun at 10 with draws 11 and 12 ends at 13, so Holds
  // accepts 12 and refuses 13.
  r.current.cameraFrames[static_cast<std::size_t>(index)].endOrder = r.order++;
  // Removed by value and not by popping the back, so closing frames out of order leaves the others
  // open.
  std::erase(r.openFrames, index);
}

void FrameRecord::AddImmediate(ImmediateDrawRecord draw) {
  if (!draw.camera) draw.camera = Handle<Camera>(RenderingStep::currentCamera());
  draw.order = R().order++;
  R().current.immediate.push_back(std::move(draw));
}

void FrameRecord::Complete() {
  auto& r = R();
  // The open indices refer to the list about to be moved away, so they must not carry over into
  // the next record.
  r.openFrames.clear();
  r.current.frame = Time::frameCount();
  r.last = std::move(r.current);
  r.current = FrameRecord{};
}

void FrameRecord::ResetForTests() {
  R().openFrames.clear();
  R().last = FrameRecord{};
  R().current = FrameRecord{};
}

}  // namespace engine
