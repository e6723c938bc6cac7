#pragma once
// The base of the asset update steps and the one static, ordered list of steps. The per-frame
// runtime ticks every step in list order; the current step is the first one that is not done,
// and no current step means the asset update is over. Each step decides in its own Update
// whether it is its turn. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/TypeName.h"

// Steps live in shared ownership (the list, the scripts), which also tells a script holding a
// step by reference whether it still exists.
class AssetsAction : public std::enable_shared_from_this<AssetsAction> {
 public:
  AssetsAction() = default;
  virtual ~AssetsAction() = default;
  AssetsAction(const AssetsAction&) = delete;
  AssetsAction& operator=(const AssetsAction&) = delete;

  int64_t Position() const { return _pos; }
  int64_t Length() const { return _len; }
  virtual float Progress() const { return _progress; }
  virtual std::string Tips() const { return ""; }
  virtual bool Done() const { return _done; }
  virtual void Reset() { _done = false; }
  virtual void Update() {}
  virtual void Dispose() {}

  // The first step that is a T (a subclass counts); otherwise a new T appended at the end.
  // The new step is not reset.
  template <class T>
  static std::shared_ptr<T> AddSetp() {
    if (auto found = GetStep<T>()) return found;
    auto step = std::make_shared<T>();
    actions().push_back(step);
    return step;
  }

  // Disposes and removes the first step that is a T (only that one), then appends step. With
  // T = AssetsAction this replaces the first step of the list, whatever its class. A missing
  // step is refused with an error log and changes nothing.
  template <class T>
  static void AddSetp(std::shared_ptr<T> step) {
    if (!step) {
      RefuseMissingStep();
      return;
    }
    auto& list = actions();
    for (const auto& existing : list) {
      if (auto old = std::dynamic_pointer_cast<T>(existing)) {
        DisposeAndRemove(old);
        break;
      }
    }
    actions().push_back(std::move(step));
  }

  template <class T>
  static std::shared_ptr<T> GetStep() {
    for (const auto& step : actions()) {
      if (auto cast = std::dynamic_pointer_cast<T>(step)) return cast;
    }
    return nullptr;
  }

  // By the simple name of T, compared with each step's TypeName.
  template <class T>
  static std::shared_ptr<AssetsAction> GetStepByType() {
    return GetStepByName(morvane::Framework::SimpleTypeName<T>());
  }
  template <class T>
  static void RemoveByType() {
    RemoveByName(morvane::Framework::SimpleTypeName<T>());
  }

  static std::shared_ptr<AssetsAction> GetStepByName(std::string_view name);
  static void RemoveByName(std::string_view name);
  static void RemovAll();
  static void UpdateState();
  static std::shared_ptr<AssetsAction> GetCurrentStep();

  static int32_t Count();
  // Tests: forgets every step without disposing it.
  static void ResetForTests();

 protected:
  virtual std::string TypeName() const { return "AssetsAction"; }

  int64_t _pos = 0;
  int64_t _len = 0;
  bool _done = false;
  float _progress = 0.0f;

 private:
  static std::vector<std::shared_ptr<AssetsAction>>& actions();
  static void DisposeAndRemove(const std::shared_ptr<AssetsAction>& step);
  static void RefuseMissingStep();
};
