/*
 * Serves single assets to scripts from a cache backed by "ui" bundles. A request files its
 * function under the asset key, counts a user, then answers from the cache, joins a running load
 * or starts one. When the bundle arrives, OnABDone caches its first asset and
 * LoadSingleAssetComplete calls the waiting functions. When the last user leaves, the key goes
 * onto m_DeleteList, and UnLoadDeleteList frees it after its delay. All the static maps except
 * m_KeyMapUrl use the key from GetKey.
 */
#include "startup/loaders/SingleAssetLoader.h"

#include "assets/bundles/ABManager.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "startup/loaders/ScriptFunctions.h"

namespace Game {

// Maps ("exr", "sky") to "texture/sky", the same key as ("texture", "sky"), so both share one
// cache entry, count and load.
std::string SingleAssetLoader::GetKey(const std::string& type, const std::string& url) {
  std::string folder = type;
  if (type == SingleAssetType::Exr) folder = SingleAssetType::Texture;
  else if (type == SingleAssetType::TextAsset) folder = SingleAssetType::Animation;
  return folder + "/" + url;
}

void SingleAssetLoader::LoadSingleAsset(const std::string& type, const std::string& key, float expireTime,
                                        Function func) {
  const std::string k = GetKey(type, key);
  // Unloading and stopping receive only the bare name, so this map leads back to the full key. It
  // remembers the latest kind requested under that name.
  m_KeyMapUrl[key] = k;
  m_ExpireTime[k] = expireTime;
  m_ObjectTsc[k].push_back(std::move(func));

  // A cached asset is delivered before this call returns. An entry whose handle is empty doesn't
  // count as cached and falls through to a new load.
  if (auto it = m_Assets.find(k); it != m_Assets.end() && it->second) {
    AddReference(k);
    LoadSingleAssetComplete(k, it->second.get());
    return;
  }
  if (engine::Application::IsEditor()) {
    // In the editor only cached assets are served.
    AddReference(k);
    ReduceReference(k);
    LoadSingleAssetComplete(k, nullptr);
    return;
  }
  AddReference(k);
  Handler handler = [](engine::Object* asset, const std::string& key2) { LoadSingleAssetComplete(key2, asset); };
  // Every joining request adds a handler, so callback.size() equals the number of users counted
  // for this load.
  if (auto it = m_Loading.find(k); it != m_Loading.end()) {
    it->second->callback.push_back(std::move(handler));
    return;
  }
  auto mission = std::make_shared<ABMission>();
  mission->url = k;
  mission->name = k;
  mission->callback.push_back(std::move(handler));
  // Registered before the load starts, because OnABDone may run at once and removes this entry.
  m_Loading[k] = mission;
  ABManager::LoadSingleAsyncWithKey(
      k, [mission](engine::AssetBundle* bundle, const std::string& key2) { mission->OnABDone(bundle, key2); }, false);
}

void SingleAssetLoader::ABMission::OnABDone(engine::AssetBundle* bundle, const std::string& k) {
  // The mission is named by its own key, whatever the bundle manager hands back.
  const std::string key = url.empty() ? k : url;
  // Removed before the handlers run, so a request made from a script callback doesn't join a
  // finished load.
  if (auto it = m_Loading.find(key); it != m_Loading.end() && it->second.get() == this) m_Loading.erase(it);
  engine::Object* asset = nullptr;
  if (bundle && !bundle->GetAllAssetNames().empty()) asset = bundle->LoadAssetAt(0);
  if (asset) {
    auto& cached = m_Assets[key];
    if (!cached) cached = asset;  // an entry that is still there stays
  } else {
    // Every request that joined the load counted a user; each gets its user back. The bucket
    // entry the load took goes too, so a later request loads the bundle afresh.
    for (std::size_t i = 0; i < callback.size(); ++i) ReduceReference(key);
    ABManager::UnloadSingleAB("ui", key);
  }
  // With two joined requests, the first handler answers both waiting functions and the second
  // finds no list left.
  auto handlers = std::move(callback);
  callback.clear();
  for (auto& h : handlers) {
    if (h) h(asset, key);
  }
}

void SingleAssetLoader::LoadSingleAssetComplete(const std::string& k, engine::Object* asset) {
  auto it = m_ObjectTsc.find(k);
  if (it == m_ObjectTsc.end()) return;
  // The list is detached before any call, since a script may request the same asset again from its
  // callback and would otherwise change the list being walked.
  auto functions = std::move(it->second);
  m_ObjectTsc.erase(it);
  if (!asset) return;  // dropped without a call
  engine::Handle<engine::Object> held(asset);
  for (auto& fn : functions) CallOnce(fn, held.get());
}

void SingleAssetLoader::AddReference(const std::string& k) {
  ++m_Reference[k];
  // A new user cancels a pending deletion. Walking backwards keeps the remaining indexes valid
  // after an erase.
  for (std::size_t i = m_DeleteList.size(); i-- > 0;) {
    if (m_DeleteList[i].url == k) m_DeleteList.erase(m_DeleteList.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void SingleAssetLoader::ReduceReference(const std::string& k) {
  auto it = m_Reference.find(k);
  if (it == m_Reference.end()) return;
  // From a count of 2, the first call stops here at 1 and the second reaches 0 and queues the key.
  // The counter is then erased, so a further call does nothing.
  if (--it->second > 0) return;
  float expire = 0;
  if (auto e = m_ExpireTime.find(k); e != m_ExpireTime.end()) expire = e->second;
  m_DeleteList.push_back(SingleAssetUnloadData{k, "ui", engine::Time::realtimeSinceStartup(), expire});
  m_Reference.erase(it);
}

void SingleAssetLoader::UnLoadSingleAsset(const std::string& key) {
  auto mapped = m_KeyMapUrl.find(key);
  if (mapped == m_KeyMapUrl.end()) return;
  const std::string k = mapped->second;
  // Gives back one user but drops all functions still waiting under the key.
  ReduceReference(k);
  m_ObjectTsc.erase(k);
}

// Only the waiting functions go; the load continues, its asset is cached, and the user count stays
// until UnLoadSingleAsset.
void SingleAssetLoader::StopLoad(const std::string& key) {
  auto mapped = m_KeyMapUrl.find(key);
  if (mapped == m_KeyMapUrl.end()) return;
  if (auto it = m_ObjectTsc.find(mapped->second); it != m_ObjectTsc.end()) it->second.clear();
}

void SingleAssetLoader::StopLoad(const std::string& key, const Function& func) {
  auto mapped = m_KeyMapUrl.find(key);
  if (mapped == m_KeyMapUrl.end()) return;
  auto it = m_ObjectTsc.find(mapped->second);
  if (it == m_ObjectTsc.end()) return;
  auto& list = it->second;
  for (auto f = list.begin(); f != list.end(); ++f) {
    if (SameFunction(*f, func)) {
      list.erase(f);
      return;
    }
  }
}

void SingleAssetLoader::UnLoadDeleteList() {
  const float now = engine::Time::realtimeSinceStartup();
  for (std::size_t i = m_DeleteList.size(); i-- > 0;) {
    const SingleAssetUnloadData entry = m_DeleteList[i];
    // The comparison is strict: an entry queued at 10 with a delay of 5 stays at 15 and goes at
    // the first sweep after that.
    if (!(now - entry.time > entry.expireTime)) continue;
    // Not there yet: the sweep waits for it, or the asset would arrive to stay for good.
    if (m_Loading.count(entry.url)) continue;
    if (auto it = m_Assets.find(entry.url); it != m_Assets.end()) {
      engine::Object* asset = it->second.get();
      ABManager::UnloadSingleAB(entry.type, entry.url);
      // The handle is tested again after the bundle is released, so Destroy runs only if the asset
      // is still there.
      if (asset && it->second) engine::Object::Destroy(asset);
      m_Assets.erase(entry.url);
      m_ExpireTime.erase(entry.url);
    }
    m_DeleteList.erase(m_DeleteList.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Clears the bookkeeping alone; a load already running keeps its mission alive through the
// callback and may still cache its asset.
void SingleAssetLoader::Reset() {
  m_ObjectTsc.clear();
  m_KeyMapUrl.clear();
  m_Loading.clear();
  m_Assets.clear();
  m_Reference.clear();
  m_ExpireTime.clear();
  m_DeleteList.clear();
}

}  // namespace Game
