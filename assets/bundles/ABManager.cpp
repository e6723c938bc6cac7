/*
 * Loads asset bundles on request and counts their holders in two separate stores: a shared table
 * keyed by entry path, where a bundle can bring its dependencies along, and buckets per type keyed
 * by the caller's key, without dependencies. A request resolves its key, then takes a loaded
 * bundle, joins a running load or starts one; a load with dependencies waits in a mission that
 * counts finished parts. References taken by a request are given back by the matching unload, and
 * the last one removes the entry. LoadManifest has to succeed before loads with dependencies work.
 * The tables have no locks, and callbacks may call back in.
 */
#include "assets/bundles/ABManager.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "framework/settings/LocalSetting.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/core/CLog.h"
#include "framework/device/JavaTool.h"
#include "framework/io/FileEx.h"
#include "framework/io/FileHelper.h"

using engine::AssetBundle;
using morvane::Framework::ManifestReader;
using morvane::Framework::StringSpan;

namespace {

// The error code overload makes a failed query read as "no such file" instead of throwing.
bool IsPlainFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string DownloadPath(const std::string& entry) { return LocalSetting::AssetsPath + "/" + entry + LocalSetting::ABSuffix; }

// With entry "ui/main" this is streamPath, the platform folder, then "ui/main" and the bundle
// suffix; DownloadPath has no platform folder.
std::string PackagePath(const std::string& entry) {
  return LocalSetting::streamPath + "/" + LocalSetting::platform + "/" + entry + LocalSetting::ABSuffix;
}

// Calls each requester under its own guard, as the common completion does.
void CallEach(const std::vector<ABCallback>& callbacks, AssetBundle* bundle, const std::string& key) {
  engine::Handle<AssetBundle> held(bundle);
  for (const auto& cb : callbacks) {
    if (!cb) continue;
    try {
      // The handle is asked again for each requester, because an earlier callback may have
      // unloaded the bundle.
      cb(held.get(), key);
    } catch (const std::exception& e) {
      CLog::LogError(key + "\n" + e.what() + "\n" + engine::StackTraceOf(e));
    } catch (...) {
      CLog::LogError(key + "\nunknown exception\n");
    }
  }
}

// A failed entry: its load has ended without a bundle.
bool IsFailed(const ABManager::ABData& data) {
  // An entry is in one of three states: loading set, bundle set, or neither, which is the failed
  // one. Code that ends a load must therefore reset loading, or the entry is never retried.
  return !data.loading && !data.assetBundle;
}

}  // namespace

// A requester answered null holds nothing: the references its request took are given back, so
// a failure leaves every count where it was. Only while the entry is still the failed one: an
// entry released and asked for again meanwhile belongs to other requesters.
ABCallback ABManager::HandBackOnFailure(ABCallback callback, std::string entry,
                                        std::vector<std::string> deps) {
  // The dependency names travel inside the callback, since the shared list dependence is
  // overwritten by the next request. References go back before the requester is called, so a retry
  // from inside the callback does not count on top of them. With three requesters on a failed load
  // the count goes 3, 2, 1, 0 and the last one erases the entry.
  return [callback = std::move(callback), entry = std::move(entry), deps = std::move(deps)](
             AssetBundle* bundle, const std::string& key) {
    if (!bundle) {
      auto it = allAB.find(entry);
      if (it != allAB.end() && IsFailed(it->second)) {
        Unload2(entry, true);
        for (const auto& dep : deps) Unload2(dep, true);
      }
    }
    if (callback) callback(bundle, key);
  };
}

// ---- shared table ----------------------------------------------------------------------------

std::optional<std::string> ABManager::EntryPathOfKey(const std::string& key) {
  // Splits the key at its last slash and looks the two halves up: "ui/icons/main" has cut 8,
  // section "ui/icons" and name "main" from position 9. Gives nothing when the version data has no
  // value for the pair.
  const auto slash = key.find_last_of('/');
  const int32_t cut = slash == std::string::npos ? 0 : static_cast<int32_t>(slash);
  const int32_t nameStart = slash == std::string::npos ? 0 : cut + 1;
  StringSpan sec(key, 0, cut);
  StringSpan name(key, nameStart, static_cast<int32_t>(key.size()));
  auto value = AssetsVersionControl::GetNetValue(sec, name);
  if (!value) return std::nullopt;
  std::string entry = AssetsVersionControl::EntryPathOf(sec.View(), *value);
  // A key without "/" has an entry path without section and without "/".
  if (slash == std::string::npos) entry.erase(0, 1);
  return entry;
}

