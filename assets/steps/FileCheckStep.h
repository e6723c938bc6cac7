#pragma once
// The update step that decides which asset files must be downloaded. When it becomes the current
// step it runs the integrity check in the background and, once the check is back on the main
// thread, stores the results for the scripts and queues the first download part, or every part,
// on the download step.
#include <memory>
#include <string>

#include "assets/steps/AssetsAction.h"
#include "assets/steps/AssetsChecker2.h"

class FileCheckStep : public AssetsAction {
 public:
  bool checking = false;
  std::shared_ptr<AssetsChecker2> checker;

  float Progress() const override;
  std::string Tips() const override;
  // Marks the check as skipped.
  void Reset() override;
  void Update() override;

  void CheckDone2(AssetsChecker2& o);
  void DownloadFirst();
  void DownloadAll();

 protected:
  std::string TypeName() const override { return "FileCheckStep"; }
};
