#pragma once
// How bundle records become engine objects. Each type a bundle may hold registers a maker (an
// empty object, or an empty component on a given game object) and a filler that sets its fields
// from the record. Objects are made first and filled afterwards, so records may refer to each
// other in any order.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/BundleFile.h"
#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
class GameObject;
}  // namespace engine

namespace engine::content {

// Typed access to a record's fields. A missing field gives the default; a field of the wrong
// kind raises BundleError (the record is malformed).
class Fields {
 public:
  explicit Fields(const nlohmann::json& fields) : f_(fields) {}
  bool Has(std::string_view key) const;
  const nlohmann::json* Find(std::string_view key) const;
  std::string String(std::string_view key, std::string def = {}) const;
  int64_t Int(std::string_view key, int64_t def = 0) const;
  double Number(std::string_view key, double def = 0) const;
  bool Bool(std::string_view key, bool def = false) const;
  std::vector<std::string> Strings(std::string_view key) const;
  // A list field (empty when missing).
  const nlohmann::json& List(std::string_view key) const;
  const nlohmann::json& raw() const { return f_; }

 private:
  const nlohmann::json& f_;
};

class ReadContext;

struct ContentType {
  std::string name;
  // Makes an empty object. `owner` is the game object for component types (the maker adds the
  // component to it) and null for standalone assets.
  std::function<Object*(GameObject* owner)> make;
  // Sets the object's fields from its record.
  std::function<void(Object& obj, const Fields& fields, ReadContext& ctx)> fill;
  bool isComponent = false;
};

// The process-wide table of content types. Built-in engine types are always present; other
// layers register theirs next to their classes.
class ContentTypes {
 public:
  static void Register(ContentType type);
  static const ContentType* Find(std::string_view name);
  static void Unregister(std::string_view name);

  // Shorthand for an asset type T (default-constructible engine object).
  template <class T>
  static void RegisterAsset(std::string name, std::function<void(T&, const Fields&, ReadContext&)> fill) {
    ContentType t;
    t.name = std::move(name);
    t.make = [](GameObject*) -> Object* { return Object::New<T>(); };
    t.fill = [fill = std::move(fill)](Object& o, const Fields& f, ReadContext& c) {
      if (fill) fill(static_cast<T&>(o), f, c);
    };
    Register(std::move(t));
  }
};

// What a filler needs while it reads one record: its bundle's payload and the objects that
// references name.
class ReadContext {
 public:
  using Resolver = std::function<Object*(std::size_t index)>;
  ReadContext(const BundleData& data, Resolver resolve) : data_(data), resolve_(std::move(resolve)) {}

  const BundleData& data() const { return data_; }
  // {"$ref": i}, {"$bundle": b, "$asset": a} or null. Unknown targets resolve to null; a
  // malformed reference raises BundleError.
  Object* Resolve(const nlohmann::json& ref);
  template <class T>
  T* ResolveAs(const nlohmann::json& ref) {
    return dynamic_cast<T*>(Resolve(ref));
  }
  std::span<const uint8_t> Blob(const nlohmann::json& value) const { return data_.Blob(value); }

 private:
  const BundleData& data_;
  Resolver resolve_;
};

bool IsReference(const nlohmann::json& value);

}  // namespace engine::content
