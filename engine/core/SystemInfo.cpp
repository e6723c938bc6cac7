/*
 * Answers device queries from one mutable state, asking the operating system only for a host name
 * when none is set.
 */
#include "engine/core/SystemInfo.h"

#include <unistd.h>

#include <algorithm>

namespace engine {

SystemInfoState& SystemInfo::State() {
  static SystemInfoState state;
  return state;
}

std::string SystemInfo::deviceName() {
  if (!State().deviceName.empty()) return State().deviceName;
  char name[256] = {};
  // Passing one byte less than the zeroed buffer keeps the name terminated even if it is cut
  // short.
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
  const auto& off = State().unsupportedRenderTextureFormats;
  return std::find(off.begin(), off.end(), format) == off.end();
}

}  // namespace engine
