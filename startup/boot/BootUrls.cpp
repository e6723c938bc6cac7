/*
 * Checks addresses and builds them by plain text comparison, without parsing or contacting a
 * server.
 */
#include "startup/boot/BootUrls.h"

#include <cctype>

namespace Boot {
namespace {

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebUrl(std::string_view url) {
  std::string_view rest;
  if (StartsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;
  for (char c : url) {
    // Control characters and spaces have no place in an address handed to the system.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string FileUrl(const std::string& path) {
  if (path.find("://") != std::string::npos) return path;
  return "file://" + path;
}

}  // namespace Boot
