#pragma once
// The first update step of app-bundle builds on Android: it asks the app's plug-in to unpack the
// asset pack "abpack" into the persistent folder, polls its progress five times a second, and
// when the unpack is over copies the pack's list files into the record folder and adopts the
// asset version the pack carries. A setting remembers that the pack was unpacked, so this runs
// once per installation. Main thread only.
#include <cstdint>
#include <string>

#include "assets/steps/AssetsAction.h"

class UnpackStep : public AssetsAction {
 public:
  static constexpr float PollSeconds = 0.2f;

  int32_t unpackState = 0;  // the plug-in's answer; -2: not enough free space
  bool unpacking = false;
  std::string folder;
  float time = 0.0f;

  float Progress() const override;
  std::string Tips() const override;
  void Reset() override;
  void Update() override;

 protected:
  std::string TypeName() const override { return "UnpackStep"; }

 private:
  void RequestUnpack();
  void Finish();
};
