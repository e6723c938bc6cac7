#pragma once
// A render target named by a shader property ("_CameraDepthAttachment"); the empty name is the
// camera's own target.
#include <string>

namespace engine {

struct RenderTargetHandle {
  std::string name;

  RenderTargetHandle() = default;
  explicit RenderTargetHandle(std::string n) : name(std::move(n)) {}
  void Init(std::string n) { name = std::move(n); }
  bool IsCameraTarget() const { return name.empty(); }
  static RenderTargetHandle CameraTarget() { return {}; }
  bool operator==(const RenderTargetHandle&) const = default;
};

}  // namespace engine
