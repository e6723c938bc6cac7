#include "toolkit/UIFollowUtils.h"

#include <algorithm>

#include "toolkit/UIUtils.h"

namespace Game {

namespace {

// The identity of a component, also after the UI package has let it go.
bool Same(const std::weak_ptr<engine::ui::UIComponent>& a, const std::shared_ptr<engine::ui::UIComponent>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void UIFollowUtils::AddFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, engine::Transform* target,
                              float offY) {
  if (!comp) return;
  for (auto& vo : _followList) {
    if (Same(vo.comp, comp)) {
      vo.target = target;
      vo.offY = offY;
      return;
    }
  }
  _followList.push_back(UIFollowVo{comp, target, offY});
  UIUtils::UIFollow(comp, target, offY);
}

void UIFollowUtils::RemoveFollow(const std::shared_ptr<engine::ui::UIComponent>& comp) {
  auto it = std::find_if(_followList.begin(), _followList.end(), [&](const UIFollowVo& vo) { return Same(vo.comp, comp); });
  if (it != _followList.end()) _followList.erase(it);
}

void UIFollowUtils::Update() {
  const std::size_t n = _followList.size();
  for (std::size_t i = 0; i < n && i < _followList.size(); ++i) {
    // Copied out: a placement may reach code that changes the list.
    const UIFollowVo vo = _followList[i];
    UIUtils::UIFollow(vo.comp.lock(), vo.target.get(), vo.offY);
  }
}

}  // namespace Game
