/*
 * Stores the frame rate while passing it to the engine, and resets the statics of both classes,
 * since WXManager has its own copies of the base's values.
 */
#include "toolkit/behaviours/WXManager.h"

#include "engine/core/Application.h"

namespace Game {

void WXManagerBase::setTargetFrameRate(int fps) {
  _fps = fps;
  engine::Application::SetTargetFrameRate(fps);
}

void WXManagerBase::ResetForTests() {
  benchmarkLevel = 0;
  modelLevel = 3;
  screenWidth = 0;
  screenHeight = 0;
  _fps = 60;
  WXManager::m_Instance = nullptr;
  WXManager::benchmarkLevel = 0;
  WXManager::modelLevel = 3;
  WXManager::screenWidth = 0;
  WXManager::screenHeight = 0;
}

}  // namespace Game
