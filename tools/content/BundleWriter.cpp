/*
 * Collects records as JSON values and large data as raw bytes, then serializes both into one
 * bundle blob. Records sit in one array and refer to each other by index, so a record is added
 * first and its index is then handed to AddAsset, AddChild or AddComponent. The shorthands for
 * asset kinds build a field map, store it through AddObject and list the result through AddAsset.
 * Bytes joins header, CBOR document and payload, and Write passes that to WriteFileAtomic, which
 * also works on its own.
 */
#include "tools/content/BundleWriter.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unistd.h>  // getpid

#include "engine/content/BundleFile.h"

namespace morvane::tools {

BundleWriter::BundleWriter(std::string name) : name_(std::move(name)) {}

// Null fields become an empty map, so the stored record still has an object under "fields".
// Records are not removed again, which keeps a returned index valid for later calls.
std::size_t BundleWriter::AddObject(std::string type, std::string name, Json fields) {
  if (fields.is_null()) fields = Json::object();
  Json rec = {{"type", std::move(type)}, {"name", std::move(name)}, {"fields", std::move(fields)}};
  objects_.push_back(std::move(rec));
  return objects_.size() - 1;
}

void BundleWriter::AddAsset(std::string assetName, std::size_t index) {
  assets_.push_back({{"name", std::move(assetName)}, {"object", index}});
}

Json& BundleWriter::Fields(std::size_t index) { return objects_.at(index)["fields"]; }

// The blob value holds payload offset and length: with 10 bytes already stored, adding 4 returns
// {"$blob": [10, 4]} and the next blob starts at 14. Nothing is padded, and equal blobs are stored
// twice.
Json BundleWriter::AddBlob(std::span<const uint8_t> bytes) {
  const std::size_t offset = payload_.size();
  payload_.insert(payload_.end(), bytes.begin(), bytes.end());
  return Json{{"$blob", Json::array({offset, bytes.size()})}};
}

Json BundleWriter::AddBlob(std::string_view bytes) {
  return AddBlob(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Json BundleWriter::Ref(std::size_t index) { return Json{{"$ref", index}}; }

Json BundleWriter::ExternalRef(std::string bundle, std::string asset) {
  return Json{{"$bundle", std::move(bundle)}, {"$asset", std::move(asset)}};
}

std::size_t BundleWriter::AddText(std::string assetName, std::string_view text) {
  // The record takes a copy of assetName here, because the next line moves it away.
  std::size_t i = AddObject("TextAsset", assetName, {{"text", std::string(text)}});
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddBytes(std::string assetName, std::span<const uint8_t> bytes) {
  std::size_t i = AddObject("TextAsset", assetName, {{"bytes", AddBlob(bytes)}});
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddTexture(std::string assetName, int width, int height, std::span<const uint8_t> pixels,
                                     int format) {
  Json f = {{"width", width}, {"height", height}, {"format", format}, {"pixels", AddBlob(pixels)}};
  std::size_t i = AddObject("Texture2D", assetName, std::move(f));
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddShader(std::string assetName, std::string shaderName, std::vector<Pass> passes) {
  Json ps = Json::array();
  for (auto& p : passes) {
    Json tags = Json::array();
    // An array of pairs keeps the order and any repeated keys, which a JSON map would not.
    for (auto& [k, v] : p.tags) tags.push_back(Json::array({k, v}));
    ps.push_back({{"name", p.name}, {"tags", std::move(tags)}});
  }
  std::size_t i = AddObject("Shader", std::move(shaderName), {{"passes", std::move(ps)}});
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddAudioClip(std::string assetName, std::span<const uint8_t> wav) {
  Json fields = Json::object();
  fields["wav"] = AddBlob(wav);
  const std::size_t index = AddObject("AudioClip", assetName, std::move(fields));
  AddAsset(std::move(assetName), index);
  return index;
}

namespace {
// An asset's object name as the engine gives it: the file name without folders and extension.
std::string StemOf(const std::string& assetName) { return std::filesystem::path(assetName).stem().string(); }
}  // namespace

std::size_t BundleWriter::AddMesh(std::string assetName, std::span<const float> xyz, int subMeshCount) {
  std::vector<uint8_t> bytes(xyz.size_bytes());
  // An empty span may carry a null pointer, which memcpy must not get even for 0 bytes. The floats
  // keep the machine's byte order, 12 bytes per vertex.
  if (!bytes.empty()) std::memcpy(bytes.data(), xyz.data(), bytes.size());
  Json f = {{"vertices", AddBlob(bytes)}, {"subMeshCount", subMeshCount}};
  const std::size_t i = AddObject("Mesh", StemOf(assetName), std::move(f));
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddMaterial(std::string assetName, Json shader, Json fields) {
  if (!fields.is_object()) fields = Json::object();
  // Assigned last, so the shader argument replaces a "shader" entry inside fields.
  fields["shader"] = std::move(shader);
  const std::size_t i = AddObject("Material", StemOf(assetName), std::move(fields));
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddFont(std::string assetName, std::vector<std::string> fontNames,
                                  std::span<const uint8_t> data) {
  Json f = {{"fontNames", fontNames}};
  // Without data the key is left out, rather than pointing at an empty blob.
  if (!data.empty()) f["data"] = AddBlob(data);
  std::size_t i = AddObject("Font", assetName, std::move(f));
  AddAsset(std::move(assetName), i);
  return i;
}

std::size_t BundleWriter::AddGameObject(std::string name, bool active, int layer, std::string tag) {
  Json f = {{"active", active}, {"layer", layer}, {"children", Json::array()}, {"components", Json::array()}};
  if (!tag.empty()) f["tag"] = std::move(tag);
  return AddObject("GameObject", std::move(name), std::move(f));
}

void BundleWriter::AddChild(std::size_t parent, std::size_t child) { Fields(parent)["children"].push_back(Ref(child)); }

void BundleWriter::SetLocalPose(std::size_t gameObject, std::array<float, 3> position, std::array<float, 4> rotation,
                                std::array<float, 3> scale) {
  Json& f = Fields(gameObject);
  f["localPosition"] = position;
  f["localRotation"] = rotation;
  f["localScale"] = scale;
}

std::size_t BundleWriter::AddComponent(std::size_t gameObject, std::string type, Json fields) {
  // The component must exist before it can be linked, since the link is its index. Its record has
  // an empty name and is not listed as an asset.
  std::size_t i = AddObject(std::move(type), {}, std::move(fields));
  Fields(gameObject)["components"].push_back(Ref(i));
  return i;
}

std::vector<uint8_t> BundleWriter::Bytes() const {
  Json doc = {{"name", name_}, {"assets", assets_}, {"objects", objects_}};
  std::vector<uint8_t> cbor = Json::to_cbor(doc);
  // Blob offsets count from the start of the payload, so they hold whatever length the CBOR part
  // turns out to have.
  std::vector<uint8_t> out = engine::content::MakeBundleHeader(cbor.size(), payload_.size());
  out.insert(out.end(), cbor.begin(), cbor.end());
  out.insert(out.end(), payload_.begin(), payload_.end());
  return out;
}

void BundleWriter::Write(const std::filesystem::path& path) const { WriteFileAtomic(path, Bytes()); }

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  auto tmp = path;
  // The temporary file lies in the target's folder, so the rename stays on one file system. The
  // process id keeps two processes writing the same path apart: version.json becomes
  // version.json.tmp42 for process 42.
  tmp += ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + tmp.string());
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Flush and close stand left of && so that they run even after a failed write; otherwise the
  // handle would leak. Buffered data may fail to reach the file as late as here.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::remove(tmp.c_str());
    throw std::runtime_error("cannot write " + tmp.string());
  }
  std::error_code ec;
  // Rename replaces an existing file in one step, so a reader finds the old content or the new.
  // The error_code form does not throw, which leaves room to delete the temporary file first.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    throw std::runtime_error("cannot rename onto " + path.string() + ": " + ec.message());
  }
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view text) {
  WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace morvane::tools
