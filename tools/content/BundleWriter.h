#pragma once
// Writes bundles in the engine's container: records are added one by one, large data goes into
// the payload as blobs, and the result is written atomically (temporary file, then rename).
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane::tools {

using Json = nlohmann::json;

class BundleWriter {
 public:
  explicit BundleWriter(std::string name = {});

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // A record; returns its index.
  std::size_t AddObject(std::string type, std::string name, Json fields = Json::object());
  // Lists record `index` as an asset named `assetName` (asset order is call order).
  void AddAsset(std::string assetName, std::size_t index);
  Json& Fields(std::size_t index);

  // Appends bytes to the payload; returns the blob value to store in a field.
  Json AddBlob(std::span<const uint8_t> bytes);
  Json AddBlob(std::string_view bytes);
  static Json Ref(std::size_t index);
  static Json ExternalRef(std::string bundle, std::string asset);

  // Shorthands for the engine's own asset kinds; each returns the record index.
  std::size_t AddText(std::string assetName, std::string_view text);
  std::size_t AddBytes(std::string assetName, std::span<const uint8_t> bytes);
  std::size_t AddTexture(std::string assetName, int width, int height, std::span<const uint8_t> pixels,
                         int format = 4 /* RGBA32 */);
  struct Pass {
    std::string name;
    std::vector<std::pair<std::string, std::string>> tags;
  };
  std::size_t AddShader(std::string assetName, std::string shaderName, std::vector<Pass> passes = {});
  // A sound clip from a WAV file.
  std::size_t AddAudioClip(std::string assetName, std::span<const uint8_t> wav);
  std::size_t AddFont(std::string assetName, std::vector<std::string> fontNames, std::span<const uint8_t> data = {});
  // A mesh from x y z triples (its bounds follow from them). Meshes and materials are named
  // after the asset's file name without its extension ("assets/role/body.mesh" -> "body").
  std::size_t AddMesh(std::string assetName, std::span<const float> xyz, int subMeshCount = 1);
  // A material of the shader record `shader` (a Ref or ExternalRef); `fields` adds any other
  // field of the material record ("floats", "colors", "textures", "renderQueue", ...).
  std::size_t AddMaterial(std::string assetName, Json shader, Json fields = Json::object());

  // Templates: a game object record (not yet an asset), children and components.
  std::size_t AddGameObject(std::string name, bool active = true, int layer = 0, std::string tag = {});
  void AddChild(std::size_t parent, std::size_t child);
  // The game object's local pose (rotation as x y z w).
  void SetLocalPose(std::size_t gameObject, std::array<float, 3> position, std::array<float, 4> rotation = {0, 0, 0, 1},
                    std::array<float, 3> scale = {1, 1, 1});
  std::size_t AddComponent(std::size_t gameObject, std::string type, Json fields = Json::object());

  std::vector<uint8_t> Bytes() const;
  void Write(const std::filesystem::path& path) const;

 private:
  std::string name_;
  Json objects_ = Json::array();
  Json assets_ = Json::array();
  std::vector<uint8_t> payload_;
};

// Writes bytes to a temporary file beside `path`, flushes it and renames it over `path`,
// creating the folders on the way. Throws std::runtime_error on failure.
void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

}  // namespace morvane::tools
