/*
 * Plays the Android side of the bridge inside the process. A call through a class handle is
 * recorded, the class is looked up by name, its method runs from a table, and the result is
 * converted to the type the caller asked for; a call through an object handle goes straight to the
 * object it holds. Installed classes and the call record share one mutex-guarded state, which is
 * filled with the app's tool class on first use. Missing classes, methods and fields, and results
 * of the wrong kind, surface as AndroidJavaException.
 */
#include "engine/device/AndroidBridge.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "engine/device/AppToolPlugin.h"

namespace engine {

// A kind is the index of the variant's active alternative, so the enumerators must stay in the
// same order as the alternatives of AndroidValue::Value, or these names and the null test go
// wrong.
const char* KindName(AndroidValue::Kind kind) {
  switch (kind) {
    case AndroidValue::Kind::Null:
      return "null";
    case AndroidValue::Kind::Bool:
      return "boolean";
    case AndroidValue::Kind::Int:
      return "int";
    case AndroidValue::Kind::Long:
      return "long";
    case AndroidValue::Kind::String:
      return "String";
    case AndroidValue::Kind::Bytes:
      return "byte[]";
    case AndroidValue::Kind::Object:
      return "Object";
  }
  return "?";
}

namespace {

// Being noreturn lets the typed reads below end with this call instead of a return.
[[noreturn]] void WrongKind(AndroidValue::Kind want, AndroidValue::Kind got) {
  throw AndroidJavaException(std::string("java.lang.ClassCastException: expected ") + KindName(want) +
                             ", got " + KindName(got));
}

}  // namespace

bool AndroidValue::AsBool() const {
  if (auto* v = std::get_if<bool>(&v_)) return *v;
  WrongKind(Kind::Bool, kind());
}

int32_t AndroidValue::AsInt() const {
  if (auto* v = std::get_if<int32_t>(&v_)) return *v;
  WrongKind(Kind::Int, kind());
}

// Kinds must match exactly, with no widening: a value stored as int32_t fails here with "expected
// long, got int".
int64_t AndroidValue::AsLong() const {
  if (auto* v = std::get_if<int64_t>(&v_)) return *v;
  WrongKind(Kind::Long, kind());
}

// Null becomes nullopt, which keeps it distinct from an empty string.
std::optional<std::string> AndroidValue::AsString() const {
  if (IsNull()) return std::nullopt;
  if (auto* v = std::get_if<std::string>(&v_)) return *v;
  WrongKind(Kind::String, kind());
}

std::optional<AndroidValue::Bytes> AndroidValue::AsBytes() const {
  if (IsNull()) return std::nullopt;
  if (auto* v = std::get_if<Bytes>(&v_)) return *v;
  WrongKind(Kind::Bytes, kind());
}

AndroidValue::ObjectRef AndroidValue::AsObject() const {
  if (IsNull()) return nullptr;
  if (auto* v = std::get_if<ObjectRef>(&v_)) return *v;
  WrongKind(Kind::Object, kind());
}

namespace {

// Static and instance calls look a method up and turn any failure into the Java exception a
// device would raise, naming the class and method.
template <class Methods>
AndroidValue CallMethod(const Methods& methods, const std::string& className, const std::string& method,
                        const AndroidArgs& args, const char* kind) {
  auto it = methods.find(method);
  // A name defined with an empty function counts as missing.
  if (it == methods.end() || !it->second)
    throw AndroidJavaException(std::string("java.lang.NoSuchMethodError: no ") + kind + "\"" + method +
                               "\" in class " + className);
  try {
    return it->second(args);
  } catch (const AndroidJavaException&) {
    // Passed on unchanged, so an error from a nested bridge call keeps its own text and is not
    // prefixed again with this class and method.
    throw;
  } catch (const std::exception& e) {
    throw AndroidJavaException(className + "." + method + ": " + e.what());
  }
}

}  // namespace

AndroidPlugin& AndroidPlugin::Define(const std::string& method, Method body) {
  // Defining a name again replaces the earlier body.
  methods_[method] = std::move(body);
  return *this;
}

AndroidValue AndroidPlugin::Invoke(const std::string& method, const AndroidArgs& args) const {
  return CallMethod(methods_, className_, method, args, "static method ");
}

AndroidPlugin& AndroidPlugin::DefineStaticField(const std::string& field, AndroidValue value) {
  fields_[field] = std::move(value);
  return *this;
}

AndroidValue AndroidPlugin::GetStaticField(const std::string& field) const {
  auto it = fields_.find(field);
  if (it == fields_.end())
    throw AndroidJavaException("java.lang.NoSuchFieldError: no static field \"" + field + "\" in class " +
                               className_);
  return it->second;
}

AndroidObject& AndroidObject::Define(const std::string& method, Method body) {
  methods_[method] = std::move(body);
  return *this;
}

AndroidValue AndroidObject::Invoke(const std::string& method, const AndroidArgs& args) const {
  return CallMethod(methods_, className_, method, args, "method ");
}

namespace {

// The mutex guards every other member. callCount keeps growing after old entries have dropped out
// of calls.
struct RuntimeState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<AndroidPlugin>> classes;
  std::deque<AndroidCall> calls;
  std::size_t callCount = 0;
  bool seeded = false;
};

RuntimeState& Runtime() {
  static RuntimeState state;
  return state;
}

// Kept apart from RuntimeState as an atomic, so creating, copying and destroying handles needs no
// lock for the count.
std::atomic<std::size_t>& LiveClasses() {
  static std::atomic<std::size_t> count{0};
  return count;
}

void RecordCall(AndroidCall call) {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(std::move(call));
  // After 4097 calls the deque holds the latest 4096, while callCount is 4097.
  if (s.calls.size() > AndroidRuntime::CallCapacity) s.calls.pop_front();
  ++s.callCount;
}

// The app's tool class is part of the package: present unless a test took it away.
void SeedLocked(RuntimeState& s) {
  // The caller must hold the mutex. It is not recursive, so MakeAppToolPlugin must not call back
  // into AndroidRuntime functions that lock it.
  if (s.seeded) return;
  s.seeded = true;
  auto tool = MakeAppToolPlugin();
  s.classes[tool->ClassName()] = std::move(tool);
}

}  // namespace

