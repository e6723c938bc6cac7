/*
 * Supplies UI loader widgets with textures from the "img" bundles and shares one root texture per
 * address. LoadExternal records the widget's address, counts a reference, then uses the cached
 * root, joins a pending load or starts one. LoadComplete and LoadFailed settle all waiting widgets
 * of an address together. Each widget served by LoadExternal or LoadComplete gets its own wrapper
 * over the root, and ClearTexture disposes of roots that are no longer referenced.
 */
#include "startup/loaders/ImageLoader.h"

#include <algorithm>

#include "assets/bundles/ABManager.h"
#include "engine/core/Log.h"

namespace Game {

using engine::ui::UITexture;
using engine::ui::UITexturePtr;

void ImageLoader::CreateDisplayObject() {
  engine::ui::Loader::CreateDisplayObject();
  // The game object's id is this widget's key in loadUrls, so it has to be set before the first
  // LoadExternal.
  if (auto* display = displayObject()) _hashCode = display->gameObjectId();
}

void ImageLoader::Dispose() { engine::ui::Loader::Dispose(); }

UITexturePtr ImageLoader::WrapperOver(const UITexturePtr& root) {
  // The wrapper covers the whole root: a 256 by 128 texture gives the region (0, 0, 256, 128).
  return UITexture::Create(root, engine::Rect(0, 0, static_cast<float>(root->width()), static_cast<float>(root->height())));
}

void ImageLoader::LoadExternal() {
  if (auto it = loadUrls.find(_hashCode); it != loadUrls.end()) {
    // Copied because the entry that holds the string is erased two lines further down.
    const std::string old = it->second;
    RemoveLoading(old);
    loadUrls.erase(_hashCode);
  }
  const std::string address = url();
  if (address.empty()) return;
  loadUrls[_hashCode] = address;
  // Counted before the cache is consulted, so cached, joined and new loads all hold a reference.
  // Changing a widget from A to B takes one from A above and adds one to B here.
  ++references[address];
  if (auto it = nTextrues.find(address); it != nTextrues.end()) {
    onExternalLoadSuccess(WrapperOver(it->second));
    return;
  }
  auto self = std::static_pointer_cast<ImageLoader>(shared_from_this());
  if (auto it = loadings.find(address); it != loadings.end()) {
    it->second.push_back(self);
    return;
  }
  // The widget is listed before the load starts, because the completion finds its receivers only
  // through this list.
  loadings[address].push_back(self);
  LoadFromBundleAsync();
}

void ImageLoader::RemoveLoading(const std::string& path) {
  if (path.empty()) return;
  // The count may reach zero but the entry stays, since ClearTexture walks these entries to find
  // roots it can drop.
  if (auto it = references.find(path); it != references.end()) --it->second;
  if (auto it = loadings.find(path); it != loadings.end()) {
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::weak_ptr<ImageLoader>& w) {
                                auto p = w.lock();
                                return p.get() == this;
                              }),
               list.end());
  }
}

std::string ImageLoader::BundleKey(const std::string& address) {
  std::string key = address;
  for (char& c : key) {
    // Lowered first, so that upper-case extensions match below: "UI/Icon.PNG" becomes "ui/icon".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* ext : {".png", ".jpg"}) {
    // Removes every occurrence, not just a trailing one; "a.png_b.jpg" becomes "a_b". The 4 is the
    // length of either extension.
    for (auto pos = key.find(ext); pos != std::string::npos; pos = key.find(ext, pos)) key.erase(pos, 4);
  }
  return key;
}

bool ImageLoader::LoadFromBundleAsync() {
  // The address is captured by value because the widget may be given another one before the bundle
  // arrives; the result must be filed under the address that was requested.
  const std::string address = url();
  std::weak_ptr<ImageLoader> weak = std::static_pointer_cast<ImageLoader>(shared_from_this());
  const std::string widgetName = name();
  ABManager::LoadSingleAsyncWithKey(
      "img", BundleKey(address),
      [address, weak, widgetName](engine::AssetBundle* bundle, const std::string&) {
        if (!bundle) {
          engine::Log::Info("image loader error : " + widgetName);
          LoadFailed(address);
          return;
        }
        auto textures = bundle->LoadAllAssets<engine::Texture2D>();
        if (!textures.empty() && textures.front()) {
          LoadComplete(address, textures.front());
        } else {
          // A bundle without a texture is a failed load: the address may be asked for again.
          engine::Log::Error("image loader error : no texture in the bundle of " + address);
          LoadFailed(address);
        }
      },
      true);
  return true;
}

