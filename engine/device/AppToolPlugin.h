#pragma once
// The app's own Android tool class, as this headless build carries it. Its methods answer from
// the real machine where they can: the app package is the streaming-assets folder, free space is
// the free space of the persistent folder, an unpack copies a package folder and is over when the
// call returns. Radio queries answer as a device without cellular or Wi-Fi would.
#include <memory>

#include "engine/device/AndroidBridge.h"

namespace engine {

inline constexpr const char* kAppToolClass = "com.morvane.client.AppTool";

// Answers of "UnpackFile" and "UnpackFolder".
inline constexpr int32_t kUnpackStarted = 0;
inline constexpr int32_t kUnpackMissing = -1;
inline constexpr int32_t kUnpackNoRoom = -2;

std::shared_ptr<AndroidPlugin> MakeAppToolPlugin();

}  // namespace engine
