/*
 * Converts poses, bone records and binding maps to and from JSON, and registers the animation and
 * skinning types. The bone codec builds on the pose codec, so both share one number order.
 * Registration fills two registries, first the type registry with fields and then the content
 * registry with assets and components. It runs during static initialisation and again from each
 * RegisterType call, so it must stay repeatable.
 */
#include "resources/animation/AnimationTypes.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/animation/BakedControllerData.h"
#include "resources/skinning/SkinRender.h"

namespace engine {

using nlohmann::json;
using Runtime::Render::BoneEntity;
using Runtime::Render::Shift;

json FieldCodec<Shift>::ToJson(const Shift& s) {
  return json::array({s.pos.x, s.pos.y, s.pos.z, s.rot.x, s.rot.y, s.rot.z, s.rot.w, s.scale.x, s.scale.y, s.scale.z});
}

namespace {
// Reads the first ten numbers of an array whose length must be exactly n. Callers pass 10 for a
// bare pose and 12 for a bone record, whose last two entries they read themselves. The length is
// checked before any element is read, so a short array throws instead of being indexed past its
// end.
Shift ShiftFrom(const json& j, std::size_t n) {
  if (!j.is_array() || j.size() != n) throw JsonValueError("expected " + std::to_string(n) + " numbers");
  float f[10];
  for (std::size_t i = 0; i < 10; ++i) f[i] = JsonToFloat(j[i]);
  Shift s;
  s.pos = Vector3(f[0], f[1], f[2]);
  s.rot = Quaternion(f[3], f[4], f[5], f[6]);
  s.scale = Vector3(f[7], f[8], f[9]);
  return s;
}
}  // namespace

Shift FieldCodec<Shift>::FromJson(const json& j) { return ShiftFrom(j, 10); }

json FieldCodec<BoneEntity>::ToJson(const BoneEntity& e) {
  // The pose fills indices 0 to 9, which puts cc at 10 and os at 11, where FromJson looks for
  // them.
  json j = FieldCodec<Shift>::ToJson(e.trans);
  j.push_back(e.cc);
  j.push_back(e.os);
  return j;
}

BoneEntity FieldCodec<BoneEntity>::FromJson(const json& j) {
  BoneEntity e;
  // This call also proves that the array has 12 entries, so indices 10 and 11 below exist.
  e.trans = ShiftFrom(j, 12);
  // The bounds passed are those of uint16_t, so a number within them survives the cast unchanged.
  e.cc = static_cast<uint16_t>(JsonToInteger(j[10], 0, 65535));
  e.os = static_cast<uint16_t>(JsonToInteger(j[11], 0, 65535));
  return e;
}

json FieldCodec<morvane::Animation::BindingMap>::ToJson(const morvane::Animation::BindingMap& m) {
  return json{{"name", m.name}, {"map", FieldCodec<std::vector<uint8_t>>::ToJson(m.map)}};
}

morvane::Animation::BindingMap FieldCodec<morvane::Animation::BindingMap>::FromJson(const json& j) {
  if (!j.is_object()) throw JsonValueError("expected a binding map");
  morvane::Animation::BindingMap m;
  // A missing or null key leaves the member at its default, so an empty object gives an empty map;
  // only a value that is not an object is rejected here.
  if (auto it = j.find("name"); it != j.end() && !it->is_null()) m.name = FieldCodec<std::string>::FromJson(*it);
  if (auto it = j.find("map"); it != j.end() && !it->is_null()) m.map = FieldCodec<std::vector<uint8_t>>::FromJson(*it);
  return m;
}

}  // namespace engine

