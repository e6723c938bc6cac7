/*
 * Applies visual effects at the moments the engine calls: once on waking or enabling for rim light
 * and scene colours, and every frame for facing, following, bobbing and frame capture.
 * Camera-dependent placement happens in LateUpdate, after the ordinary updates have moved things.
 * Several behaviours write to state beyond their own object, such as shared materials, shared
 * meshes and global render settings, so their effects reach other users of it. The types are
 * registered during static initialisation so that bundles can carry them.
 */
#include "toolkit/behaviours/PresentationBehaviours.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/ImageConversion.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "framework/data/FileBytes.h"
#include "framework/io/FileHelper.h"
#include "framework/io/SafePath.h"
#include "world/FrustumCut.h"

namespace engine {

// A follow pair travels as a record of two object references.
template <>
struct FieldCodec<Game::FollowPair> {
  static std::string Name() { return "FollowPair"; }
  static nlohmann::json ToJson(const Game::FollowPair& p) {
    return {{"follower", FieldCodec<Handle<Transform>>::ToJson(p.follower)},
            {"target", FieldCodec<Handle<Transform>>::ToJson(p.target)}};
  }
  // A value that is not an object is an error, but a missing key only leaves that handle empty,
  // and targetFollower then skips the pair.
  static Game::FollowPair FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError(std::string("expected a follow pair, got ") + j.type_name());
    Game::FollowPair p;
    if (j.contains("follower")) p.follower = FieldCodec<Handle<Transform>>::FromJson(j["follower"]);
    if (j.contains("target")) p.target = FieldCodec<Handle<Transform>>::FromJson(j["target"]);
    return p;
  }
};

}  // namespace engine

