#pragma once
// A text asset: its bytes, and the same bytes read as UTF-8 text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class TextAsset final : public Object {
 public:
  TextAsset() = default;
  explicit TextAsset(std::string text) : bytes_(text.begin(), text.end()) {}

  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  void setBytes(std::vector<uint8_t> bytes) { bytes_ = std::move(bytes); }

 private:
  std::vector<uint8_t> bytes_;
};

// Base of data assets: plain records of fields that bundles carry (the shader list, scene
// data, settings assets). Each concrete class registers its content type beside itself.
class DataAsset : public Object {
 public:
  DataAsset() = default;
  ~DataAsset() override;

  // Called once the bundle reader has filled every field of the asset.
  virtual void OnEnable() {}
  // Called once when the asset is destroyed, while its fields are still there.
  virtual void OnDestroy() {}

  // The reader's call of OnEnable, guarded: an exception is logged and reading goes on.
  void NotifyLoaded();

 protected:
  void OnTeardown() override;
};

}  // namespace engine
