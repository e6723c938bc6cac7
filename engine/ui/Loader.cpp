/*
 * Implements UI textures as roots and regions over one engine texture, and the loader that shows
 * one of them at a time. A region asks its root for the engine texture. The loader clears its old
 * content before it takes a new address or texture, then resolves package addresses at once and
 * hands the others to the LoadExternal hook. The external_ flag remembers whether the current
 * texture came from that hook and must go back through FreeExternal.
 */
#include "engine/ui/Loader.h"

#include "engine/ui/Package.h"

namespace engine::ui {

// --- textures ---

UITexture::UITexture(engine::Texture* texture, std::shared_ptr<UITexture> root, Rect region, bool rotated,
                     bool destroyOnDispose)
    : texture_(texture), root_(std::move(root)), region_(region), rotated_(rotated), destroyOnDispose_(destroyOnDispose) {}

std::shared_ptr<UITexture> UITexture::Create(engine::Texture* texture, bool destroyTextureOnDispose) {
  return Create(texture, texture ? texture->width() : 0, texture ? texture->height() : 0, destroyTextureOnDispose);
}

std::shared_ptr<UITexture> UITexture::Create(engine::Texture* texture, int width, int height,
                                             bool destroyTextureOnDispose) {
  Rect whole(0, 0, static_cast<float>(width > 0 ? width : 0), static_cast<float>(height > 0 ? height : 0));
  return std::make_shared<UITexture>(texture, nullptr, whole, false, destroyTextureOnDispose);
}

std::shared_ptr<UITexture> UITexture::Create(const std::shared_ptr<UITexture>& root, Rect region, bool rotated) {
  if (!root) return nullptr;
  // Regions never nest: a region made from another region hangs on the same root, and its
  // rectangle is in root coordinates, not relative to the region passed in.
  auto base = root->root();
  return std::make_shared<UITexture>(base->nativeTexture(), base, region, rotated, false);
}

engine::Texture* UITexture::nativeTexture() const {
  if (root_) return root_->nativeTexture();
  return disposed_ ? nullptr : texture_.get();
}

std::shared_ptr<UITexture> UITexture::root() const {
  if (root_) return root_;
  // shared_from_this throws std::bad_weak_ptr for an object no shared_ptr owns, so textures should
  // come from Create.
  return std::const_pointer_cast<UITexture>(shared_from_this());
}

bool UITexture::IsSameTexture(const UITexture& other) const {
  auto* a = nativeTexture();
  // Two textures without an engine texture do not count as the same.
  return a != nullptr && a == other.nativeTexture();
}

void UITexture::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (!root_ && destroyOnDispose_) {
    if (auto* t = texture_.get()) engine::Object::Destroy(t);
  }
  texture_ = nullptr;
}

bool UITexture::disposed() const { return disposed_ || (root_ && root_->disposed()); }

// --- loader ---

void Loader::setUrl(std::string url) {
  // Setting the same address again does nothing, even after a failed load; set "" first to retry.
  if (isDisposed() || url == url_) return;
  ClearContent();
  url_ = std::move(url);
  LoadContent();
}

void Loader::setTexture(UITexturePtr texture) {
  if (isDisposed()) return;
  ClearContent();
  url_.clear();
  texture_ = std::move(texture);
  external_ = false;
}

void Loader::ClearContent() {
  error_ = false;
  // Moved out first, so the loader is already empty when the FreeExternal override runs.
  auto old = std::move(texture_);
  texture_ = nullptr;
  if (old && external_) FreeExternal(std::move(old));
  external_ = false;
}

void Loader::LoadContent() {
  if (url_.empty()) return;
  if (url_.starts_with(Package::URLPrefix)) {
    texture_ = Package::GetImageByURL(url_);
    external_ = false;
    error_ = texture_ == nullptr;
    return;
  }
  LoadExternal();
}

void Loader::LoadExternal() {
  // The plain loader has nowhere to load from; extensions override this.
  onExternalLoadFailed();
}

void Loader::FreeExternal(UITexturePtr texture) {}

void Loader::onExternalLoadSuccess(UITexturePtr texture) {
  if (isDisposed()) return;
  if (!texture) {
    onExternalLoadFailed();
    return;
  }
  texture_ = std::move(texture);
  external_ = true;
  error_ = false;
  ++externalLoads_;
}

void Loader::onExternalLoadFailed() {
  if (isDisposed()) return;
  error_ = true;
}

void Loader::Dispose() {
  if (isDisposed()) return;
  // Comes before the base Dispose because the success and failure hooks ignore a disposed loader.
  ClearContent();
  UIObject::Dispose();
}

}  // namespace engine::ui
