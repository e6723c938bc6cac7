#pragma once
// Simple web requests run as routines on one shared behaviour: each operation starts a routine
// that sends its request, waits until it has finished, builds the result and hands it to the
// given function on the main thread. No request sets headers, a time-out or retries. The
// behaviour's object is not kept across scene loads: a pending request ends with it, unanswered.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/graphics/Texture.h"
#include "engine/net/WebRequest.h"

namespace Game {

class WebRequester : public engine::Behaviour {
 public:
  using RequestResult = std::function<void(const std::shared_ptr<engine::WebRequest>&)>;

  // The shared requester; made on a new scene object "WebRequester" when there is no live one.
  static WebRequester* Instance();

  // GET url; the finished request, whatever its outcome, then disposed.
  void Get(std::string url, RequestResult actionResult);
  // GET url into the file; the finished request, whatever its outcome. The body goes to the
  // file's ".tmp" companion first and replaces the file only when the whole body arrived.
  void DownloadFile(std::string url, std::string downloadFilePathAndName, RequestResult actionResult);
  // The texture (CPU-readable), or null on a network error or an error status.
  void GetTexture(std::string url, std::function<void(engine::Texture2D*)> actionResult);
  // The bundle, or null on a network error or an error status.
  void GetAssetBundle(std::string url, std::function<void(engine::AssetBundle*)> actionResult);
  // The clip, only when there was neither a network error nor an error status; no call
  // otherwise. The request is disposed in every case.
  void GetAudioClip(std::string url, std::function<void(engine::AudioClip*)> actionResult, engine::AudioType audioType);
  // POST of the form sections; the finished request, whatever its outcome.
  void Post(std::string serverURL, std::vector<engine::MultipartFormSection> lstformData, RequestResult actionResult);
  // PUT of the bytes as the raw body without a content type; true when there was neither a
  // network error nor an error status.
  void UploadByPut(std::string url, std::vector<uint8_t> contentBytes, std::function<void(bool)> actionResult);

  void OnDestroy() override;
  // Tests: no stored instance.
  static void ResetForTests() { instance = nullptr; }

 private:
  static engine::Routine GetRoutine(std::string url, RequestResult actionResult);
  static engine::Routine DownloadFileRoutine(std::string url, std::string path, RequestResult actionResult);
  static engine::Routine GetTextureRoutine(std::string url, std::function<void(engine::Texture2D*)> actionResult);
  static engine::Routine GetAssetBundleRoutine(std::string url, std::function<void(engine::AssetBundle*)> actionResult);
  static engine::Routine GetAudioClipRoutine(std::string url, std::function<void(engine::AudioClip*)> actionResult,
                                             engine::AudioType audioType);
  static engine::Routine PostRoutine(std::string url, std::vector<engine::MultipartFormSection> form,
                                     RequestResult actionResult);
  static engine::Routine UploadByPutRoutine(std::string url, std::vector<uint8_t> bytes,
                                            std::function<void(bool)> actionResult);

  static inline engine::Handle<WebRequester> instance;
};

}  // namespace Game
