#pragma once
// The scene mesh blob of a world's scene data: the bundle guid of each mesh group and the mesh
// names that name indexes address.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/strings/ShortGuid.h"

namespace ZFramework::Data {

struct SceneMeshBlob {
  std::vector<morvane::Framework::ShortGuid> msg;
  std::vector<std::string> names;

  // Reads from offset 0; raises DataError when the blob ends early (an absent name reads as "").
  static SceneMeshBlob Read(std::span<const uint8_t> raw);
};

}  // namespace ZFramework::Data