// filePath is set first because LoadFromFileOrElse tries it before the other places. An empty
// package path means the app package has no copy, so a missing download goes to the network.
void ABManager::StartLoad(ABLoader& loader, const std::string& entryPath) {
  loader.filePath = DownloadPath(entryPath);
  loader.LoadFromFileOrElse(AssetsVersionControl::ExsistBuildInValue(entryPath) ? PackagePath(entryPath) : std::string(),
                            entryPath + LocalSetting::ABSuffix);
}

// The load completes on a later frame, so callers may add callbacks and store the entry after this
// returns. LoadRecord hears of loads started here, not of requests that join one.
std::shared_ptr<ABManager::ABLoading> ABManager::CreateLoading(const std::string& key, const std::string& realName) {
  auto loading = std::make_shared<ABLoading>();
  loading->key = key;
  loading->uid = realName;
  StartLoad(*loading, realName);
  if (LoadRecord) LoadRecord(realName);
  return loading;
}

bool ABManager::AddABReference(const std::string& realName) {
  auto it = allAB.find(realName);
  if (it == allAB.end()) return false;
  ++it->second.refCount;
  return true;
}

// Settles the table entry before the requesters are called, so a callback that asks for the same
// bundle finds it stored. Auto-unload loads go the other way: their bundle is never stored and the
// entry is removed after the callbacks.
void ABManager::ABLoading::Compelete(AssetBundle* bundle) {
  // Resetting the entry's loading pointer below may drop the last other owner of this object while
  // it is still running.
  auto keep = shared_from_this();
  auto it = allAB.find(uid);
  // The entry this load belongs to: one released (and perhaps asked for again) while the load
  // was in flight is not it.
  const bool mine = it != allAB.end() && it->second.loading.get() == this;
  if (autoUnload) {
    if (mine && !bundle) it->second.loading.reset();  // failed: the requesters give their counts back
    ABLoader::Compelete(bundle);
    // Whatever the callbacks did, the entry of this load goes (a failed one may be gone already).
    auto after = allAB.find(uid);
    // The entry is looked up again because callbacks may have erased or replaced it. It is erased
    // if it still belongs to this load, or if this load failed and nobody has restarted it; an
    // entry with a newer load stays.
    if (after != allAB.end() &&
        (after->second.loading.get() == this || (mine && !bundle && IsFailed(after->second))))
      allAB.erase(after);
    return;
  }
  if (mine) {
    it->second.assetBundle = bundle;
    it->second.loading.reset();
  } else if (bundle) {
    // No entry holds this bundle any more, so it is unloaded with its objects and the requesters
    // get null.
    bundle->Unload(true);
    bundle = nullptr;
  }
  ABLoader::Compelete(bundle);
}

// Loads one bundle without its dependencies; UnloadS is the matching release. False means the key
// has no entry path. The callback runs inside this call for an unknown key or a bundle already
// loaded, otherwise on a later frame. autoUnload takes effect when this request creates the entry;
// one that finds an entry leaves its mode alone.
bool ABManager::LoadSingleAsync(const std::string& key, ABCallback callback, bool autoUnload) {
  auto entry = EntryPathOfKey(key);
  if (!entry) {
    if (callback) callback(nullptr, key);
    return false;
  }
  auto it = allAB.find(*entry);
  if (it != allAB.end()) {
    ABData& data = it->second;
    // Counted before the load is known to succeed; HandBackOnFailure takes it back if the answer
    // is null.
    ++data.refCount;
    // A failed entry is loaded afresh for its new requester.
    if (IsFailed(data)) data.loading = CreateLoading(key, *entry);
    if (data.loading) {
      data.loading->callback.push_back(HandBackOnFailure(std::move(callback), *entry, {}));
    } else if (callback) {
      callback(data.assetBundle.get(), key);
    }
    return true;
  }
  auto loading = CreateLoading(key, *entry);
  loading->autoUnload = autoUnload;
  loading->callback.push_back(HandBackOnFailure(std::move(callback), *entry, {}));
  allAB[*entry] = ABData{1, nullptr, loading};
  return true;
}

