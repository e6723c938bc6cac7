#pragma once
// Small helpers the update steps share: the values they read from the settings and the version
// document, number fields of list values, and the download tips text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace steps {

// The asset version and the first-pack name of the version document; "" when there is none.
std::string AssetsVersionText();
std::string FirstPackText();
// The current language's text for key; "" when it has none.
std::string LanguageText(std::string_view key);

// The fields of a list value split at ','.
std::vector<std::string_view> SplitFields(std::string_view value);
// A decimal 32-bit number, the whole text; 0 when it is not one.
int32_t ParseInt32(std::string_view text);
int64_t ParseInt64(std::string_view text);

// The tips of the downloading steps: "<downloading>n/max   a/bMB", the two sizes in megabytes
// to the nearest hundredth (ties to even) without trailing zeros.
std::string DownloadTips(int64_t got, int64_t maxLength, int32_t downloadCount, int32_t maxCount);
// A megabyte figure as the tips show it.
std::string Megabytes(int64_t bytes);

}  // namespace steps
