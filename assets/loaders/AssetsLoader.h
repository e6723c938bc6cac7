#pragma once
// Texts, bytes and textures out of single-use bundles: the first asset of the bundle of a key,
// loaded through the "ui" bucket (texts, bytes) or the "img" bucket (textures) with auto-unload,
// so the bundle goes right after and the extracted asset stays. Every request gets a mission of
// its own; the bucket merges the bundle loads. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/graphics/Texture.h"

class AssetsLoader {
 public:
  using TextCallback = std::function<void(const std::optional<std::string>& text)>;
  using BytesCallback = std::function<void(const std::optional<std::vector<uint8_t>>& bytes)>;
  using TextureCallback = std::function<void(engine::Texture2D* texture)>;

  struct AssetMission : std::enable_shared_from_this<AssetMission> {
    // Extracts the request's kind of result from the bundle (null for no bundle) and hands it to
    // the requester.
    std::function<void(engine::AssetBundle*)> load;
    void OnABComplete(engine::AssetBundle* bundle, const std::string& key);
  };

  static inline std::vector<std::shared_ptr<AssetMission>> missions;

  // A bundle that fails to load answers null.
  static void LoadTextAsync(const std::string& key, TextCallback callback);
  static void LoadBytesAsync(const std::string& key, BytesCallback callback);
  static void LoadTextrueAsync(const std::string& key, TextureCallback callback);
  // The first asset whose name contains `key` (ASCII case ignored), loaded now; null when none.
  static engine::Object* LoadAsset(engine::AssetBundle* ab, const std::string& key);

  static void RemoveMission(AssetMission* mission);
  static void Reset() { missions.clear(); }
};