// Keeps the reference count, which the caller has already raised. The entry path doubles as the
// key, since a dependency has no caller's key.
void ABManager::RestartFailed(const std::string& realName) {
  auto it = allAB.find(realName);
  if (it != allAB.end() && IsFailed(it->second)) it->second.loading = CreateLoading(realName, realName);
}

void ABManager::AddDependencyReferences(bool logMissing) {
  for (const auto& dep : dependence) {
    if (!AddABReference(dep) && logMissing) CLog::LogError("依赖包不存在或已被卸载:" + dep);
  }
}

// Loads a bundle together with its dependencies, by one of three ways: join the mission of the
// same key, build a mission around an entry already in the table, or start everything. A missing
// manifest or an unknown key is answered null inside the call, with false returned. Unload is the
// matching release.
bool ABManager::LoadMultiAsync(const std::string& key, ABCallback callback) {
  if (!manifest || !manifest->Loaded()) {
    CLog::LogError("没有初始化 manifest" + key);
    if (callback) callback(nullptr, key);
    return false;
  }
  dependence.clear();
  auto entry = EntryPathOfKey(key);
  if (!entry) {
    if (callback) callback(nullptr, key);
    return false;
  }
  manifest->GetDependence(dependence, *entry);

  for (auto& mission : allMission) {
    if (mission->key != key) continue;
    // Every joining requester takes its own references on the main bundle and the dependencies,
    // because each will release them separately.
    mission->callback.push_back(HandBackOnFailure(std::move(callback), *entry, dependence));
    AddABReference(*entry);
    AddDependencyReferences(true);
    return true;
  }

  auto it = allAB.find(*entry);
  if (it != allAB.end()) {
    ++it->second.refCount;
    AddDependencyReferences(true);
    // Failed entries (the main one or dependencies) are loaded afresh rather than answered null.
    const bool mainFailed = IsFailed(it->second);
    bool anyFailed = mainFailed;
    for (const auto& dep : dependence) {
      auto d = allAB.find(dep);
      if (d != allAB.end() && IsFailed(d->second)) anyFailed = true;
    }
    if (!anyFailed && !it->second.loading) {
      if (callback) callback(it->second.assetBundle.get(), key);
      return true;
    }
    if (mainFailed) it->second.loading = CreateLoading(key, *entry);
    {
      const std::vector<std::string> deps = dependence;
      for (const auto& dep : deps) RestartFailed(dep);
    }
    // The main bundle is still loading (alone, or as another bundle's dependency): wait for it
    // and for the dependencies still loading, as a mission of this key.
    auto mission = std::make_shared<ABMissionEx>();
    mission->key = key;
    // Example: two dependencies make allCount 3. If the main bundle is loaded, one dependency is
    // ready and the other was just restarted, finishCount starts at 2 and the restarted load
    // brings it to 3.
    mission->allCount = static_cast<int32_t>(dependence.size()) + 1;
    mission->callback.push_back(HandBackOnFailure(std::move(callback), *entry, dependence));
    // allMission owns the mission; the loads hold it weakly, so a load that ends after Reset finds
    // nothing to report to.
    std::weak_ptr<ABMissionEx> weak = mission;
    if (it->second.loading) {
      it->second.loading->callback.push_back([weak](AssetBundle* ab, const std::string& skey) {
        if (auto m = weak.lock()) m->MainCompelete(ab, skey);
      });
    } else {
      mission->assetBundle = it->second.assetBundle;
      // Counting without calling Finish is enough here: this point is reached with the main bundle
      // loading or a failed part just restarted, so at least one completion is still to come.
      ++mission->finishCount;
    }
    for (const auto& dep : dependence) {
      auto d = allAB.find(dep);
      if (d != allAB.end() && d->second.loading) {
        d->second.loading->callback.push_back([weak](AssetBundle* ab, const std::string& skey) {
          if (auto m = weak.lock()) m->SubCompelete(ab, skey);
        });
      } else {
        ++mission->finishCount;
      }
    }
    allMission.push_back(mission);
    return true;
  }

  auto main = CreateLoading(key, *entry);
  auto mission = std::make_shared<ABMissionEx>();
  mission->allCount = static_cast<int32_t>(dependence.size()) + 1;
  mission->key = key;
  mission->callback.push_back(HandBackOnFailure(std::move(callback), *entry, dependence));
  allMission.push_back(mission);
  std::weak_ptr<ABMissionEx> weak = mission;
  main->callback.push_back([weak](AssetBundle* ab, const std::string& skey) {
    if (auto m = weak.lock()) m->MainCompelete(ab, skey);
  });
  allAB[*entry] = ABData{1, nullptr, main};
  // dependence is shared by all requests, so the loop walks a copy that stays the same even if the
  // LoadRecord hook run by CreateLoading starts another request.
  const std::vector<std::string> deps = dependence;
  for (const auto& dep : deps) {
    auto sub = [weak](AssetBundle* ab, const std::string& skey) {
      if (auto m = weak.lock()) m->SubCompelete(ab, skey);
    };
    auto d = allAB.find(dep);
    if (d != allAB.end()) {
      // A dependency already in the table gains one reference for this requester; one that is not
      // there is entered below with a count of 1.
      ++d->second.refCount;
      if (IsFailed(d->second)) d->second.loading = CreateLoading(dep, dep);
      if (d->second.loading) {
        d->second.loading->callback.push_back(sub);
      } else {
        ++mission->finishCount;  // there already (or failed: finished all the same)
      }
    } else {
      auto loading = CreateLoading(dep, dep);
      loading->callback.push_back(sub);
      allAB[dep] = ABData{1, nullptr, loading};
    }
  }
  return true;
}

