/*
 * Shows or hides the renderers below this object according to the device quality level. OnEnable
 * turns the level into a digit character and, if it changed, walks each child's subtree.
 */
#include "resources/particles/ParticleQuality.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Renderer.h"
#include "framework/device/DevicePerformanceUtil.h"

void ParticleQuality::OnEnable() {
  const char level = static_cast<char>('0' + static_cast<int>(DevicePerformanceUtil::qualityLevel));
  if (level == lv) return;
  lv = level;
  engine::Transform* self = transform();
  // Only descendants are visited; the object's own renderer is not touched.
  for (int i = 0; i < self->childCount(); ++i) SetLevel(self->GetChild(i), level);
}

void ParticleQuality::SetLevel(engine::Transform* node, char level) {
  // Depth first, without recursion.
  std::vector<engine::Transform*> stack{node};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    const std::string& name = t->gameObject()->name();
    // The last character of the name decides: "smoke_lv1" shows at levels '1' and up and hides at
    // '0'.
    if (name.find("_lv") != std::string::npos) {
      // A descendant without a renderer of its own is left alone.
      if (auto* r = t->gameObject()->GetComponent<engine::Renderer>()) r->setEnabled(name.back() <= level);
    }
    // Pushed in reverse so that the first child is popped first.
    for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
  }
}
