#pragma once
// Application-wide flags and paths. Everything is plain state that the host (the player or a
// test) sets before starting; nothing here touches a real device.
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, LinuxEditor, WindowsEditor };

struct ApplicationState {
  bool isEditor = false;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string persistentDataPath;   // writable per-user storage
  std::string streamingAssetsPath;  // read-only files shipped inside the app package
  std::string version = "1.0.0";
  std::string identifier = "com.morvane.client";
  int targetFrameRate = -1;
  int qualityLevel = 1;
  bool quitRequested = false;
  std::vector<std::string> openedUrls;  // every URL handed to OpenURL, in order
};

class Application {
 public:
  static ApplicationState& State();
  static bool IsEditor() { return State().isEditor; }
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
  // Headless: the URL is recorded, never opened.
  static void OpenURL(const std::string& url) { State().openedUrls.push_back(url); }
  static void Quit() { State().quitRequested = true; }
  static void Reset() { State() = ApplicationState{}; }
};

}  // namespace engine
