/*
 * Sums and clears the integrity check's results, and passes the request for the remaining parts on
 * to DownloadStep.
 */
#include "assets/version/AssetsManager.h"

#include "assets/steps/DownloadStep.h"

bool AssetsManager::DownloadRemainAssets() { return DownloadStep::DownloadRemainAssets(); }

int64_t AssetsManager::GetRemainPartsAssets() {
  if (remains.size() < 2) return 0;
  int64_t sum = 0;
  // Index 0 is the first part and is left out: {5, 7, 9} gives 16.
  for (std::size_t i = 1; i < remains.size(); ++i) sum += remains[i];
  return sum;
}

void AssetsManager::Reset() {
  assets.clear();
  lens.clear();
  remains.clear();
  remainDownload = AllAssetsLen = TotalPackLength = BuildInLength = OtherPackLength = 0;
}