void ABManager::ABMissionEx::MainCompelete(AssetBundle* ab, const std::string&) {
  assetBundle = ab;
  ++finishCount;
  Finish();
}

// The bundle is ignored: a failed dependency counts as finished, and the requesters still get the
// main bundle. Its failed entry is loaded afresh by a later request.
void ABManager::ABMissionEx::SubCompelete(AssetBundle*, const std::string&) {
  ++finishCount;
  Finish();
}

void ABManager::ABMissionEx::Finish() {
  if (done || finishCount < allCount) return;
  // RemoveMission drops the owner in allMission, so the mission holds itself until its requesters
  // are answered. It leaves the list before they are called, so that a new request for the key
  // does not join a finished mission.
  auto self = shared_from_this();
  RemoveMission(self);
  done = true;
  auto requesters = std::move(callback);
  callback.clear();
  CallEach(requesters, assetBundle.get(), key);
}

// Fills the gap with the last mission, so order is not kept. The argument must not be a reference
// into allMission, whose slots are overwritten here.
void ABManager::RemoveMission(const std::shared_ptr<ABMissionEx>& mission) {
  auto it = std::find(allMission.begin(), allMission.end(), mission);
  if (it == allMission.end()) return;
  *it = allMission.back();
  allMission.pop_back();
}

// Gives back one reference and reports whether the entry existed, not whether it was unloaded: a
// count of 2 drops to 1 and the bundle stays. With ins false the objects loaded from the bundle
// are kept. Releasing an entry that is still loading erases it, and ABLoading::Compelete later
// discards what arrives.
bool ABManager::Unload2(const std::string& uid, bool ins) {
  auto it = allAB.find(uid);
  if (it == allAB.end()) return false;
  if (--it->second.refCount <= 0) {
    // Copied out because erase destroys the entry, which must be gone from the table before the
    // bundle is unloaded.
    engine::Handle<AssetBundle> bundle = it->second.assetBundle;
    allAB.erase(it);
    if (AssetBundle* b = bundle.get(); b && !b->isUnloaded()) b->Unload(ins);
  }
  return true;
}

void ABManager::Unload(const std::string& key, bool ins) {
  dependence.clear();
  auto entry = EntryPathOfKey(key);
  if (!entry) return;
  // Without a main entry there is nothing to pair the dependency references with, so they are left
  // alone.
  if (!Unload2(*entry, ins)) return;
  // Without a manifest there is no dependency list to release.
  if (!manifest || !manifest->Loaded()) return;
  manifest->GetDependence(dependence, *entry);
  const std::vector<std::string> deps = dependence;
  for (const auto& dep : deps) Unload2(dep, ins);
}

