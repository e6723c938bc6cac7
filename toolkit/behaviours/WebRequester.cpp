/*
 * Runs each web request as a coroutine on one shared scene behaviour. A public method moves its
 * arguments into the matching static routine and starts it; the routine sends the request,
 * suspends until it has finished and then reports. The routines take their parameters by value,
 * because the coroutine frame must own the strings, bytes and functions across the suspension;
 * references could dangle. An empty callback is allowed: each routine tests it before the call.
 */
#include "toolkit/behaviours/WebRequester.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequestMedia.h"

namespace Game {

using engine::WebRequest;
using engine::WebRequestResult;

namespace {

// Rules out the two error results only, so it is wider than the test for Success in
// DownloadFileRoutine.
bool Succeeded(const WebRequest& r) {
  return r.result() != WebRequestResult::ConnectionError && r.result() != WebRequestResult::ProtocolError;
}

}  // namespace

WebRequester* WebRequester::Instance() {
  // Created on first use and again after the old one was destroyed, so callers should ask for it
  // each time rather than keep the pointer.
  if (!instance) instance = engine::GameObject::Create("WebRequester")->AddComponent<WebRequester>();
  return instance.get();
}

void WebRequester::OnDestroy() {
  // Only the stored requester clears the handle; destroying another component of this type leaves
  // the shared one in place.
  if (instance.get() == this) instance = nullptr;
}

void WebRequester::Get(std::string url, RequestResult actionResult) {
  StartRoutine(GetRoutine(std::move(url), std::move(actionResult)));
}

void WebRequester::DownloadFile(std::string url, std::string downloadFilePathAndName, RequestResult actionResult) {
  StartRoutine(DownloadFileRoutine(std::move(url), std::move(downloadFilePathAndName), std::move(actionResult)));
}

void WebRequester::GetTexture(std::string url, std::function<void(engine::Texture2D*)> actionResult) {
  StartRoutine(GetTextureRoutine(std::move(url), std::move(actionResult)));
}

void WebRequester::GetAssetBundle(std::string url, std::function<void(engine::AssetBundle*)> actionResult) {
  StartRoutine(GetAssetBundleRoutine(std::move(url), std::move(actionResult)));
}

void WebRequester::GetAudioClip(std::string url, std::function<void(engine::AudioClip*)> actionResult,
                                engine::AudioType audioType) {
  StartRoutine(GetAudioClipRoutine(std::move(url), std::move(actionResult), audioType));
}

void WebRequester::Post(std::string serverURL, std::vector<engine::MultipartFormSection> lstformData,
                        RequestResult actionResult) {
  StartRoutine(PostRoutine(std::move(serverURL), std::move(lstformData), std::move(actionResult)));
}

void WebRequester::UploadByPut(std::string url, std::vector<uint8_t> contentBytes, std::function<void(bool)> actionResult) {
  StartRoutine(UploadByPutRoutine(std::move(url), std::move(contentBytes), std::move(actionResult)));
}

engine::Routine WebRequester::GetRoutine(std::string url, RequestResult actionResult) {
  auto request = WebRequest::Get(std::move(url));
  request->SendWebRequest();
  co_await *request;
  if (actionResult) actionResult(request);
  // Disposed after the callback, which must take what it needs from the request before it returns.
  request->Dispose();
}

engine::Routine WebRequester::DownloadFileRoutine(std::string url, std::string path, RequestResult actionResult) {
  // The temporary file lies beside the target, as map.bin.tmp does for map.bin, so the rename
  // stays within one directory and need not cross file systems.
  const std::string temp = path + ".tmp";
  auto request = WebRequest::GetFile(std::move(url), temp);
  request->SendWebRequest();
  co_await *request;
  // The file handler has closed the file by now; only a whole body replaces the target.
  std::error_code ec;
  if (request->result() == WebRequestResult::Success) {
    // The rename replaces an existing target. Until then a former file at path is untouched, so a
    // broken transfer does not damage it.
    std::filesystem::rename(temp, path, ec);
    if (ec) engine::Log::Error("DownloadFile: cannot replace " + path + ": " + ec.message());
  }
  // Covers both a failed transfer and a failed rename. The call to remove overwrites ec, so the
  // rename error has to be logged before it; an error from remove itself is ignored.
  if (ec || request->result() != WebRequestResult::Success) std::filesystem::remove(temp, ec);
  if (actionResult) actionResult(request);
}

engine::Routine WebRequester::GetTextureRoutine(std::string url, std::function<void(engine::Texture2D*)> actionResult) {
  auto request = engine::WebRequestTexture::GetTexture(std::move(url));
  request->SendWebRequest();
  co_await *request;
  engine::Texture2D* texture = nullptr;
  if (Succeeded(*request)) {
    // Without a handler of this type the callback gets null, just as after an error.
    if (auto* handler = request->handlerAs<engine::DownloadHandlerTexture>()) texture = handler->texture();
  }
  if (actionResult) actionResult(texture);
}

engine::Routine WebRequester::GetAssetBundleRoutine(std::string url,
                                                    std::function<void(engine::AssetBundle*)> actionResult) {
  auto request = engine::WebRequestAssetBundle::GetAssetBundle(std::move(url));
  request->SendWebRequest();
  co_await *request;
  engine::AssetBundle* bundle = nullptr;
  if (Succeeded(*request)) {
    if (auto* handler = request->handlerAs<engine::DownloadHandlerAssetBundle>()) bundle = handler->assetBundle();
  }
  if (actionResult) actionResult(bundle);
}

engine::Routine WebRequester::GetAudioClipRoutine(std::string url, std::function<void(engine::AudioClip*)> actionResult,
                                                  engine::AudioType audioType) {
  auto request = engine::WebRequestMultimedia::GetAudioClip(std::move(url), audioType);
  request->SendWebRequest();
  co_await *request;
  // Unlike the texture and bundle routines, this one stays silent on failure, so a waiting caller
  // needs another way to notice it. A success without a matching handler still calls back, with
  // null.
  if (Succeeded(*request) && actionResult) {
    auto* handler = request->handlerAs<engine::DownloadHandlerAudioClip>();
    actionResult(handler ? handler->audioClip() : nullptr);
  }
  request->Dispose();
}

engine::Routine WebRequester::PostRoutine(std::string url, std::vector<engine::MultipartFormSection> form,
                                          RequestResult actionResult) {
  auto request = WebRequest::Post(std::move(url), std::move(form));
  request->SendWebRequest();
  co_await *request;
  if (actionResult) actionResult(request);
}

engine::Routine WebRequester::UploadByPutRoutine(std::string url, std::vector<uint8_t> bytes,
                                                 std::function<void(bool)> actionResult) {
  auto request = WebRequest::Put(std::move(url), std::move(bytes));
  request->SendWebRequest();
  co_await *request;
  // The request is not handed out, so the caller cannot tell a connection error from an error
  // status.
  if (actionResult) actionResult(Succeeded(*request));
}

}  // namespace Game
