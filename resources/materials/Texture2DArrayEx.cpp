/*
 * Fills a texture array slice by slice from separate bundles. Require marks a slice and starts its
 * load; the answer reaches OnDone, which finds the slice again from the guid in the bundle key and
 * copies the image in. The array itself is made by texture(), at the first copy or an earlier call
 * from outside. Once OnDestroy has set _dispose, late answers return early.
 */
#include "resources/materials/Texture2DArrayEx.h"

#include "assets/bundles/ABManager.h"
#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Graphics.h"

namespace ZRender {

namespace {
const bool registered = (Texture2DArrayEx::RegisterType(), true);
constexpr std::string_view kPrefix = "texa/";
}  // namespace

Texture2DArrayEx::~Texture2DArrayEx() = default;

engine::Texture2DArray* Texture2DArrayEx::texture() {
  if (engine::Texture2DArray* t = _tex.get()) return t;
  auto* t = engine::Object::New<engine::Texture2DArray>(width, high, depth, format, MipMap, Linear);
  t->setFilterMode(filterMode);
  t->setWrapMode(wrapMode);
  t->setName(key);
  _tex = t;
  return t;
}

void Texture2DArrayEx::Require(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= guids.size()) return;
  // The marks are not among the registered fields, so they get their size here; resizing keeps
  // earlier marks and gives added slices 0.
  if (states.size() != guids.size()) states.resize(guids.size(), 0);
  if (states[static_cast<size_t>(index)] == 1) return;
  // Marking before the load starts keeps a second call for this index from requesting the bundle
  // again while the first is pending.
  states[static_cast<size_t>(index)] = 1;
  const std::string& guid = guids[static_cast<size_t>(index)];
  if (guid.empty()) return;
  engine::Handle<Texture2DArrayEx> self(this);
  ABManager::LoadSingleAsyncWithKey(
      "sd", std::string(kPrefix) + guid,
      [self](engine::AssetBundle* bundle, const std::string& bundleKey) {
        // An asset destroyed meanwhile is gone: nothing to fill.
        if (Texture2DArrayEx* owner = self.get()) owner->OnDone(bundle, bundleKey);
      },
      true);
}

void Texture2DArrayEx::OnDone(engine::AssetBundle* bundle, const std::string& bundleKey) {
  if (_dispose || !bundle) return;
  auto* src = bundle->LoadAsset<engine::Texture2D>(bundleKey);
  if (!src) return;
  // substr raises when its start lies past the end of the string, so a key shorter than the
  // prefix's 5 characters is turned away first.
  if (bundleKey.size() < kPrefix.size()) return;
  const std::string_view guid = std::string_view(bundleKey).substr(kPrefix.size());
  for (size_t i = 0; i < guids.size(); ++i) {
    if (guids[i] == guid) {
      engine::Graphics::CopyTexture(*src, 0, *texture(), static_cast<int>(i));
      return;
    }
  }
}

void Texture2DArrayEx::OnDestroy() {
  if (_dispose) return;
  _dispose = true;
  // The handle is read directly, since texture() would make an array just to have it destroyed.
  if (engine::Texture2DArray* t = _tex.get()) engine::Object::Destroy(t);
}

void Texture2DArrayEx::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("Texture2DArrayEx")) {
    engine::TypeBuilder<Texture2DArrayEx, engine::DataAsset>("Texture2DArrayEx", "DataAsset")
        .Field("guids", &Texture2DArrayEx::guids)
        .Field("key", &Texture2DArrayEx::key)
        .Field("format", &Texture2DArrayEx::format, "TextureFormat")
        .Field("formatA", &Texture2DArrayEx::formatA, "TextureFormat")
        .Field("filterMode", &Texture2DArrayEx::filterMode, "FilterMode")
        .Field("wrapMode", &Texture2DArrayEx::wrapMode, "TextureWrapMode")
        .Field("MipMap", &Texture2DArrayEx::MipMap)
        .Field("Linear", &Texture2DArrayEx::Linear)
        .Field("width", &Texture2DArrayEx::width)
        .Field("high", &Texture2DArrayEx::high)
        .Field("depth", &Texture2DArrayEx::depth);
  }
  if (!engine::content::ContentTypes::Find("Texture2DArrayEx"))
    engine::content::RegisterRegistryAsset<Texture2DArrayEx>("Texture2DArrayEx");
}

}  // namespace ZRender