void ABManager::UnloadS(const std::string& key, bool ins) {
  dependence.clear();
  auto entry = EntryPathOfKey(key);
  if (!entry) return;
  Unload2(*entry, ins);
}

// The new reader replaces manifest only after it has loaded, so a missing or unreadable file
// leaves the previous one in use. Exceptions are logged here and do not reach the caller.
void ABManager::LoadManifest() {
  const std::string path = AssetsVersionControl::GetNewAssetsPath("txt", "manifest", ".txt");
  try {
    // On an Android device files inside the app package are not plain files, so the manifest is
    // then read through JavaTool by its platform-relative name.
    if (engine::Application::IsAndroid() && !engine::Application::IsEditor() && !IsPlainFile(path)) {
      auto bytes = JavaTool::ReadFile(LocalSetting::platform + "/txt/" + FileHelper::GetFileName2(path));
      if (!bytes) return;
      auto reader = std::make_shared<ManifestReader>();
      reader->LoadFromData(*bytes);
      manifest = std::move(reader);
      return;
    }
    if (path.empty()) return;
    auto reader = std::make_shared<ManifestReader>();
    reader->LoadFromFile(path);
    manifest = std::move(reader);
  } catch (const std::exception& e) {
    engine::Log::Error("bundle manifest " + path + ": " + e.what());
  }
}

// Unloads every stored bundle with its objects, whatever its count. The tables are moved out
// first, so they are already empty while bundles unload. Shared-table loads still in flight find
// no entry and discard their bundle.
void ABManager::Reset() {
  auto table = std::move(allAB);
  allAB.clear();
  for (auto& [uid, data] : table)
    if (AssetBundle* b = data.assetBundle.get(); b && !b->isUnloaded()) b->Unload(true);
  auto buckets = std::move(singleBundles);
  singleBundles.clear();
  for (auto& bucket : buckets) {
    for (auto& entry : bucket->allAB)
      if (AssetBundle* b = entry.assetBundle.get(); b && !b->isUnloaded()) b->Unload(true);
    bucket->allAB.clear();
    bucket->abMissions.clear();
  }
  allMission.clear();
  dependence.clear();
  manifest.reset();
  LoadRecord = nullptr;
}

// ---- category buckets ------------------------------------------------------------------------

std::shared_ptr<SingleBundleLoader> ABManager::FindOrCreateCache(const std::string& type) {
  for (auto& b : singleBundles)
    if (b->type == type) return b;
  // Buckets must be made by make_shared, since their loads take weak_from_this. They stay until
  // Reset, even when empty.
  singleBundles.push_back(std::make_shared<SingleBundleLoader>(type));
  return singleBundles.back();
}

bool ABManager::LoadSingleAsyncWithKey(const std::string& type, const std::string& key, ABCallback callback,
                                       bool autoUnload) {
  return FindOrCreateCache(type)->LoadFromNetOrFile(key, std::move(callback), autoUnload);
}

bool ABManager::LoadSingleAsyncWithKey(const std::string& key, ABCallback callback, bool autoUnload) {
  // The short form stores under type "ui", so its release has to name "ui" in UnloadSingleAB.
  return LoadSingleAsyncWithKey("ui", key, std::move(callback), autoUnload);
}

void ABManager::UnloadSingleAB(const std::string& type, const std::string& key) {
  for (auto& b : singleBundles) {
    if (b->type == type) {
      b->UnloadAB(key);
      return;
    }
  }
}

