#pragma once
// The engine's bridge to the Android runtime, reduced to what the client uses: static methods of
// plug-in classes called by name with a few value kinds. A plug-in class is a table of named
// methods; the device side (AndroidRuntime) knows which classes exist. The app's own tool class
// is always installed (AppToolPlugin.h); tests install classes of their own to drive every
// answer a real device could give.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class AndroidObject;

// A failure on the Android side: missing class or method, wrong argument or result kind, or an
// exception the method raised.
class AndroidJavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument or result: null, bool, int, long, string, byte array or a Java object.
class AndroidValue {
 public:
  using Bytes = std::vector<uint8_t>;
  using ObjectRef = std::shared_ptr<AndroidObject>;
  enum class Kind { Null, Bool, Int, Long, String, Bytes, Object };

  AndroidValue() = default;
  AndroidValue(std::nullptr_t) {}
  AndroidValue(bool v) : v_(v) {}
  AndroidValue(int32_t v) : v_(v) {}
  AndroidValue(int64_t v) : v_(v) {}
  AndroidValue(const char* v) : v_(v ? Value(std::string(v)) : Value()) {}
  AndroidValue(std::string v) : v_(std::move(v)) {}
  AndroidValue(const std::optional<std::string>& v) : v_(v ? Value(*v) : Value()) {}
  AndroidValue(Bytes v) : v_(std::move(v)) {}
  AndroidValue(ObjectRef v) : v_(v ? Value(std::move(v)) : Value()) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  // Typed reads; a different kind raises AndroidJavaException, as a wrong JNI signature would.
  bool AsBool() const;
  int32_t AsInt() const;
  int64_t AsLong() const;
  std::optional<std::string> AsString() const;  // null allowed
  std::optional<Bytes> AsBytes() const;         // null allowed
  ObjectRef AsObject() const;                   // null allowed

  bool operator==(const AndroidValue&) const = default;

 private:
  using Value = std::variant<std::monostate, bool, int32_t, int64_t, std::string, Bytes, ObjectRef>;
  Value v_;
};

using AndroidArgs = std::vector<AndroidValue>;
const char* KindName(AndroidValue::Kind kind);

// A plug-in class: its name, its static methods and its static fields by name.
class AndroidPlugin {
 public:
  using Method = std::function<AndroidValue(const AndroidArgs&)>;

  explicit AndroidPlugin(std::string className) : className_(std::move(className)) {}
  const std::string& ClassName() const { return className_; }
  AndroidPlugin& Define(const std::string& method, Method body);
  bool Has(const std::string& method) const { return methods_.count(method) != 0; }
  // Runs the method; a missing method or any exception it raises becomes AndroidJavaException.
  AndroidValue Invoke(const std::string& method, const AndroidArgs& args) const;

  AndroidPlugin& DefineStaticField(const std::string& field, AndroidValue value);
  // A missing field raises AndroidJavaException.
  AndroidValue GetStaticField(const std::string& field) const;

 private:
  std::string className_;
  std::map<std::string, Method> methods_;
  std::map<std::string, AndroidValue> fields_;
};

// A Java object on the Android side: its class name and its instance methods by name. Plug-ins
// hand them out as results (an activity, an intent) and take them back as arguments.
class AndroidObject {
 public:
  using Method = AndroidPlugin::Method;

  explicit AndroidObject(std::string className) : className_(std::move(className)) {}
  const std::string& ClassName() const { return className_; }
  AndroidObject& Define(const std::string& method, Method body);
  // Runs the method; a missing method or any exception it raises becomes AndroidJavaException.
  AndroidValue Invoke(const std::string& method, const AndroidArgs& args) const;

 private:
  std::string className_;
  std::map<std::string, Method> methods_;
};

// The engine's player class; its static field "currentActivity" holds the app's activity.
inline constexpr const char* kPlayerActivityClass = "com.morvane.engine.PlayerActivity";

