#pragma once
// Application-wide flags and paths. Everything is plain state that the host (the player or a
// test) sets before starting; nothing here touches a real device.
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, LinuxEditor, WindowsEditor };

// The engine's thread priorities, used for background loading.
enum class ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

// Screen sleep time-outs (the engine's constants; positive values are seconds).
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

struct ApplicationState {
  bool isEditor = false;
  bool isPlaying = true;  // false for an editor preview outside play
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string persistentDataPath;   // writable per-user storage
  std::string streamingAssetsPath;  // read-only files shipped inside the app package
  std::string version = "1.0.0";
  std::string identifier = "com.morvane.client";
  int targetFrameRate = -1;
  int qualityLevel = 1;
  int sleepTimeout = SleepTimeout::SystemSetting;
  bool runInBackground = false;
  ThreadPriority backgroundLoadingPriority = ThreadPriority::BelowNormal;
  bool multiTouchEnabled = true;
  bool quitRequested = false;
  std::vector<std::string> openedUrls;  // every URL handed to OpenURL, in order
};

class Application {
 public:
  static ApplicationState& State();
  static bool IsEditor() { return State().isEditor; }
  static bool IsPlaying() { return State().isPlaying; }
  static RuntimePlatform Platform() { return State().platform; }
  static bool IsAndroid() { return State().platform == RuntimePlatform::Android; }
  static bool IsIOS() { return State().platform == RuntimePlatform::IPhonePlayer; }
  static const std::string& PersistentDataPath() { return State().persistentDataPath; }
  static const std::string& StreamingAssetsPath() { return State().streamingAssetsPath; }
  static const std::string& Version() { return State().version; }
  static int TargetFrameRate() { return State().targetFrameRate; }
  static void SetTargetFrameRate(int rate) { State().targetFrameRate = rate; }
  static int QualityLevel() { return State().qualityLevel; }
  static void SetQualityLevel(int level) { State().qualityLevel = level; }
  static int SleepTimeoutSeconds() { return State().sleepTimeout; }
  static void SetSleepTimeout(int timeout) { State().sleepTimeout = timeout; }
  static bool RunInBackground() { return State().runInBackground; }
  static void SetRunInBackground(bool run) { State().runInBackground = run; }
  static ThreadPriority BackgroundLoadingPriority() { return State().backgroundLoadingPriority; }
  static void SetBackgroundLoadingPriority(ThreadPriority p) { State().backgroundLoadingPriority = p; }
  static bool MultiTouchEnabled() { return State().multiTouchEnabled; }
  static void SetMultiTouchEnabled(bool enabled) { State().multiTouchEnabled = enabled; }
  // Headless: the URL is recorded, never opened.
  static void OpenURL(const std::string& url) { State().openedUrls.push_back(url); }
  static void Quit() { State().quitRequested = true; }
  static void Reset() { State() = ApplicationState{}; }
};

}  // namespace engine
