#pragma once
// Web requests for media: a texture, an asset bundle or a sound clip fetched by GET. The body is
// decoded on the request's thread once it has arrived; the engine object is made on the main
// thread the first time it is asked for, after the request has finished. A failed request, or a
// body that does not decode, gives no object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include "engine/content/AssetBundle.h"
#include "engine/graphics/Texture.h"
#include "engine/io/ImageDecoder.h"
#include "engine/net/WebRequest.h"

namespace engine {

// Collects the body in memory, as the buffer handler does.
class DownloadHandlerMemory : public DownloadHandler {
 public:
  bool Begin(long, int64_t contentLength) override;
  bool Receive(const uint8_t* data, std::size_t size) override;
  void End(bool succeeded) override;
  const std::vector<uint8_t>& data() const { return data_; }
  bool succeeded() const { return succeeded_; }

 protected:
  // On the request's thread, once a whole body has arrived.
  virtual void Decode() {}
  std::vector<uint8_t> data_;

 private:
  bool succeeded_ = false;
};

class DownloadHandlerTexture final : public DownloadHandlerMemory {
 public:
  explicit DownloadHandlerTexture(bool readable = true) : readable_(readable) {}
  // The texture (made once, main thread); null when the request failed or the body is no image.
  Texture2D* texture();
  std::string error() const override { return decodeError_; }

 private:
  void Decode() override;
  bool readable_;
  std::optional<DecodedImage> image_;
  std::string decodeError_;
  Handle<Texture2D> texture_;
  bool made_ = false;
};

class DownloadHandlerAssetBundle final : public DownloadHandlerMemory {
 public:
  // The bundle (loaded once, main thread); null when the request failed or the body is no bundle.
  AssetBundle* assetBundle();

 private:
  Handle<AssetBundle> bundle_;
  bool made_ = false;
};

class DownloadHandlerAudioClip final : public DownloadHandlerMemory {
 public:
  DownloadHandlerAudioClip(std::string name, AudioType type) : name_(std::move(name)), type_(type) {}
  // The clip (made once, main thread); null when the request failed, the type is not one this
  // engine decodes (WAV only) or the body does not decode.
  AudioClip* audioClip();
  std::string error() const override { return decodeError_; }

 private:
  void Decode() override;
  std::string name_;
  AudioType type_;
  std::optional<WavData> wav_;
  std::string decodeError_;
  Handle<AudioClip> clip_;
  bool made_ = false;
};

struct WebRequestTexture {
  static std::shared_ptr<WebRequest> GetTexture(std::string url, bool nonReadable = false);
};

struct WebRequestAssetBundle {
  static std::shared_ptr<WebRequest> GetAssetBundle(std::string url);
};

struct WebRequestMultimedia {
  static std::shared_ptr<WebRequest> GetAudioClip(std::string url, AudioType audioType);
};

}  // namespace engine