// One call that crossed the bridge, as tests and the player read it back. An instance call names
// the class of the object it was made on.
struct AndroidCall {
  std::string className;
  std::string method;
  AndroidArgs args;
  bool instance = false;
};

// The Android side of the process: installed plug-in classes and the record of calls.
class AndroidRuntime {
 public:
  // Adds a class, replacing one of the same name.
  static void Install(std::shared_ptr<AndroidPlugin> plugin);
  static void Uninstall(const std::string& className);
  static std::shared_ptr<AndroidPlugin> Find(const std::string& className);

  // Calls made through AndroidJavaClass, oldest first (the most recent CallCapacity).
  static constexpr std::size_t CallCapacity = 4096;
  static std::vector<AndroidCall> Calls();
  static std::size_t CallCount();
  static void ClearCalls();
  // Class handles (AndroidJavaClass) alive now: each holds a reference on the Android side
  // until it is released.
  static std::size_t LiveClassHandles();

  // Tests: only the app's tool class again, with fresh state, and no recorded calls.
  static void Reset();
};

// A handle on a plug-in class, as the engine hands it out. Creating one for a class that is not
// installed raises AndroidJavaException. Each call finds the class again, so a class installed
// later (a test's plug-in) takes over existing handles.
class AndroidJavaObject;

class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string className);
  AndroidJavaClass(const AndroidJavaClass& other);
  AndroidJavaClass& operator=(const AndroidJavaClass& other) = default;
  ~AndroidJavaClass();
  const std::string& ClassName() const { return className_; }

  void CallStatic(const std::string& method, const AndroidArgs& args = {}) const;
  template <class R>
  R CallStatic(const std::string& method, const AndroidArgs& args = {}) const;
  // The value of a static field; a missing field raises AndroidJavaException.
  AndroidJavaObject GetStaticObject(const std::string& field) const;

 private:
  AndroidValue Call(const std::string& method, const AndroidArgs& args) const;
  std::string className_;
};

// A handle on a Java object, as the engine hands it out. A handle on null raises
// AndroidJavaException (a NullPointerException) when it is called.
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  explicit AndroidJavaObject(AndroidValue::ObjectRef object) : object_(std::move(object)) {}
  bool IsNull() const { return object_ == nullptr; }
  const AndroidValue::ObjectRef& Ref() const { return object_; }
  // The object as an argument of another call.
  operator AndroidValue() const { return AndroidValue(object_); }  // NOLINT: passed as an argument

  void Call(const std::string& method, const AndroidArgs& args = {}) const;
  template <class R>
  R Call(const std::string& method, const AndroidArgs& args = {}) const;

 private:
  AndroidValue Invoke(const std::string& method, const AndroidArgs& args) const;
  AndroidValue::ObjectRef object_;
};

template <>
int32_t AndroidJavaObject::Call<int32_t>(const std::string&, const AndroidArgs&) const;
template <>
std::optional<std::string> AndroidJavaObject::Call<std::optional<std::string>>(const std::string&,
                                                                              const AndroidArgs&) const;
template <>
AndroidJavaObject AndroidJavaObject::Call<AndroidJavaObject>(const std::string&, const AndroidArgs&) const;
template <>
AndroidJavaObject AndroidJavaClass::CallStatic<AndroidJavaObject>(const std::string&, const AndroidArgs&) const;

template <>
bool AndroidJavaClass::CallStatic<bool>(const std::string&, const AndroidArgs&) const;
template <>
int32_t AndroidJavaClass::CallStatic<int32_t>(const std::string&, const AndroidArgs&) const;
template <>
int64_t AndroidJavaClass::CallStatic<int64_t>(const std::string&, const AndroidArgs&) const;
template <>
std::optional<std::string> AndroidJavaClass::CallStatic<std::optional<std::string>>(const std::string&,
                                                                                    const AndroidArgs&) const;
template <>
std::optional<AndroidValue::Bytes> AndroidJavaClass::CallStatic<std::optional<AndroidValue::Bytes>>(
    const std::string&, const AndroidArgs&) const;

}  // namespace engine
