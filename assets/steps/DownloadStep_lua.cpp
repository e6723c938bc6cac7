// Scripts reach the download step: the constructor, Reset, Update, both queuing forms (the
// folder form's last argument, useBlock, defaults to true), the completion handler, the
// counters they may read or write (downloadBytes, AddDone), PerDownloadBytes, Tips, Progress and
// the DownloadOver event. Assigning DownloadOver replaces its handlers with the one function
// (nil clears them); reading it gives a function that raises the event, or nil.
#include "assets/Assets_lua.h"
#include "assets/steps/DownloadStep.h"
#include "engine/lua/LuaState.h"
#include "framework/Framework_lua.h"

void OpenDownloadStep(engine::lua::LuaState& state) {
  OpenAssetsAction(state);
  OpenAssetsVersionControl(state);  // AssetsInfo
  morvane::Framework::OpenZFBase(state);  // IMission
  if (state.Binds<DownloadStep>("DownLoadAssets")) return;  // opened already
  using ScriptHandler = std::function<void(DownloadStep*)>;
  state.Class<DownloadStep, AssetsAction>("DownloadStep")
      .Constructor<>()
      .Method("Reset", [](DownloadStep& s) { s.Reset(); })
      .Method("Update", [](DownloadStep& s) { s.Update(); })
      .Method("DownLoadAssets", [](DownloadStep& s, const std::vector<AssetsInfo>& assets,
                                   const std::string& url) { s.DownLoadAssets(assets, url); })
      .Method("DownLoadAssets",
              [](DownloadStep& s, const std::vector<AssetsInfo>& assets, const std::string& block,
                 const std::string& url, std::optional<bool> useBlock) {
                s.DownLoadAssets(assets, block, url, useBlock.value_or(true));
              })
      .Method("DownloadComplete", [](DownloadStep& s, morvane::Framework::IMission& m) { s.DownloadComplete(m); })
      .Property("downloadBytes", &DownloadStep::downloadBytes, &DownloadStep::SetDownloadBytes)
      .Property("AddDone", &DownloadStep::AddDone, &DownloadStep::SetAddDone)
      .ReadOnly("PerDownloadBytes", &DownloadStep::PerDownloadBytes)
      .ReadOnly("Tips", [](const DownloadStep& s) { return s.Tips(); })
      .ReadOnly("Progress", [](const DownloadStep& s) { return s.Progress(); })
      .Property(
          "DownloadOver",
          // The step crosses as a pointer: scripts get the step itself, not a copy.
          [](const DownloadStep& s) -> ScriptHandler {
            if (s.DownloadOver.empty()) return nullptr;
            return [handlers = s.DownloadOver](DownloadStep* step) {
              if (!step) return;
              for (const auto& h : handlers)
                if (h) h(*step);
            };
          },
          [](DownloadStep& s, ScriptHandler handler) {
            s.DownloadOver.clear();
            if (handler) s.DownloadOver.push_back([handler](DownloadStep& step) { handler(&step); });
          });
}
