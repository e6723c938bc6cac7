#include "world/ZRenderRuntime.h"

namespace ZRender {

void ZRenderRuntime::Start() {
  if (ShadowMaskVal) ShadowMask::RefreshValue(*ShadowMaskVal);
}

void ZRenderRuntime::OnDestroy() {
  if (BakePlane) BakePlane->Destory();
}

}  // namespace ZRender
