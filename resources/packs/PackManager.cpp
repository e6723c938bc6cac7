/*
 * Builds bundle keys through shared text buffers and resets the pack caches' shared state.
 * BundleKey writes the guid into guidtmp, WriteFixString carries it to FixString, and the key is
 * put together from there, so the next call overwrites both buffers.
 */
#include "resources/packs/PackManager.h"

#include <algorithm>

#include "resources/packs/PackWait.h"
#include "resources/packs/TexPack.h"

namespace ZFramework::Data {

void PackManager::Initial() {
  FixString.assign(32, '0');
  guidtmp.fill('0');
}

void PackManager::WriteFixString() {
  // The copy below writes without growing the string, so its length must match first.
  if (FixString.size() != guidtmp.size()) FixString.assign(guidtmp.size(), '0');
  std::copy(guidtmp.begin(), guidtmp.end(), FixString.begin());
}

void PackManager::Clear(int32_t bc) {
  TexPack::Clear(bc);
}

std::string PackManager::BundleKey(std::string_view prefix, const morvane::Framework::ShortGuid& guid) {
  guid.Write(guidtmp);
  WriteFixString();
  std::string key;
  key.reserve(prefix.size() + FixString.size());
  key.append(prefix).append(FixString);
  return key;
}

void PackManager::ResetForTests() {
  sceneMesh.reset();
  CacheID = 1;
  FixString.assign(32, '0');
  guidtmp.fill('0');
  TexPack::ResetForTests();
  ResetWaitLogForTests();
}

}  // namespace ZFramework::Data
