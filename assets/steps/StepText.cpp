/*
 * Turns settings, list fields and byte counts into the text and numbers the update steps use.
 * Absent values come back as empty text and unreadable numbers as 0, so callers need no error
 * path. DownloadTips builds its line from LanguageText and Megabytes.
 */
#include "assets/steps/StepText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "framework/settings/Language.h"
#include "framework/settings/LocalSetting.h"

namespace steps {
namespace {

// Two overloads let the version readers below pass a field whether it is plain or optional text;
// the one not picked stays unused.
[[maybe_unused]] std::string Text(const std::string& s) { return s; }
[[maybe_unused]] std::string Text(const std::optional<std::string>& s) { return s.value_or(std::string()); }

template <class T>
T ParseWhole(std::string_view text) {
  T v = 0;
  // from_chars accepts a minus sign but no plus, so "+12" has to lose its sign first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters and overflow both give 0: "12a" stops at the "a" and is rejected.
  if (ec != std::errc() || p != text.data() + text.size()) return 0;
  return v;
}

}  // namespace

std::string AssetsVersionText() { return LocalSetting::version ? Text(LocalSetting::version->assversion) : ""; }
std::string FirstPackText() { return LocalSetting::version ? Text(LocalSetting::version->firstpack) : ""; }

std::string LanguageText(std::string_view key) { return Language::GetValue(key).value_or(std::string()); }

// Empty fields are kept: "1,,2" gives three, and empty text gives one. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view value) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto comma = value.find(',', start);
    if (comma == std::string_view::npos) {
      out.push_back(value.substr(start));
      return out;
    }
    out.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
}

int32_t ParseInt32(std::string_view text) { return ParseWhole<int32_t>(text); }
int64_t ParseInt64(std::string_view text) { return ParseWhole<int64_t>(text); }

std::string Megabytes(int64_t bytes) {
  // Hundredths of a megabyte, a tie going to the even hundredth.
  const double hundredths = std::nearbyint(static_cast<double>(bytes) / 1048576.0 * 100.0);
  const auto h = static_cast<int64_t>(hundredths);
  std::string out = std::to_string(h / 100);
  const int64_t frac = h % 100;
  // For 1572864 bytes, h is 150, so the whole part is 1 and "50" is cut to "5": "1.5". The
  // two-digit format keeps the zero in "1.05".
  if (frac != 0) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(frac));
    std::string f(buf);
    if (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

std::string DownloadTips(int64_t got, int64_t maxLength, int32_t downloadCount, int32_t maxCount) {
  if (got > maxLength) got = maxLength;
  if (got < 0) got = 0;
  // Counts the file in progress: 3 of 10 finished shows 4/10, and all 10 finished shows 10/10.
  const int32_t n = downloadCount < maxCount ? downloadCount + 1 : downloadCount;
  return LanguageText("downloading") + std::to_string(n) + "/" + std::to_string(maxCount) + "   " + Megabytes(got) +
         "/" + Megabytes(maxLength) + "MB";
}

}  // namespace steps
