/*
 * Turns downloaded bodies into textures, asset bundles and audio clips. Bytes gather in
 * DownloadHandlerMemory on the thread that runs the transfer, and its End calls Decode only after
 * a success; texture and clip handlers decode there, while the bundle handler leaves the body as
 * it is. The accessors then build the engine object once, keep a handle to it and give up the
 * intermediate data. The request functions at the end pair a GET with the matching handler.
 */
#include "engine/net/WebRequestMedia.h"

#include <algorithm>


namespace engine {

namespace {

// A length the server announces is only a hint: never reserve more than this up front.
constexpr int64_t kMaxReserve = 64 << 20;

// The file name of a URL (without query), for naming what it brings.
std::string NameOf(const std::string& url) {
  // The query goes first, as it may hold slashes and dots of its own: sfx/hit.wav?v=2 becomes
  // sfx/hit.wav, then hit.wav, then hit.
  std::string path = url.substr(0, url.find_first_of("?#"));
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool DownloadHandlerMemory::Begin(long, int64_t contentLength) {
  data_.clear();
  if (contentLength > 0) data_.reserve(static_cast<std::size_t>(std::min(contentLength, kMaxReserve)));
  return true;
}

bool DownloadHandlerMemory::Receive(const uint8_t* data, std::size_t size) {
  data_.insert(data_.end(), data, data + size);
  return true;
}

void DownloadHandlerMemory::End(bool succeeded) {
  succeeded_ = succeeded;
  if (succeeded) Decode();
}

// Text the decoder leaves in decodeError_ comes back through error(), which makes Transfer end the
// request as a data-processing error.
void DownloadHandlerTexture::Decode() { image_ = ImageDecoder::Decode(data_, &decodeError_); }

Texture2D* DownloadHandlerTexture::texture() {
  if (!made_) {
    // Set before trying, so a failed body is not tried again. Asking before the request has
    // finished would therefore settle on null for good.
    made_ = true;
    if (image_) {
      auto* tex = Object::New<Texture2D>();
      tex->Reinitialize(image_->width, image_->height, TextureFormat::RGBA32, std::move(image_->rgba));
      tex->setReadable(readable_);
      texture_ = tex;
      image_.reset();
    }
  }
  return texture_.get();
}

AssetBundle* DownloadHandlerAssetBundle::assetBundle() {
  if (!made_) {
    made_ = true;
    // The bundle reader logs what is wrong with a body that is no bundle.
    if (succeeded()) bundle_ = AssetBundle::LoadFromMemory(std::move(data_));
  }
  return bundle_.get();
}

void DownloadHandlerAudioClip::Decode() {
  if (type_ != AudioType::WAV) {
    decodeError_ = "audio type " + std::to_string(static_cast<int>(type_)) + " is not decoded";
    return;
  }
  try {
    wav_ = ReadWav(data_);
  } catch (const WavError& e) {
    decodeError_ = e.what();
  }
}

AudioClip* DownloadHandlerAudioClip::audioClip() {
  if (!made_) {
    made_ = true;
    if (wav_) {
      // samples counts all channels together: 88200 samples in 2 channels are 44100 frames.
      const int frames = static_cast<int>(wav_->samples.size() / static_cast<std::size_t>(wav_->channels));
      if (auto* clip = AudioClip::Create(name_, frames, wav_->channels, wav_->frequency)) {
        clip->SetData(wav_->samples, 0);
        clip_ = clip;
      }
      wav_.reset();
    }
  }
  return clip_.get();
}

std::shared_ptr<WebRequest> WebRequestTexture::GetTexture(std::string url, bool nonReadable) {
  auto r = std::make_shared<WebRequest>("GET", std::move(url));
  r->downloadHandler = std::make_shared<DownloadHandlerTexture>(!nonReadable);
  return r;
}

std::shared_ptr<WebRequest> WebRequestAssetBundle::GetAssetBundle(std::string url) {
  auto r = std::make_shared<WebRequest>("GET", std::move(url));
  r->downloadHandler = std::make_shared<DownloadHandlerAssetBundle>();
  return r;
}

std::shared_ptr<WebRequest> WebRequestMultimedia::GetAudioClip(std::string url, AudioType audioType) {
  // The url is copied, not moved, because NameOf still needs it on the next line.
  auto r = std::make_shared<WebRequest>("GET", url);
  r->downloadHandler = std::make_shared<DownloadHandlerAudioClip>(NameOf(url), audioType);
  return r;
}

}  // namespace engine