void ImageLoader::LoadFailed(const std::string& path) {
  // The waiting list goes, so that a later request for the address tries again; the widgets
  // that waited show the failure.
  auto it = loadings.find(path);
  if (it == loadings.end()) return;
  // The list is taken out of the map before the widgets are told, so one that asks again from its
  // failure handler starts a new load and does not alter the list being walked.
  auto waiting = std::move(it->second);
  loadings.erase(it);
  for (auto& w : waiting) {
    if (auto loader = w.lock(); loader && !loader->isDisposed()) loader->onExternalLoadFailed();
  }
}

void ImageLoader::LoadComplete(const std::string& path, engine::Texture2D* source) {
  auto root = nTextrues.find(path);
  // A root that is already cached is kept, because existing wrappers refer to it.
  if (root == nTextrues.end()) root = nTextrues.emplace(path, UITexture::Create(source, true)).first;
  auto it = loadings.find(path);
  // With nobody waiting the texture still stays cached for the next request.
  if (it == loadings.end()) return;
  auto waiting = std::move(it->second);
  loadings.erase(it);
  // This copy keeps the root object alive through the loop even if a callback removes it from the
  // cache.
  const UITexturePtr shared = root->second;
  for (auto& w : waiting) {
    if (auto loader = w.lock(); loader && !loader->isDisposed()) loader->onExternalLoadSuccess(WrapperOver(shared));
  }
}

void ImageLoader::FreeExternal(UITexturePtr texture) {
  if (isDisposed()) return;
  // Gives back the reference taken in LoadExternal. Erasing the entry ensures that the next
  // LoadExternal does not give it back a second time.
  if (auto it = loadUrls.find(_hashCode); it != loadUrls.end()) {
    const std::string old = it->second;
    RemoveLoading(old);
    loadUrls.erase(_hashCode);
  }
  engine::ui::Loader::FreeExternal(std::move(texture));
}

void ImageLoader::onExternalLoadSuccess(UITexturePtr texture) {
  if (isDisposed()) return;
  // The base class receives the texture first, so the callbacks run after the widget has been
  // given its new content.
  engine::ui::Loader::onExternalLoadSuccess(std::move(texture));
  // A callback may add or clear callbacks; the ones present now run.
  auto callbacks = ViewContentChange;
  for (auto& cb : callbacks) {
    if (!cb) continue;
    // Each callback has its own try block, so an exception in one does not keep the rest from
    // running.
    try {
      cb(this);
    } catch (const std::exception& e) {
      engine::Log::Error(engine::MessageAndTrace(e));
    }
  }
}

void ImageLoader::ClearTexture() {
  for (const auto& [address, count] : references) {
    // Widgets still use or await this address, so its root must stay.
    if (count > 0) continue;
    if (auto it = nTextrues.find(address); it != nTextrues.end()) {
      if (it->second) it->second->Dispose();
      // Only the texture map is changed here; the reference entries stay, which keeps the outer
      // loop's iteration valid.
      nTextrues.erase(it);
    }
    if (count < 0) engine::Log::Warning("imagerloader reference count < 0, url = " + address);
  }
}

void ImageLoader::AddCompletCallBack(ContentChange func) {
  if (isDisposed()) return;
  ViewContentChange.push_back(std::move(func));
}

void ImageLoader::OnSpriteCallback(engine::Texture2D* tex, engine::Rect rect) {
  const std::string address = url();
  if (tex) {
    // Measures y from the opposite edge of the texture: with height 100, y 10 and rect height 20
    // the new y is 100 - (10 + 20) = 70.
    engine::Rect flipped(rect.x, static_cast<float>(tex->height()) - (rect.y + rect.height), rect.width, rect.height);
    auto root = std::make_shared<UITexture>(tex, nullptr, flipped, false, false);
    nTextrues[address] = root;
    auto it = loadings.find(address);
    if (it == loadings.end()) return;
    for (auto& w : it->second) {
      if (auto loader = w.lock(); loader && !loader->isDisposed()) loader->onExternalLoadSuccess(root);
    }
  }
  loadings.erase(address);
}

void ImageLoader::Reset() {
  for (auto& [address, root] : nTextrues) {
    // Roots are disposed explicitly, as in ClearTexture, before the map lets go of them; reference
    // counts are not consulted here.
    if (root) root->Dispose();
  }
  nTextrues.clear();
  references.clear();
  loadings.clear();
  loadUrls.clear();
}

}  // namespace Game