void AndroidRuntime::Install(std::shared_ptr<AndroidPlugin> plugin) {
  if (!plugin) return;
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  // Seeding first lets a plug-in with the tool class's name replace it; seeding afterwards would
  // overwrite the plug-in.
  SeedLocked(s);
  // std::move is only a cast here: the name is read for the key before the assignment empties the
  // pointer.
  s.classes[plugin->ClassName()] = std::move(plugin);
}

void AndroidRuntime::Uninstall(const std::string& className) {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  // Without seeding first, removing the tool class before any other use would be undone by the
  // next lookup.
  SeedLocked(s);
  s.classes.erase(className);
}

std::shared_ptr<AndroidPlugin> AndroidRuntime::Find(const std::string& className) {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  SeedLocked(s);
  auto it = s.classes.find(className);
  // The shared pointer keeps the class alive for a caller even if it is uninstalled or replaced
  // after the lock is released.
  return it == s.classes.end() ? nullptr : it->second;
}

std::vector<AndroidCall> AndroidRuntime::Calls() {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  // Copied under the lock, so the result is a snapshot that later calls do not change.
  return {s.calls.begin(), s.calls.end()};
}

std::size_t AndroidRuntime::CallCount() {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  return s.callCount;
}

void AndroidRuntime::ClearCalls() {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  s.calls.clear();
  s.callCount = 0;
}

void AndroidRuntime::Reset() {
  auto& s = Runtime();
  std::lock_guard lock(s.mutex);
  s.classes.clear();
  s.calls.clear();
  s.callCount = 0;
  // The next Install, Uninstall or Find builds a new tool class. The live handle count is left
  // alone, since existing handles still lower it when destroyed.
  s.seeded = false;
}

std::size_t AndroidRuntime::LiveClassHandles() { return LiveClasses().load(); }

AndroidJavaClass::AndroidJavaClass(std::string className) : className_(std::move(className)) {
  // Checked before counting: a constructor that throws gets no destructor call, so counting first
  // would leave the total one too high.
  if (!AndroidRuntime::Find(className_))
    throw AndroidJavaException("java.lang.ClassNotFoundException: " + className_);
  LiveClasses().fetch_add(1);
}

