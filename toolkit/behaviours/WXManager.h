#pragma once
// Hooks for a mini-game platform that this build does not run on: every operation is empty and
// the values are plain statics. Nothing calls them.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "engine/graphics/Texture.h"

namespace Game {

class WXManagerBase {
 public:
  virtual ~WXManagerBase() = default;

  static inline double benchmarkLevel = 0;
  static inline double modelLevel = 3;
  static inline double screenWidth = 0;
  static inline double screenHeight = 0;

  virtual void GetSystemInfo() {}
  virtual void SetWXKeyboard() {}
  virtual void InitSDK(std::function<void(int)> call) {}
  virtual void GetWXFont(std::string fallbackUrl, std::function<void(engine::Font*)> call) {}
  virtual void SetSafeArea() {}
  // Any value, stored unchanged.
  virtual const std::any& wxSystemInfo() const { return wxSystemInfo_; }
  virtual void setWxSystemInfo(std::any info) { wxSystemInfo_ = std::move(info); }

  // Reading gives the stored rate; writing stores it and sets the engine's target frame rate.
  static int targetFrameRate() { return _fps; }
  static void setTargetFrameRate(int fps);

  // Tests: the statics' first values.
  static void ResetForTests();

 protected:
  WXManagerBase() = default;
  static inline int _fps = 60;

 private:
  std::any wxSystemInfo_;
};

class WXManager : public WXManagerBase {
 public:
  // These hide the base's values of the same names.
  static inline std::shared_ptr<WXManager> m_Instance;
  static inline double benchmarkLevel = 0;
  static inline double modelLevel = 3;
  static inline double screenWidth = 0;
  static inline double screenHeight = 0;

  // The stored instance, or a new one that is not stored (nothing stores one).
  static std::shared_ptr<WXManager> Instance() { return m_Instance ? m_Instance : std::make_shared<WXManager>(); }
};

// Marks a member whose changes are announced under a name.
class NotifyChangeAttribute {
 public:
  explicit NotifyChangeAttribute(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace Game