namespace morvane::Animation {

using engine::TypeBuilder;
using engine::TypeRegistry;

// Each type has its own lookup before it is added, so a repeated call adds just those that are
// absent. A new type needs the same guard, since this function runs more than once.
void RegisterAnimationTypes() {
  if (!TypeRegistry::Find("BakedControllerData")) {
    TypeBuilder<BakedControllerData, engine::DataAsset>("BakedControllerData", "DataAsset")
        .Field("dat", &BakedControllerData::dat)
        .Field("clips", &BakedControllerData::clips, "TextAsset[]")
        .Field("names", &BakedControllerData::names)
        .Field("entry", &BakedControllerData::entry)
        .Field("bake", &BakedControllerData::bake)
        .Field("smr", &BakedControllerData::smr)
        .Field("entitys", &BakedControllerData::entitys)
        .Field("maps", &BakedControllerData::maps);
  }
  if (!TypeRegistry::Find("ClipBindingData"))
    TypeBuilder<ClipBindingData, engine::DataAsset>("ClipBindingData", "DataAsset").Field("maps", &ClipBindingData::maps);
  if (!TypeRegistry::Find("BakedAnimator")) {
    // Scripts reach these fields under the strings given here, so changing a string changes the
    // script interface even when the C++ member keeps its name.
    TypeBuilder<BakedAnimator, engine::Behaviour>("BakedAnimator", "Behaviour")
        .Field("BoneCount", &BakedAnimator::BoneCount)
        .Field("AniState", &BakedAnimator::AniState)
        .Field("shifts", &BakedAnimator::shifts)
        .Field("aniName", &BakedAnimator::aniName)
        .Field("playing", &BakedAnimator::playing)
        .Field("updateMode", &BakedAnimator::updateMode, "AnimatorUpdateMode")
        .Field("speed", &BakedAnimator::speed)
        .Field("hitPos", &BakedAnimator::hitPos, "Transform[]")
        .Field("binds", &BakedAnimator::binds)
        .Field("def", &BakedAnimator::def, "TextAsset")
        .Field("data", &BakedAnimator::data, "BakedControllerData");
  }
  if (!TypeRegistry::Find("SkinRender")) {
    TypeBuilder<SkinRender, engine::Behaviour>("SkinRender", "Behaviour")
        .Field("animator", &SkinRender::animator, "BakedAnimator")
        .Field("mat", &SkinRender::mat, "Material")
        .Field("bpsS", &SkinRender::bpsS)
        .Field("bpsM", &SkinRender::bpsM)
        .Field("map", &SkinRender::map)
        .Field("useMatrix", &SkinRender::useMatrix)
        .Field("useBps", &SkinRender::useBps)
        .Field("mr", &SkinRender::mr, "MeshRenderer")
        .Field("mesh", &SkinRender::mesh, "Mesh")
        .Field("point", &SkinRender::point)
        .Field("visable", &SkinRender::visable)
        .Field("layer", &SkinRender::layer);
  }
  using engine::content::ContentTypes;
  // The content registry is tested apart from the type registry, so a type still known to one is
  // added to the other if it is absent there.
  if (!ContentTypes::Find("BakedControllerData"))
    engine::content::RegisterRegistryAsset<BakedControllerData>("BakedControllerData");
  if (!ContentTypes::Find("ClipBindingData"))
    engine::content::RegisterRegistryAsset<ClipBindingData>("ClipBindingData");
  if (!ContentTypes::Find("BakedAnimator")) engine::content::RegisterRegistryComponent<BakedAnimator>("BakedAnimator");
  if (!ContentTypes::Find("SkinRender")) engine::content::RegisterRegistryComponent<SkinRender>("SkinRender");
}

namespace {
// The comma expression runs the registration while this file's statics are initialised and then
// yields true; the flag exists for that side effect.
const bool registered = (RegisterAnimationTypes(), true);
}

// Referenced from the animator so that linking it links the registration.
void BakedAnimator::RegisterType() {
  (void)registered;
  // The static initialiser runs just once per process, so this call is what brings the types back
  // after a registry has been emptied.
  RegisterAnimationTypes();
}

void SkinRender::RegisterType() {
  (void)registered;
  RegisterAnimationTypes();
}

}  // namespace morvane::Animation
