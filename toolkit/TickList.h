#pragma once
// What the per-frame lists share: after a tick's scan, the entries that finished are removed
// (each the first occurrence of that very record) and the scratch list is emptied.
#include <algorithm>
#include <memory>
#include <vector>

namespace Game::detail {

template <class Vo>
void RemoveFinished(std::vector<std::unique_ptr<Vo>>& list, std::vector<Vo*>& finished) {
  for (Vo* vo : finished) {
    auto it = std::find_if(list.begin(), list.end(), [vo](const std::unique_ptr<Vo>& e) { return e.get() == vo; });
    if (it != list.end()) list.erase(it);
  }
  finished.clear();
}

}  // namespace Game::detail