namespace Game {

using engine::Vector3;

namespace {

// Matches by prefix, so shaders whose names continue after it count too. A missing material or
// shader gives false.
bool IsRimShader(const engine::Material* m) {
  const engine::Shader* s = m ? m->shader() : nullptr;
  return s && s->name().starts_with("qmtx/pbr");
}

int Id(const char* name) { return engine::Shader::PropertyToID(name); }

}  // namespace

void RimBehaviour::Apply(bool on) {
  for (engine::SkinnedMeshRenderer* r : GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
    engine::Material* shared = r->sharedMaterial();
    if (!shared) {
      engine::Log::Warning("Renderer with no material, GameObject: " + gameObject()->name(), gameObject());
      // One renderer without a material is reported and passed over; the others are still handled.
      continue;
    }
    // Other shaders are skipped when switching off as well, so their property blocks are not
    // cleared.
    if (!IsRimShader(shared)) continue;
    if (on) {
      engine::MaterialPropertyBlock block;
      // SetPropertyBlock replaces the renderer's whole block, so the present values are read first
      // to keep those that are not about the rim.
      r->GetPropertyBlock(block);
      // The keyword lives on the shared material: every renderer sharing it gets the rim.
      shared->EnableKeyword("_RIM");
      block.SetColor(Id("_RimFrontColor"), RimFrontColor);
      block.SetColor(Id("_RimBackColor"), RimBackColor);
      block.SetFloat(Id("_RimFrontBackMax"), RimFrontBackMax);
      block.SetFloat(Id("_RimFrontBackMin"), RimFrontBackMin);
      block.SetFloat(Id("_RimRangeMax"), RimRangeMax);
      block.SetFloat(Id("_RimRangeMin"), RimRangeMin);
      r->SetPropertyBlock(block);
    } else {
      // An empty block: every per-renderer value goes, not only the rim ones.
      r->SetPropertyBlock(engine::MaterialPropertyBlock{});
      shared->DisableKeyword("_RIM");
    }
  }
}

// The colours and ranges are pushed only here, so a change to the fields while enabled shows after
// the next disable and enable.
void RimBehaviour::OnEnable() { Apply(true); }
void RimBehaviour::OnDisable() { Apply(false); }

// These settings are global and are not restored when the object goes, so the last such behaviour
// to wake decides the look.
void RenderSettingBehaviour::Awake() {
  engine::RenderSettings::ambientSkyColor = ambientSkyColor;
  engine::RenderSettings::fogColor = fogColor;
  engine::RenderSettings::fogStartDistance = fogStartDistance;
  engine::RenderSettings::fogEndDistance = fogEndDistance;
}

void Billboard::LateUpdate() {
  if (ZRender::FrustumCut::MainCamera) transform()->LookAt(ZRender::FrustumCut::cameraPos);
}

// The offset is measured from the anchor object, not from the camera. A backdrop at (0,10,50) with
// the anchor at (0,10,0) gets (0,0,50), and a camera at (5,12,3) then puts it at (5,12,53).
// Without the anchor both fields keep their loaded values.
void BackgroundBehaviour::Awake() {
  engine::GameObject* anchor = engine::GameObject::Find("Cameraposs");
  if (!anchor) {
    engine::Log::Error("场景缺少Cameraposs");
    return;
  }
  m_Offset = transform()->position() - anchor->transform()->position();
  m_Camera = engine::Camera::main();
}

void BackgroundBehaviour::LateUpdate() {
  // Only the position follows; turning the camera does not turn the backdrop.
  if (engine::Camera* cam = m_Camera.get()) transform()->setPosition(cam->transform()->position() + m_Offset);
}

// The starting height becomes the middle of the bobbing, replacing any loaded startY.
void AutoRotation::Start() { startY = transform()->position().y; }

void AutoRotation::Update() {
  const float dt = engine::Time::deltaTime();
  // The same clock serves as the start delay and as the phase of the bobbing. With the defaults,
  // motion begins just after 1 s, where the sine is back near zero, so there is no jump; at 1.25 s
  // the object is at its peak, startY + 2.
  total += dt;
  if (total <= timeOut) return;
  transform()->Rotate(Vector3(xSpeed, ySpeed, zSpeed) * dt);
  Vector3 p = transform()->position();
  // The height is computed from startY and not added to the current one, so errors cannot build
  // up. x and z are taken as they are, which leaves sideways movement by other code intact.
  p.y = startY + wake * std::sin(total * cycleSpeed);
  transform()->setPosition(p);
}

// Pairs run in list order, so a target that is itself a follower passes on this frame's pose only
// if its own pair comes earlier.
void targetFollower::Update() {
  for (const FollowPair& pair : pairs) {
    engine::Transform* f = pair.follower.get();
    engine::Transform* t = pair.target.get();
    if (!f || !t) continue;
    f->setPosition(t->position());
    f->setRotation(t->rotation());
    // Position and rotation are copied in world space but scale is local, so parents of different
    // scale give different sizes.
    f->setLocalScale(t->localScale());
  }
}

std::string RTFrameExport::FramePath(const std::string& folder, int frame) {
  char number[16];
  // Pads to at least four digits: 7 gives "0007 shot.png" and 12345 stays whole. The longest int
  // takes 11 characters, so the buffer is large enough.
  std::snprintf(number, sizeof number, "%04d", frame);
  return folder + "/" + number + " shot.png";
}

bool RTFrameExport::SaveRenderTextureToTga(engine::Texture* rt, engine::TextureFormat format,
                                           const std::string& savePath) {
  if (!rt) return false;
  // ReadPixels reads from the active render texture, so the source is made active for the copy and
  // the earlier one is put back afterwards.
  engine::Texture* previous = engine::GetActiveRenderTexture();
  engine::SetActiveRenderTexture(rt);
  auto* picture = engine::Object::New<engine::Texture2D>(rt->width(), rt->height(), format, false);
  picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
  const std::vector<uint8_t> png = engine::EncodeToPNG(*picture);
  // The encoded bytes no longer depend on the picture. Destroying it at once matters because
  // Update makes one every frame.
  engine::Object::DestroyImmediate(picture);
  engine::SetActiveRenderTexture(previous);
  try {
    FileHelper::CreateFolder(savePath);
    // The write replaces an existing file whole.
    morvane::Framework::WriteFileAtomically(savePath,
                                            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    return false;
  }
  return true;
}

void RTFrameExport::Start() {
  // The folder comes with the template: it must stay inside persistent storage.
  auto resolved = morvane::SafePath::Resolve(engine::Application::PersistentDataPath(), folder);
  // Each early return leaves resolved_ empty, which is what keeps Update from writing.
  if (!resolved) {
    engine::Log::Error("RTFrameExport: folder refused, nothing is exported: " + folder);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(*resolved, ec);
  if (ec) {
    engine::Log::Error("RTFrameExport: cannot create " + *resolved + ": " + ec.message());
    return;
  }
  resolved_ = *resolved;
  // A camera on the same object decides the source: its target texture replaces the loaded RT,
  // even when it has none.
  if (auto* cam = GetComponent<engine::Camera>())
    RT = cam->targetTexture.get();
}

void RTFrameExport::Update() {
  engine::Texture* rt = RT.get();
  if (!rt || resolved_.empty()) return;
  // The frame number gives each frame its own file, but a later run reaching the same number
  // replaces it. The result is not checked, so after a failed write the next frame simply tries
  // again.
  SaveRenderTextureToTga(rt, engine::TextureFormat::ARGB32, FramePath(resolved_, engine::Time::frameCount()));
}

// Changes the shared mesh itself, so everything that uses it becomes double-sided, and a second
// call would double the list again.
void MeshToDouble::Create() {
  auto* filter = GetComponent<engine::MeshFilter>();
  engine::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
  if (!mesh) return;
  std::vector<int> tris = mesh->GetTriangles(0);
  if (tris.empty()) return;
  const std::size_t whole = tris.size() / 3 * 3;
  tris.reserve(tris.size() + whole);
  // The bound is fixed beforehand because the list grows inside the loop; testing against its size
  // would never end. Swapping the last two corners reverses the winding: 0,1,2, 2,1,3 gains 0,2,1,
  // 2,3,1.
  for (std::size_t i = 0; i < whole; i += 3) {
    const int a = tris[i], b = tris[i + 1], c = tris[i + 2];
    tris.push_back(a);
    tris.push_back(c);
    tris.push_back(b);
  }
  mesh->SetTriangles(std::move(tris), 0);
}

namespace {
const bool registered = (RegisterPresentationBehaviourTypes(), true);
}  // namespace

void RegisterPresentationBehaviourTypes() {
  (void)registered;
  using engine::TypeBuilder;
  // RimBehaviour stands for the whole family here, so a new type must be registered below this
  // check along with the rest.
  if (engine::TypeRegistry::Find("RimBehaviour") && engine::content::ContentTypes::Find("RimBehaviour")) return;
  TypeBuilder<RimBehaviour, engine::Behaviour>("RimBehaviour", "Behaviour")
      .Field("RimFrontColor", &RimBehaviour::RimFrontColor)
      .Field("RimBackColor", &RimBehaviour::RimBackColor)
      .Field("RimFrontBackMax", &RimBehaviour::RimFrontBackMax)
      .Field("RimFrontBackMin", &RimBehaviour::RimFrontBackMin)
      .Field("RimRangeMax", &RimBehaviour::RimRangeMax)
      .Field("RimRangeMin", &RimBehaviour::RimRangeMin)
      .Register();
  engine::content::RegisterRegistryComponent<RimBehaviour>("RimBehaviour");
  TypeBuilder<RenderSettingBehaviour, engine::Behaviour>("RenderSettingBehaviour", "Behaviour")
      .Field("ambientSkyColor", &RenderSettingBehaviour::ambientSkyColor)
      .Field("fogColor", &RenderSettingBehaviour::fogColor)
      .Field("fogStartDistance", &RenderSettingBehaviour::fogStartDistance)
      .Field("fogEndDistance", &RenderSettingBehaviour::fogEndDistance)
      .Register();
  engine::content::RegisterRegistryComponent<RenderSettingBehaviour>("RenderSettingBehaviour");
  TypeBuilder<Billboard, engine::Behaviour>("Billboard", "Behaviour")
      .Field("Target", &Billboard::Target, "Transform")
      .Register();
  engine::content::RegisterRegistryComponent<Billboard>("Billboard");
  TypeBuilder<BackgroundBehaviour, engine::Behaviour>("BackgroundBehaviour", "Behaviour")
      .Field("m_Camera", &BackgroundBehaviour::m_Camera, "Camera")
      .Field("m_Offset", &BackgroundBehaviour::m_Offset)
      .Register();
  engine::content::RegisterRegistryComponent<BackgroundBehaviour>("BackgroundBehaviour");
  TypeBuilder<AutoRotation, engine::Behaviour>("AutoRotation", "Behaviour")
      .Field("xSpeed", &AutoRotation::xSpeed)
      .Field("ySpeed", &AutoRotation::ySpeed)
      .Field("zSpeed", &AutoRotation::zSpeed)
      .Field("timeOut", &AutoRotation::timeOut)
      .Field("total", &AutoRotation::total)
      .Field("cycleSpeed", &AutoRotation::cycleSpeed)
      .Field("wake", &AutoRotation::wake)
      .Field("startY", &AutoRotation::startY)
      .Register();
  engine::content::RegisterRegistryComponent<AutoRotation>("AutoRotation");
  // The element type relies on the FollowPair codec, which has to be specialised earlier in the
  // file than this use.
  TypeBuilder<targetFollower, engine::Behaviour>("targetFollower", "Behaviour")
      .Field("pairs", &targetFollower::pairs, "FollowPair[]")
      .Register();
  engine::content::RegisterRegistryComponent<targetFollower>("targetFollower");
  // resolved_ is left out of the fields, so a path on disk can come only from the check in Start
  // and not from loaded data.
  TypeBuilder<RTFrameExport, engine::Behaviour>("RTFrameExport", "Behaviour")
      .Field("folder", &RTFrameExport::folder)
      .Field("RT", &RTFrameExport::RT, "RenderTexture")
      .Register();
  engine::content::RegisterRegistryComponent<RTFrameExport>("RTFrameExport");
  TypeBuilder<MeshToDouble, engine::Behaviour>("MeshToDouble", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<MeshToDouble>("MeshToDouble");
  TypeBuilder<GraphicsMeshBatch, engine::Behaviour>("GraphicsMeshBatch", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<GraphicsMeshBatch>("GraphicsMeshBatch");
}

}  // namespace Game