// Each copy is a handle of its own and is counted, without checking the class again. Declaring
// this constructor also suppresses the implicit move, so moving a handle copies it and the count
// stays balanced.
AndroidJavaClass::AndroidJavaClass(const AndroidJavaClass& other) : className_(other.className_) {
  LiveClasses().fetch_add(1);
}

AndroidJavaClass::~AndroidJavaClass() { LiveClasses().fetch_sub(1); }

// Field reads are not added to the call record. A null field gives a null handle, and a field of
// another kind raises the cast exception.
AndroidJavaObject AndroidJavaClass::GetStaticObject(const std::string& field) const {
  auto plugin = AndroidRuntime::Find(className_);
  if (!plugin) throw AndroidJavaException("java.lang.ClassNotFoundException: " + className_);
  return AndroidJavaObject(plugin->GetStaticField(field).AsObject());
}

// Recording comes before the lookup, so calls that fail on a missing class or method also appear
// in the record.
AndroidValue AndroidJavaClass::Call(const std::string& method, const AndroidArgs& args) const {
  // The record's lock is released before the method runs: a plug-in may call back into the runtime.
  RecordCall(AndroidCall{className_, method, args});
  auto plugin = AndroidRuntime::Find(className_);
  if (!plugin) throw AndroidJavaException("java.lang.ClassNotFoundException: " + className_);
  return plugin->Invoke(method, args);
}

// The result is dropped whatever its kind, so no cast exception can come from it.
void AndroidJavaClass::CallStatic(const std::string& method, const AndroidArgs& args) const {
  Call(method, args);
}

// In this and the other typed forms the conversion follows the call, so a result of the wrong kind
// raises only after the method has run and taken effect.
template <>
bool AndroidJavaClass::CallStatic<bool>(const std::string& method, const AndroidArgs& args) const {
  return Call(method, args).AsBool();
}

template <>
int32_t AndroidJavaClass::CallStatic<int32_t>(const std::string& method, const AndroidArgs& args) const {
  return Call(method, args).AsInt();
}

template <>
int64_t AndroidJavaClass::CallStatic<int64_t>(const std::string& method, const AndroidArgs& args) const {
  return Call(method, args).AsLong();
}

template <>
std::optional<std::string> AndroidJavaClass::CallStatic<std::optional<std::string>>(
    const std::string& method, const AndroidArgs& args) const {
  return Call(method, args).AsString();
}

template <>
std::optional<AndroidValue::Bytes> AndroidJavaClass::CallStatic<std::optional<AndroidValue::Bytes>>(
    const std::string& method, const AndroidArgs& args) const {
  return Call(method, args).AsBytes();
}

template <>
AndroidJavaObject AndroidJavaClass::CallStatic<AndroidJavaObject>(const std::string& method,
                                                                  const AndroidArgs& args) const {
  return AndroidJavaObject(Call(method, args).AsObject());
}

AndroidValue AndroidJavaObject::Invoke(const std::string& method, const AndroidArgs& args) const {
  // Checked before recording, because the record needs the object's class name; a call on null
  // therefore leaves no entry.
  if (!object_) throw AndroidJavaException("java.lang.NullPointerException: \"" + method + "\" called on null");
  RecordCall(AndroidCall{object_->ClassName(), method, args, true});
  // The object carries its own method table, so installing or removing classes does not affect
  // objects already handed out.
  return object_->Invoke(method, args);
}

void AndroidJavaObject::Call(const std::string& method, const AndroidArgs& args) const { Invoke(method, args); }

template <>
int32_t AndroidJavaObject::Call<int32_t>(const std::string& method, const AndroidArgs& args) const {
  return Invoke(method, args).AsInt();
}

template <>
std::optional<std::string> AndroidJavaObject::Call<std::optional<std::string>>(const std::string& method,
                                                                              const AndroidArgs& args) const {
  return Invoke(method, args).AsString();
}

// A null result gives a null handle rather than an error; the exception comes only when that
// handle is called.
template <>
AndroidJavaObject AndroidJavaObject::Call<AndroidJavaObject>(const std::string& method,
                                                             const AndroidArgs& args) const {
  return AndroidJavaObject(Invoke(method, args).AsObject());
}

}  // namespace engine
