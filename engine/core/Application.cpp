/*
 * Holds the single application state, built on first use.
 */
#include "engine/core/Application.h"

namespace engine {

ApplicationState& Application::State() {
  static ApplicationState state;
  return state;
}

}  // namespace engine
