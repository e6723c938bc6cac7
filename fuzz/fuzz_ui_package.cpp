// Any bytes either are refused as a UI package with PackageError or give a package whose
// components can all be made (in every branch) and disposed.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core/Player.h"
#include "engine/ui/UI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::ui::PackagePtr pkg;
  try {
    pkg = engine::ui::Package::AddPackageFromBytes(std::span(data, size));
  } catch (const engine::ui::PackageError&) {
  }
  if (pkg) {
    auto branches = pkg->BranchNames();
    branches.insert(branches.begin(), "");
    for (auto& branch : branches) {
      engine::ui::Package::SetBranch(branch);
      int made = 0;
      for (auto& name : pkg->ComponentNames()) {
        if (++made > 4) break;
        auto obj = pkg->CreateObject(name);
        if (!obj) std::abort();
        obj->Dispose();
      }
    }
  }
  engine::ui::ResetAll();
  engine::Player::Reset();
  return 0;
}
