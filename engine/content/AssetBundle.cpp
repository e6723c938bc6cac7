/*
 * Turns bundle bytes from a file or from memory into AssetBundle objects and hands out the objects
 * inside them by name or position. Both kinds of load meet in LoadImage, which parses the bytes
 * and logs a failure; Create then enters the bundle in a process-wide registry that the lookups
 * and the unload listeners share. Asset loads end in ObjectAt, which makes objects through the
 * bundle's cache. The async calls post the synchronous work as a job that completes a request.
 * Unloading closes the cache and takes the bundle off the list before the listeners are told.
 */
#include "engine/content/AssetBundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iterator>

#include "engine/content/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace engine {
namespace {

struct BundleRegistry {
  // A list, because adding or erasing one bundle leaves the iterators stored in the others valid.
  std::list<Handle<AssetBundle>> loaded;  // load order; each bundle knows its place
  std::vector<std::pair<int, std::function<void(const AssetBundle&, bool)>>> listeners;
  int nextListener = 1;
};

BundleRegistry& R() {
  static BundleRegistry r;
  return r;
}

// Folds ASCII letters only, so other bytes must be equal and the result does not depend on the
// locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view FileNameOf(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "hero.prefab.bak" gives "hero.prefab".
std::string_view StemOf(std::string_view name) {
  auto dot = name.find_last_of('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// One open, one size query and reads straight into a buffer that is not zero-filled first: a
// bundle load is mostly this read, and a file stream's set-up or a cleared buffer cost a good
// part of it again.
struct FileImage {
  std::shared_ptr<uint8_t[]> bytes;
  std::size_t size = 0;
};

// `missing` (when given) is set when there is no plain file at `path`: nothing there, or a
// folder or other non-file. A file that is there but cannot be opened is not missing.
bool ReadWholeFile(const std::string& path, FileImage& out, bool* missing = nullptr) {
  // Not blocking: a pipe in place of the file must not stall the frame.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (missing) {
      struct stat st {};
      *missing = ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
    }
    return false;
  }
  struct stat st {};
  // Opening a folder or a pipe for reading can succeed, so the type is checked here, on the
  // descriptor, which stands for the file actually opened even if the path has changed since.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    if (missing) *missing = !S_ISREG(st.st_mode);
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // One allocation for the bytes and their owner, left unfilled.
  out.bytes = std::make_shared_for_overwrite<uint8_t[]>(size > 0 ? size : 1);
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so this goes on until the size is reached or the
  // file ends. A read interrupted by a signal is simply tried again.
  while (got < size) {
    const ssize_t n = ::read(fd, out.bytes.get() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;  // cut short meanwhile: what is there is parsed (and checked) as it is
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The buffer past this point was never written, so the size handed on is the count read and not
  // the one fstat gave.
  out.size = got;
  return true;
}

// The bytes are a view and storage is their owner; both go to the parser together. Standard
// exceptions from parsing or from Create end here as a log line and a null result.
AssetBundle* LoadImage(std::span<const uint8_t> bytes, std::shared_ptr<const void> storage, uint64_t offset,
                       const std::string& origin) {
  try {
    // Compared at full 64-bit width, before the cast below could narrow the offset.
    if (offset > bytes.size()) throw content::BundleError("malformed bundle: offset past the end of the file");
    return AssetBundle::Create(content::ParseBundle(bytes, std::move(storage), static_cast<std::size_t>(offset)),
                               origin);
  } catch (const std::exception& e) {
    Log::Error("Failed to load asset bundle '" + origin + "': " + e.what());
    return nullptr;
  }
}

AssetBundle* LoadBytes(std::vector<uint8_t> bytes, uint64_t offset, const std::string& origin) {
  auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // The view is taken after the vector has moved into its shared owner. Moving the owner on in the
  // next line does not move the bytes, so the view stays good.
  const std::span<const uint8_t> view(*held);
  return LoadImage(view, std::move(held), offset, origin);
}

AssetBundle* LoadFile(const std::string& path, uint64_t offset) {
  FileImage image;
  if (!ReadWholeFile(path, image)) {
    Log::Error("Unable to open archive file: " + path);
    return nullptr;
  }
  const std::span<const uint8_t> view(image.bytes.get(), image.size);
  // Shares ownership with image.bytes under an untyped pointer, so the buffer lives until its last
  // holder lets go, even after image is gone.
  return LoadImage(view, std::shared_ptr<const void>(image.bytes, image.bytes.get()), offset, path);
}

AssetBundle* LoadFileIfPresent(const std::string& path, bool& missing, uint64_t offset) {
  FileImage image;
  missing = false;
  if (!ReadWholeFile(path, image, &missing)) {
    if (!missing) Log::Error("Unable to open archive file: " + path);
    return nullptr;
  }
  const std::span<const uint8_t> view(image.bytes.get(), image.size);
  return LoadImage(view, std::shared_ptr<const void>(image.bytes, image.bytes.get()), offset, path);
}

}  // namespace

AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::Create(std::shared_ptr<content::BundleData> data, const std::string& origin) {
  if (!data) return nullptr;
  // An unnamed bundle takes the last part of its origin: "ui/hero.ab" gives "hero.ab", and a
  // memory load gives "memory".
  if (data->name.empty()) data->name = std::string(FileNameOf(origin));
  auto* bundle = Object::New<AssetBundle>();
  bundle->setName(data->name);
  // The cache takes its copy of the pointer first, since data is moved from two lines below.
  bundle->cache_ = std::make_shared<content::ObjectCache>(data);
  bundle->cache_->bundle = bundle;
  bundle->data_ = std::move(data);
  auto& loaded = R().loaded;
  // The stored place lets DoUnload erase the entry without a search; listed_ says whether that
  // place may still be used.
  bundle->place_ = loaded.insert(loaded.end(), Handle<AssetBundle>(bundle));
  bundle->listed_ = true;
  return bundle;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path, uint64_t offset) { return LoadFile(path, offset); }

AssetBundle* AssetBundle::LoadFromFileIfPresent(const std::string& path, bool& missing, uint64_t offset) {
  return LoadFileIfPresent(path, missing, offset);
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
  return LoadBytes(std::move(bytes), 0, "memory");
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path, uint64_t offset) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  // The job holds the request, so it survives until completion even if the caller drops it. A
  // failed load still completes it, with a null bundle.
  Player::Post([request, path = std::move(path), offset] { request->Complete(LoadFile(path, offset)); });
  return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t> bytes) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  // Held by pointer so that the job can move the bytes out: a value captured by this lambda would
  // be const and would be copied instead. The bytes are gone after the job has run once.
  auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  Player::Post([request, shared] { request->Complete(LoadBytes(std::move(*shared), 0, "memory")); });
  return request;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (auto& h : R().loaded) {
    if (AssetBundle* b = h.get(); b && !b->unloaded_) out.push_back(b);
  }
  return out;
}

