/*
 * Describes the render runtime to the engine's registries and passes its calls on to the parts it
 * owns. The codecs at the top let fields hold nested records, by value or through a unique
 * pointer, and RegisterType then lists the fields of those records and of the runtime itself. A
 * scene may lack any of the owned parts, so the methods test the pointer before using it.
 */
#include "world/ZRenderRuntime.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/RecordCodec.h"

namespace engine {

// The specialisations have to stand ahead of RegisterType: C++ requires them to be declared before
// a use that would instantiate the general template.
template <>
struct FieldCodec<ZRender::DataContext> : RegistryRecordCodec<ZRender::DataContext> {
  // The same name is given to TypeBuilder in RegisterType; change both together.
  static std::string Name() { return "DataContext"; }
};
// Uses the owned form because the member is a unique pointer, which can also be null, where
// DataContext is stored by value in a vector.
template <>
struct FieldCodec<std::unique_ptr<ZRender::BakePlaneValue>> : OwnedRecordCodec<ZRender::BakePlaneValue> {
  static std::string Name() { return "BakePlaneValue"; }
};
template <>
struct FieldCodec<std::unique_ptr<ZRender::ShadowMaskValue>> : OwnedRecordCodec<ZRender::ShadowMaskValue> {
  static std::string Name() { return "ShadowMaskValue"; }
};
template <>
struct FieldCodec<std::unique_ptr<ZRender::QuadTree3DRuntime>> : OwnedRecordCodec<ZRender::QuadTree3DRuntime> {
  static std::string Name() { return "QuadTree3DRuntime"; }
};

}  // namespace engine

namespace ZRender {

namespace {
// Registers the types while the program's statics are initialised. The comma expression discards
// the void call and yields true for the constant.
const bool registered = (ZRenderRuntime::RegisterType(), true);
}  // namespace

void ZRenderRuntime::Start() {
  if (ShadowMaskVal) ShadowMask::RefreshValue(*ShadowMaskVal);
}

void ZRenderRuntime::OnDestroy() {
  if (BakePlane) BakePlane->Destory();
}

engine::Routine ZRenderRuntime::LoadPrefabs() {
  co_await engine::WaitSeconds{0.5f};
  // Tested after the wait, so what counts is whether there is a culler half a second later, not
  // when the routine began.
  if (Tree3DRuntime) Tree3DRuntime->LoadPrefabs();
}

void ZRenderRuntime::BeginFrameRendering() {
  if (Tree3DRuntime) Tree3DRuntime->BeginFrameRendering();
}

void ZRenderRuntime::SubUpdate() {
  if (Tree3DRuntime) Tree3DRuntime->SubUpdate();
}

void ZRenderRuntime::RegisterType() {
  (void)registered;
  // Comes before the runtime's own entry, which has a field of this type, and runs on each call,
  // outside the lookup below.
  QuadTree3DRuntime::RegisterType();
  // The runtime's name stands for the nested records too: when it is found, they are not built
  // again.
  if (!engine::TypeRegistry::Find("ZRenderRuntime")) {
    engine::TypeBuilder<DataContext>("DataContext")
        .Field("ID", &DataContext::ID)
        .Field("Target", &DataContext::Target, "Object");
    // Building the scene's bake-plane values at load makes them the current ones.
    engine::TypeBuilder<BakePlaneValue>("BakePlaneValue")
        .Field("BakeGI", &BakePlaneValue::BakeGI)
        .Field("maxShadowDistance", &BakePlaneValue::maxShadowDistance)
        .Field("BakePlaneRect", &BakePlaneValue::BakePlaneRect)
        .Field("BakePlaneTexture", &BakePlaneValue::BakePlaneTexture, "Texture");
    engine::TypeBuilder<ShadowMaskValue>("ShadowMaskValue").Field("ShadowStrength", &ShadowMaskValue::ShadowStrength);
    engine::TypeBuilder<ZRenderRuntime, engine::Behaviour>("ZRenderRuntime", "Behaviour")
        .Field("Contexts", &ZRenderRuntime::Contexts)
        .Field("BakePlane", &ZRenderRuntime::BakePlane)
        .Field("Tree3DRuntime", &ZRenderRuntime::Tree3DRuntime)
        .Field("ShadowMaskVal", &ZRenderRuntime::ShadowMaskVal);
  }
  // Asked separately from the type registry, so a type that is already known still gets its
  // component entry.
  if (!engine::content::ContentTypes::Find("ZRenderRuntime"))
    engine::content::RegisterRegistryComponent<ZRenderRuntime>("ZRenderRuntime");
}

}  // namespace ZRender
