#pragma once
// The UI package's loader extension: every image loader the UI makes is an ImageLoader. An
// external address is loaded from a single-use "img" bundle through the bundle manager; one
// root texture is shared by every widget showing the same address, each widget getting its own
// wrapper over it; counts say how many widgets hold each address, and ClearTexture frees the
// roots nobody holds. Scripts may hang callbacks on a widget that run each time it receives an
// image. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/graphics/Texture.h"
#include "engine/ui/Loader.h"

namespace Game {

class ImageLoader : public engine::ui::Loader {
 public:
  using ContentChange = std::function<void(ImageLoader*)>;

  static inline std::unordered_map<std::string, engine::ui::UITexturePtr> nTextrues;
  static inline std::unordered_map<std::string, int32_t> references;
  static inline std::unordered_map<std::string, std::vector<std::weak_ptr<ImageLoader>>> loadings;
  static inline std::unordered_map<int32_t, std::string> loadUrls;

  int32_t _hashCode = 0;
  std::vector<ContentChange> ViewContentChange;

  void Dispose() override;
  void LoadExternal() override;
  void FreeExternal(engine::ui::UITexturePtr texture) override;
  void onExternalLoadSuccess(engine::ui::UITexturePtr texture) override;

  // Frees the root textures that no widget holds.
  static void ClearTexture();
  void AddCompletCallBack(ContentChange func);
  void ClearCompletCallBack() { ViewContentChange.clear(); }

  // The bundle key of an address: lower-cased, every ".png" and ".jpg" removed.
  static std::string BundleKey(const std::string& address);

  // Tests: forgets every texture, count and waiting list.
  static void Reset();

  // Internal.
  void RemoveLoading(const std::string& path);
  bool LoadFromBundleAsync();
  static void LoadComplete(const std::string& path, engine::Texture2D* source);
  void OnSpriteCallback(engine::Texture2D* tex, engine::Rect rect);

 protected:
  void CreateDisplayObject() override;

 private:
  // A wrapper of its own over the whole root of `path`.
  static engine::ui::UITexturePtr WrapperOver(const engine::ui::UITexturePtr& root);
  static void LoadFailed(const std::string& path);
};

}  // namespace Game