AssetBundle* AssetBundle::FindLoaded(std::string_view name) {
  for (auto& h : R().loaded) {
    if (AssetBundle* b = h.get(); b && !b->unloaded_ && b->bundleName() == name) return b;
  }
  return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Walks a snapshot, because each Unload erases an entry from the registry's own list.
  for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

int AssetBundle::AddUnloadListener(std::function<void(const AssetBundle&, bool)> listener) {
  auto& r = R();
  r.listeners.emplace_back(r.nextListener, std::move(listener));
  // Reset does not restart this count, so an id kept from before it does not match a newer
  // listener.
  return r.nextListener++;
}

void AssetBundle::RemoveUnloadListener(int id) {
  std::erase_if(R().listeners, [id](auto& p) { return p.first == id; });
}

void AssetBundle::Reset() {
  // Dropped first, so the listeners do not hear of the unloads that follow.
  R().listeners.clear();
  UnloadAllAssetBundles(true);
  // Entries still listed are unmarked before the list is cleared; otherwise a later DoUnload would
  // erase through an iterator that no longer exists.
  for (auto& h : R().loaded)
    if (AssetBundle* b = h.get()) b->listed_ = false;
  R().loaded.clear();
}

const std::string& AssetBundle::bundleName() const { return data_->name; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  if (unloaded_) return names;
  names.reserve(data_->assets.size());
  for (const auto& a : data_->assets) names.push_back(a.name);
  return names;
}

// Gives positions in the asset list, best match first: exact names, then names equal but for case,
// then matches on the file name or its stem, each group in bundle order. For assets
// "ui/Hero.prefab" and "hero", asking for "hero" gives 1, then 0.
std::vector<std::size_t> AssetBundle::Matches(std::string_view name) const {
  std::vector<std::size_t> exact, folded, shortName;
  const auto& assets = data_->assets;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const std::string& n = assets[i].name;
    if (n == name) {
      exact.push_back(i);
    } else if (EqualsIgnoreCase(n, name)) {
      folded.push_back(i);
    } else {
      std::string_view file = FileNameOf(n);
      if (EqualsIgnoreCase(file, name) || EqualsIgnoreCase(StemOf(file), name)) shortName.push_back(i);
    }
  }
  exact.insert(exact.end(), folded.begin(), folded.end());
  exact.insert(exact.end(), shortName.begin(), shortName.end());
  return exact;
}

// Looks at names alone and makes no object, so true does not promise that a load will succeed.
bool AssetBundle::Contains(std::string_view name) const { return !unloaded_ && !Matches(name).empty(); }

// Takes a record index, not a position in the asset list; callers here translate through the
// asset's object field. A standard exception while making the object is logged and gives null.
Object* AssetBundle::ObjectAt(std::size_t index) {
  if (unloaded_) return nullptr;
  try {
    return content::MakeObject(cache_, index);
  } catch (const std::exception& e) {
    Log::Error("asset bundle '" + bundleName() + "': " + e.what());
    return nullptr;
  }
}