// Serves a stored bundle at once, joins the running load of the key, or starts one. Returns false,
// after answering null inside the call, when the key has no file path.
bool SingleBundleLoader::LoadFromNetOrFile(const std::string& key, ABCallback callback, bool autoUnload) {
  // The references a failed entry holds, carried into a fresh load of its key.
  int32_t carried = 0;
  if (!autoUnload) {
    for (std::size_t i = 0; i < allAB.size(); ++i) {
      ABData& entry = allAB[i];
      if (entry.key != key) continue;
      if (!entry.assetBundle) {
        // A failed entry is loaded again, not answered null for as long as someone holds it.
        carried = entry.refCount;
        allAB[i] = std::move(allAB.back());
        allAB.pop_back();
        break;
      }
      ++entry.refCount;
      if (callback) callback(entry.assetBundle.get(), key);
      return true;
    }
  }
  for (auto& mission : abMissions) {
    if (mission->key != key) continue;
    mission->callback.push_back(std::move(callback));
    // A request that gives its bundle back at once adds nothing to what an ordinary load stores.
    if (!autoUnload || mission->autoUnload) ++mission->refCount;
    // A failed entry held twice passes its 2 references on here, or into the new mission below,
    // which then starts at 1 + 2 = 3.
    mission->refCount += carried;
    return true;
  }
  auto mission = std::make_shared<ABMission>();
  mission->autoUnload = autoUnload;
  // Weak, because Reset may release the bucket while the load is still running.
  mission->bundleLoder = weak_from_this();
  mission->key = key;
  mission->refCount = 1 + carried;
  mission->callback.push_back(std::move(callback));

  const auto slash = key.find_last_of('/');
  const int32_t cut = slash == std::string::npos ? 0 : static_cast<int32_t>(slash);
  StringSpan sec(key, 0, cut);
  StringSpan name(key, slash == std::string::npos ? 0 : cut + 1, static_cast<int32_t>(key.size()));
  std::optional<std::string> realName;
  const std::string path = AssetsVersionControl::GetNetFilePath(sec, name, realName);
  if (path.empty() || !realName) {
    if (carried > 0) allAB.push_back(ABData{key, carried, nullptr});  // still held by its owners
    if (mission->callback.front()) mission->callback.front()(nullptr, key);
    return false;
  }
  if (ABManager::LoadRecord) ABManager::LoadRecord(*realName);
  mission->filePath = path;
  mission->LoadFromFileOrElse(AssetsVersionControl::ExsistBuildInValue(*realName) ? PackagePath(*realName) : std::string(),
                              *realName + LocalSetting::ABSuffix);
  abMissions.push_back(mission);
  return true;
}

void SingleBundleLoader::RemoveMission(ABMission* mission) {
  auto it = std::find_if(abMissions.begin(), abMissions.end(), [mission](auto& m) { return m.get() == mission; });
  if (it == abMissions.end()) return;
  *it = abMissions.back();
  abMissions.pop_back();
}

void SingleBundleLoader::ABMission::Compelete(AssetBundle* bundle) {
  // RemoveMission drops the bucket's pointer to this load, which must outlive the rest of the
  // method.
  auto keep = shared_from_this();
  if (auto bucket = bundleLoder.lock()) {
    bucket->RemoveMission(this);
    // Stored before the requesters are called, and stored even when null: that failed entry keeps
    // the references until the next ordinary request reloads the key.
    if (!autoUnload) bucket->allAB.push_back(SingleBundleLoader::ABData{key, refCount, bundle});
  }
  ABLoader::Compelete(bundle);
}

// Gives back one reference. At zero the bundle is closed but objects loaded from it are kept; an
// unknown key does nothing.
void SingleBundleLoader::UnloadAB(const std::string& key) {
  for (std::size_t i = 0; i < allAB.size(); ++i) {
    if (allAB[i].key != key) continue;
    if (--allAB[i].refCount <= 0) {
      engine::Handle<AssetBundle> bundle = allAB[i].assetBundle;
      allAB[i] = std::move(allAB.back());
      allAB.pop_back();
      if (AssetBundle* b = bundle.get(); b && !b->isUnloaded()) b->Unload(false);
    }
    return;
  }
}

// ---- hosted lookup of the version control ----------------------------------------------------

bool AssetsVersionControl::AssetComplete(const std::string& key) {
  auto present = [](const std::string& entry) {
    return morvane::VirtualSystem::FileEx::Exists(entry + LocalSetting::ABSuffix) || ExsistBuildInValue(entry);
  };
  const std::string entry = GetRealName(key);
  if (entry.empty() || !present(entry)) return false;
  auto& manifest = ABManager::manifest;
  if (!manifest || !manifest->Loaded()) return false;
  tmp.clear();
  manifest->GetDependence(tmp, entry);
  for (const auto& dep : tmp) {
    if (!present(dep)) {
      CLog::LogError("资源不存在:" + dep);
      return false;
    }
  }
  return true;
}
