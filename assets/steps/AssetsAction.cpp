#include "assets/steps/AssetsAction.h"

#include <algorithm>

#include "engine/core/Log.h"

std::vector<std::shared_ptr<AssetsAction>>& AssetsAction::actions() {
  static std::vector<std::shared_ptr<AssetsAction>> list;
  return list;
}

void AssetsAction::DisposeAndRemove(const std::shared_ptr<AssetsAction>& step) {
  auto keep = step;  // the caller's reference may live in the list
  keep->Dispose();
  auto& list = actions();
  // Found again by identity: its Dispose may have changed the list.
  if (auto it = std::find(list.begin(), list.end(), keep); it != list.end()) list.erase(it);
}

void AssetsAction::RefuseMissingStep() { engine::Log::Error("AddSetp: no step given"); }

std::shared_ptr<AssetsAction> AssetsAction::GetStepByName(std::string_view name) {
  for (const auto& step : actions()) {
    if (step->TypeName() == name) return step;
  }
  return nullptr;
}

void AssetsAction::RemoveByName(std::string_view name) {
  if (auto step = GetStepByName(name)) DisposeAndRemove(step);
}

void AssetsAction::RemovAll() {
  auto& list = actions();
  // Index loop with the count read each time: a step that a Dispose appends is disposed too.
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto step = list[i];
    if (step) step->Dispose();
  }
  list.clear();
}

void AssetsAction::UpdateState() {
  auto& list = actions();
  // A step appended during the pass is ticked in the same pass; the copy keeps a step that
  // removes itself alive until its Update returns.
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto step = list[i];
    step->Update();
  }
}

std::shared_ptr<AssetsAction> AssetsAction::GetCurrentStep() {
  for (const auto& step : actions()) {
    if (!step->Done()) return step;
  }
  return nullptr;
}

int32_t AssetsAction::Count() { return static_cast<int32_t>(actions().size()); }

void AssetsAction::ResetForTests() { actions().clear(); }
