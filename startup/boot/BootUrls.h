#pragma once
// Small address helpers of the start-up screens.
#include <string>
#include <string_view>

namespace Boot {

// True for an absolute "http://" or "https://" address (scheme in any letter case) with a host.
bool IsWebUrl(std::string_view url);
// A local path as an address the engine's web request reads ("file://" + path); an address
// that already has a scheme is returned as it is.
std::string FileUrl(const std::string& path);

}  // namespace Boot
