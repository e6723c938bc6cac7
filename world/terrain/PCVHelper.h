#pragma once
// The scene behaviour that holds a scene's precomputed-visibility assets. Its operations answer
// fixed values: nothing consumes the visibility data yet.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "world/terrain/PCVBakeData.h"

namespace engine {
class Renderer;
}

namespace ZRender {

class PCVHelper : public engine::Behaviour {
 public:
  std::vector<engine::Handle<PCVBakeData>> bakeDatas;

  // bakeDatas as a list, in order (null for an asset that is gone).
  virtual std::vector<PCVBakeData*> GetBakeAllData();
  virtual int RenderCount() const { return 0; }
  virtual bool Check() { return false; }
  virtual int GetRenderIndex(engine::Renderer*) { return 0; }

  static void RegisterType();
};

}  // namespace ZRender