Object* AssetBundle::LoadAssetWhere(std::string_view name, const std::function<bool(Object*)>& accept) {
  if (unloaded_) return nullptr;
  // Goes on to the next match when an object cannot be made or is not accepted, so a typed load
  // can pass over an asset of another type with the same short name. Rejected objects have been
  // made by then.
  for (std::size_t i : Matches(name)) {
    Object* obj = ObjectAt(data_->assets[i].object);
    if (obj && (!accept || accept(obj))) return obj;
  }
  return nullptr;
}

Object* AssetBundle::LoadAsset(std::string_view name) { return LoadAssetWhere(name, nullptr); }

std::vector<Object*> AssetBundle::LoadAllAssets() {
  std::vector<Object*> out;
  if (unloaded_) return out;
  for (const auto& a : data_->assets) {
    // Objects that cannot be made are left out, so positions in the result need not line up with
    // GetAllAssetNames.
    if (Object* obj = ObjectAt(a.object)) out.push_back(obj);
  }
  return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name) {
  return LoadAssetAsyncWhere(name, nullptr);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsyncWhere(std::string_view name,
                                                                     std::function<bool(Object*)> accept) {
  auto request = std::make_shared<AssetBundleRequest>();
  // A handle rather than this, because the bundle may be destroyed before the job runs. The
  // request then completes with no assets, as it does when the bundle has been unloaded.
  Handle<AssetBundle> self(this);
  // The name is copied because the caller's view may be gone by the time the job runs.
  Player::Post([request, self, name = std::string(name), accept = std::move(accept)] {
    std::vector<Object*> found;
    if (AssetBundle* b = self.get())
      if (Object* obj = b->LoadAssetWhere(name, accept)) found.push_back(obj);
    request->Complete(std::move(found));
  });
  return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
  auto request = std::make_shared<AssetBundleRequest>();
  Handle<AssetBundle> self(this);
  Player::Post([request, self] {
    std::vector<Object*> found;
    if (AssetBundle* b = self.get()) found = b->LoadAllAssets();
    request->Complete(std::move(found));
  });
  return request;
}

Object* AssetBundle::LoadAssetAt(std::size_t assetIndex) {
  if (unloaded_ || assetIndex >= data_->assets.size()) return nullptr;
  return ObjectAt(data_->assets[assetIndex].object);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAtAsync(std::size_t assetIndex) {
  auto request = std::make_shared<AssetBundleRequest>();
  Handle<AssetBundle> self(this);
  Player::Post([request, self, assetIndex] {
    std::vector<Object*> found;
    if (AssetBundle* b = self.get())
      if (Object* obj = b->LoadAssetAt(assetIndex)) found.push_back(obj);
    request->Complete(std::move(found));
  });
  return request;
}

// The common part of Unload and OnTeardown. The flags change first, so code called from the steps
// below already sees an unloaded bundle, and a teardown reached from there does not unload it
// again.
void AssetBundle::DoUnload(bool unloadAllLoadedObjects) {
  unloaded_ = true;
  cache_->bundleOpen = false;
  if (unloadAllLoadedObjects) {
    // Copy first: destroying an object may not touch the cache, but be safe against it.
    auto objects = cache_->objects;
    for (auto& h : objects) {
      if (Object* obj = h.get()) Object::DestroyImmediate(obj);
    }
  }
  // The mark goes with the entry, so place_ is erased through once at most.
  if (listed_) {
    R().loaded.erase(place_);
    listed_ = false;
  }
  // Works on a copy, so a listener may add or remove listeners while it runs. One that throws a
  // standard exception is logged and the others are still called.
  auto listeners = R().listeners;
  for (auto& [id, fn] : listeners) {
    try {
      fn(*this, unloadAllLoadedObjects);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (unloaded_) {
    Log::Warning("asset bundle '" + bundleName() + "' is already unloaded");
    return;
  }
  DoUnload(unloadAllLoadedObjects);
  // The bundle object itself goes at the end of the frame, so callers that still hold it
  // within this frame see an unloaded bundle rather than freed memory.
  Object::Destroy(this);
}

void AssetBundle::OnTeardown() {
  // Covers a bundle object destroyed without Unload; the objects loaded from it are left alone. A
  // bundle that did not go through Create has no cache, which DoUnload needs, and is skipped.
  if (!unloaded_ && cache_) DoUnload(false);
}

std::vector<Object*> AssetBundleRequest::allAssets() const {
  std::vector<Object*> out;
  // Objects destroyed since completion are left out, so the result can shrink between calls.
  for (auto& h : assets_)
    if (Object* o = h.get()) out.push_back(o);
  return out;
}

void AssetBundleRequest::Complete(std::vector<Object*> assets) {
  // The pointers become handles here, so an object destroyed later reads as null. They are stored
  // before Finish, so the result is in place when it runs.
  assets_.assign(assets.begin(), assets.end());
  Finish();
}

}  // namespace engine
