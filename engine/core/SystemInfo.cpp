#include "engine/core/SystemInfo.h"

namespace engine {

SystemInfoState& SystemInfo::State() {
  static SystemInfoState state;
  return state;
}

}  // namespace engine
