/*
 * Checks a bind pose as a tree once and flattens it into parent and child pairs, so that the
 * local-to-model pass is a plain loop. Set has to succeed first; then result is filled with local
 * transforms, LTW converts them in place and CopyTo hands them out. LTW may run once per fill,
 * because a second pass would apply the parents again.
 */
#include "resources/animation/CurvePose.h"

#include <algorithm>

#include "resources/animation/BakedControllerData.h"

namespace morvane::Animation {

bool CurvePose::Set(const BakedControllerData* data, std::string& why) {
  ok = false;
  order.clear();
  if (!data) {
    why = "no controller data";
    return false;
  }
  bindPose = data->BindPose();
  result.assign(bindPose.size(), {});
  const std::size_t n = bindPose.size();
  if (n == 0) {
    why = "empty bind pose";
    return false;
  }
  std::vector<bool> seen(n, false);
  std::vector<uint16_t> stack{0};
  seen[0] = true;
  while (!stack.empty()) {
    const uint16_t p = stack.back();
    stack.pop_back();
    const auto& e = bindPose[p];
    // Tested before seen is indexed. With 5 bones, os 3 and cc 2 pass, while cc 3 is refused.
    if (static_cast<std::size_t>(e.os) + e.cc > n) {
      why = "bone " + std::to_string(p) + " has children outside the bind pose";
      return false;
    }
    for (int k = e.cc - 1; k >= 0; --k) {
      const uint16_t c = static_cast<uint16_t>(e.os + k);
      if (seen[c]) {
        why = "bone " + std::to_string(c) + " is reached twice (the bind pose is no tree)";
        return false;
      }
      seen[c] = true;
      stack.push_back(c);
    }
  }
  // The order: children of each bone in index order, depth first.
  order.clear();
  std::vector<std::pair<uint16_t, uint16_t>> todo;
  const auto& root = bindPose[0];
  // Pushed in reverse, so the child with the lowest index is popped first.
  for (int k = root.cc - 1; k >= 0; --k) todo.emplace_back(0, static_cast<uint16_t>(root.os + k));
  // No visited check is needed here, because the first walk has ruled out cycles and shared
  // children.
  while (!todo.empty()) {
    const auto pc = todo.back();
    todo.pop_back();
    order.push_back(pc);
    const auto& e = bindPose[pc.second];
    for (int k = e.cc - 1; k >= 0; --k) todo.emplace_back(pc.second, static_cast<uint16_t>(e.os + k));
  }
  ok = true;
  return true;
}

void CurvePose::LTW() {
  // result[p] is already in model space when its child is reached. The root is no one's child and
  // keeps its own transform.
  for (const auto& [p, c] : order) result[c].trans.MulLeft(result[p].trans);
}

void CurvePose::CopyTo(std::vector<Runtime::Render::Shift>& shifts) const {
  const std::size_t n = std::min(shifts.size(), result.size());
  for (std::size_t i = 0; i < n; ++i) shifts[i] = result[i].trans;
}

}  // namespace morvane::Animation
