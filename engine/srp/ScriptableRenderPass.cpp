/*
 * Gives a pass its display name and runs its camera-colour blit through the renderer's pair of
 * buffers.
 */
#include "engine/srp/ScriptableRenderPass.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/graphics/CommandBuffer.h"
#include "engine/srp/ScriptableRenderer.h"

namespace engine {

std::string ScriptableRenderPass::PassName() const {
  if (!profilingName.empty()) return profilingName;
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free as the deleter; if it fails, the mangled
  // name is used.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && plain ? plain.get() : mangled;
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void ScriptableRenderPass::Blit(CommandBuffer& cmd, RenderingData& renderingData, Material* material, int passIndex) {
  ScriptableRenderer* renderer = renderingData.cameraData.renderer;
  if (!renderer) return;
  // The blit takes both targets before the swap, which exchanges their roles.
  cmd.Blit(renderer->cameraColorTarget(), renderer->GetCameraColorFrontBuffer(cmd), material, passIndex);
  renderer->SwapColorBuffer(cmd);
}

}  // namespace engine
