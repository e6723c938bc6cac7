#pragma once
// Engine objects and their liveness. Every object is owned by the engine (the object registry,
// or the game object it is a component of) and reached through handles that read as gone once
// the object is destroyed. Destroy() is deferred to the end of the frame; DestroyImmediate()
// tears the object down at once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class HideFlags : uint32_t {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(HideFlags value, HideFlags flag) {
  return (static_cast<uint32_t>(value) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetInstanceID() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  HideFlags hideFlags() const { return hideFlags_; }
  void setHideFlags(HideFlags flags) { hideFlags_ = flags; }

  // False once the object has been torn down; a pending Destroy() keeps it alive until the end
  // of the frame, as the engine does.
  bool IsAlive() const { return !dead_; }
  bool IsDestroyPending() const { return destroyPending_; }

  // Standalone objects (game objects, assets) live in the registry until destroyed.
  template <class T, class... Args>
  static T* New(Args&&... args) {
    auto obj = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = obj.get();
    Register(std::move(obj));
    return raw;
  }

  static void Destroy(Object* obj);
  static void DestroyImmediate(Object* obj);
  // Runs the destructions requested so far (the player loop calls this at the end of a frame).
  static void ProcessPendingDestroys();
  static std::size_t LiveObjectCount();
  static Object* FindByInstanceID(int id);
  // Tests: tear down every live object.
  static void DestroyAllForReset();

 protected:
  explicit Object(std::string name = {});
  // Teardown: engine callbacks of the object and of what it owns. Called once.
  virtual void OnTeardown() {}
  static void Register(std::shared_ptr<Object> obj);

 private:
  friend class GameObject;
  void Teardown();

  int id_;
  std::string name_;
  HideFlags hideFlags_ = HideFlags::None;
  bool dead_ = false;
  bool destroyPending_ = false;
};

// A non-owning reference that reads as null once its object is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* obj) {  // NOLINT: implicit on purpose, handles stand in for raw references
    if (obj) {
      weak_ = std::weak_ptr<Object>(obj->weak_from_this());
      raw_ = obj;
      object_ = obj;
    }
  }
  // Objects are destroyed on the main thread, where their handles are read: an object whose
  // owner still holds it cannot go away during this check, so no strong reference is taken
  // (that costs two atomic operations on every read of every handle).
  T* get() const { return !weak_.expired() && object_->IsAlive() ? raw_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& other) const { return get() == other.get(); }
  // True when the handle once referred to an object that is now destroyed.
  bool IsGone() const { return raw_ != nullptr && get() == nullptr; }

 private:
  std::weak_ptr<Object> weak_;
  T* raw_ = nullptr;
  const Object* object_ = nullptr;  // the same object, readable where T is only declared
};

}  // namespace engine
