#pragma once
// UI textures and image loaders.
//
// A UI texture wraps an engine texture: a root texture covers the engine texture and may own it
// (disposing the root then destroys the engine texture); other UI textures cover a region of a
// root and share its engine texture.
//
// An image loader shows the image at its address (url). An address "ui://package/image" names an
// image of a loaded package; any other address is external and goes to LoadExternal(), which an
// extension overrides (Config::SetLoaderExtension) to load it from elsewhere and answer with
// onExternalLoadSuccess or onExternalLoadFailed. When an external image is replaced or the
// loader is disposed, FreeExternal() gets the texture back.
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/UIObject.h"

namespace engine::ui {

class UITexture : public std::enable_shared_from_this<UITexture> {
 public:
  // A root over the whole engine texture.
  static std::shared_ptr<UITexture> Create(engine::Texture* texture, bool destroyTextureOnDispose = true);
  // A root of `width` x `height` pixels (for a texture that is not there, or not yet).
  static std::shared_ptr<UITexture> Create(engine::Texture* texture, int width, int height,
                                           bool destroyTextureOnDispose = true);
  // A texture over `region` of `root`'s root (not rotated unless asked).
  static std::shared_ptr<UITexture> Create(const std::shared_ptr<UITexture>& root, Rect region, bool rotated = false);

  engine::Texture* nativeTexture() const;
  // The root this texture covers (itself for a root).
  std::shared_ptr<UITexture> root() const;
  bool isRoot() const { return !root_; }
  const Rect& region() const { return region_; }
  bool rotated() const { return rotated_; }
  int width() const { return static_cast<int>(region_.width); }
  int height() const { return static_cast<int>(region_.height); }
  bool destroyTextureOnDispose() const { return destroyOnDispose_; }
  // True when both cover the same engine texture.
  bool IsSameTexture(const UITexture& other) const;

  // A root that owns its engine texture destroys it; every texture forgets it.
  void Dispose();
  bool disposed() const;

  UITexture(engine::Texture* texture, std::shared_ptr<UITexture> root, Rect region, bool rotated, bool destroyOnDispose);

 private:
  engine::Handle<engine::Texture> texture_;
  std::shared_ptr<UITexture> root_;
  Rect region_;
  bool rotated_ = false;
  bool destroyOnDispose_ = false;
  bool disposed_ = false;
};

using UITexturePtr = std::shared_ptr<UITexture>;

class Loader : public UIObject {
 public:
  const std::string& url() const { return url_; }
  // Changing the address drops what is shown and loads the new address ("" shows nothing).
  void setUrl(std::string url);
  // Shows `texture` directly (the address becomes "").
  void setTexture(UITexturePtr texture);
  // What is shown now (null while loading, after a failure or with no address).
  const UITexturePtr& texture() const { return texture_; }
  // True after the last load failed (unknown package image, or an external failure).
  bool errorState() const { return error_; }
  // Times onExternalLoadSuccess delivered a texture (tests and screens read it).
  int externalLoads() const { return externalLoads_; }

  void Dispose() override;

  // Hooks of the loader extension.
  virtual void LoadExternal();
  virtual void FreeExternal(UITexturePtr texture);
  virtual void onExternalLoadSuccess(UITexturePtr texture);
  virtual void onExternalLoadFailed();

 private:
  void ClearContent();
  void LoadContent();

  std::string url_;
  UITexturePtr texture_;
  bool external_ = false;
  bool error_ = false;
  int externalLoads_ = 0;
};

}  // namespace engine::ui
